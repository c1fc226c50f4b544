import { isInConversation, type ConversationEndReason, type RoomPort } from '../shell/contracts/conversation';
import type { SessionEvent } from './session-event';

export type ConversationEnd =
  { reason: 'startFailed'; error: unknown } | { reason: Exclude<ConversationEndReason, 'startFailed'> };

export type ConversationPhase =
  | { kind: 'idle' }
  | { kind: 'entering' }
  | { kind: 'inSession' }
  | { kind: 'reconnecting' }
  | { kind: 'ended'; end: ConversationEnd };

export type TimerHandle = unknown;

export interface LifecycleOptions {
  agentWaitMs?: number;
  endGraceMs?: number;
  newKey?: () => string;
  setTimer?: (action: () => void, ms: number) => TimerHandle;
  clearTimer?: (handle: TimerHandle) => void;
  log?: (message: string, error: unknown) => void;
}

const AGENT_WAIT_MS = 10_000;
const END_GRACE_MS = 3_000;

/** The end a `session_end` or `session_error` message asks for. */
function endFromEvent(event: SessionEvent): ConversationEnd | null {
  switch (event.type) {
    case 'session_end':
      return { reason: event.reason === 'ERROR' ? 'agentError' : 'idle' };
    case 'session_error':
      if (event.code === 'QUOTA_EXCEEDED') return { reason: 'quotaExceeded' };
      if (event.code === 'USER_NOT_FOUND') return { reason: 'userNotFound' };
      return { reason: 'agentError' };
    default:
      return null;
  }
}

/**
 * The state machine of one voice conversation. Completions and timers that belong to an earlier
 * start are voided by the generation, which every start, stop and end raises.
 */
export class ConversationLifecycle {
  private readonly room_: RoomPort;
  private readonly agentWaitMs_: number;
  private readonly endGraceMs_: number;
  private readonly newKey_: () => string;
  private readonly setTimer_: (action: () => void, ms: number) => TimerHandle;
  private readonly clearTimer_: (handle: TimerHandle) => void;
  private readonly log_: (message: string, error: unknown) => void;

  private phase_: ConversationPhase = { kind: 'idle' };
  private generation_ = 0;
  private agentSeen_ = false;
  private timer_: TimerHandle | null = null;
  /** The running timer is the grace started at the join, for an agent seen during it but gone by its end. */
  private joinGrace_ = false;
  /** Aborts the session request of the start in flight; a stop, an end or a newer start fires it. */
  private abort_: AbortController | null = null;
  /** Settles when every leave asked for so far has completed, whatever its outcome; null when none runs. */
  private leaving_: Promise<void> | null = null;
  private onChange_: ((phase: ConversationPhase) => void) | null = null;
  private onQuotaWarning_: ((remaining: number) => void) | null = null;

  constructor(room: RoomPort, options: LifecycleOptions = {}) {
    this.room_ = room;
    this.agentWaitMs_ = options.agentWaitMs ?? AGENT_WAIT_MS;
    this.endGraceMs_ = options.endGraceMs ?? END_GRACE_MS;
    this.newKey_ = options.newKey ?? (() => crypto.randomUUID());
    this.setTimer_ = options.setTimer ?? ((action, ms) => setTimeout(action, ms));
    this.clearTimer_ = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    this.log_ = options.log ?? ((message, error) => console.warn(`[conversation] ${message}`, error ?? ''));
  }

  getPhase(): ConversationPhase {
    return this.phase_;
  }

  setOnChange(handler: ((phase: ConversationPhase) => void) | null): void {
    this.onChange_ = handler;
  }

  setOnQuotaWarning(handler: ((remaining: number) => void) | null): void {
    this.onQuotaWarning_ = handler;
  }

  start(): void {
    if (isInConversation(this.phase_)) return;
    this.generation_ += 1;
    const generation = this.generation_;
    this.abortStart_();
    const abort = new AbortController();
    this.abort_ = abort;
    this.agentSeen_ = false;
    this.setPhase_({ kind: 'entering' });
    const key = this.newKey_();
    const connect = (): Promise<void> => {
      if (generation !== this.generation_) return Promise.reject(abort.signal.reason);
      try {
        return this.room_.connect(key, abort.signal);
      } catch (error) {
        return Promise.reject(error);
      }
    };
    // The room is one for the whole page, and a connect while it is joined or joining does
    // nothing: a join still being left would swallow this one. So this start joins once that
    // leave is over, and not at all once a stop or a newer start came meanwhile.
    const joined = this.leaving_ === null ? connect() : this.leaving_.then(connect);
    joined.then(
      () => this.onConnected_(generation),
      (error: unknown) => {
        if (generation === this.generation_ && this.phase_.kind === 'entering') {
          this.end_({ reason: 'startFailed', error });
        }
      },
    );
  }

  async stop(): Promise<void> {
    this.generation_ += 1;
    this.abortStart_();
    this.clearTimerNow_();
    const wasInConversation = isInConversation(this.phase_);
    this.setPhase_({ kind: 'idle' });
    if (wasInConversation) await this.leave_();
  }

  notifyAgentJoined(): void {
    if (this.phase_.kind === 'inSession' && this.joinGrace_) {
      // The agent that was seen during the join is back: the conversation goes on.
      this.clearTimerNow_();
      return;
    }
    if (this.phase_.kind !== 'entering') return;
    this.agentSeen_ = true;
    // A running timer while entering is the agent wait: the room is joined already.
    if (this.timer_ !== null) {
      this.clearTimerNow_();
      this.setPhase_({ kind: 'inSession' });
    }
  }

  notifyAgentLeft(): void {
    if (this.phase_.kind !== 'inSession' || this.timer_ !== null) return;
    this.startGrace_();
  }

  notifyEvent(event: SessionEvent): void {
    if (event.type === 'quota_warning') {
      if (this.phase_.kind === 'inSession') this.onQuotaWarning_?.(event.remaining);
      return;
    }
    if (!isInConversation(this.phase_)) return;
    const end = endFromEvent(event);
    if (end !== null) this.end_(end);
  }

  notifyDisconnected(reason: 'roomDeleted' | 'other'): void {
    if (!isInConversation(this.phase_)) return;
    this.end_({ reason: reason === 'roomDeleted' ? 'roomDeleted' : 'disconnected' });
  }

  notifyReconnecting(): void {
    if (this.phase_.kind !== 'inSession') return;
    this.clearTimerNow_();
    this.setPhase_({ kind: 'reconnecting' });
  }

  notifyReconnected(): void {
    if (this.phase_.kind !== 'reconnecting') return;
    if (this.room_.hasAgent()) this.setPhase_({ kind: 'inSession' });
    else this.end_({ reason: 'agentError' });
  }

  private onConnected_(generation: number): void {
    if (generation !== this.generation_ || this.phase_.kind !== 'entering') {
      // Abandoned start: leave the room it joined, unless a newer start owns the room now.
      if (this.phase_.kind === 'idle' || this.phase_.kind === 'ended') this.leaveQuietly_();
      return;
    }
    const present = this.room_.hasAgent();
    if (this.agentSeen_ || present) {
      this.setPhase_({ kind: 'inSession' });
      // The agent came and went during the join: treat it as a leave in session, so the
      // conversation cannot rest on "ready" with nobody there; an agent that joins ends the grace.
      if (!present) {
        this.startGrace_();
        this.joinGrace_ = true;
      }
      return;
    }
    this.startTimer_(this.agentWaitMs_, () => this.end_({ reason: 'agentNoShow' }));
  }

  private startGrace_(): void {
    this.startTimer_(this.endGraceMs_, () => this.end_({ reason: 'agentError' }));
  }

  private startTimer_(ms: number, action: () => void): void {
    this.clearTimerNow_();
    const generation = this.generation_;
    this.timer_ = this.setTimer_(() => {
      this.timer_ = null;
      this.joinGrace_ = false;
      if (generation === this.generation_) action();
    }, ms);
  }

  private clearTimerNow_(): void {
    if (this.timer_ !== null) this.clearTimer_(this.timer_);
    this.timer_ = null;
    this.joinGrace_ = false;
  }

  private abortStart_(): void {
    this.abort_?.abort();
    this.abort_ = null;
  }

  private end_(end: ConversationEnd): void {
    this.generation_ += 1;
    this.abortStart_();
    this.clearTimerNow_();
    this.setPhase_({ kind: 'ended', end });
    this.leaveQuietly_();
  }

  private leaveQuietly_(): void {
    this.leave_().catch((error: unknown) => this.log_('退室に失敗しました', error));
  }

  /** Leaves the room; the next start waits until this leave has completed. */
  private leave_(): Promise<void> {
    let left: Promise<void>;
    try {
      left = this.room_.disconnect();
    } catch (error) {
      left = Promise.reject(error);
    }
    const settled = left.then(
      () => undefined,
      () => undefined,
    );
    const all = this.leaving_ === null ? settled : this.leaving_.then(() => settled);
    this.leaving_ = all;
    void all.then(() => {
      if (this.leaving_ === all) this.leaving_ = null;
    });
    return left;
  }

  private setPhase_(phase: ConversationPhase): void {
    this.phase_ = phase;
    this.onChange_?.(phase);
  }
}
