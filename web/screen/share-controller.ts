// The page's side of screen sharing: keeps the host's settings as last reported, asks the user for
// consent and a target, runs the host's capture exactly while sharing is enabled and the
// conversation is in session, and hands the newest announced frame to the publisher.
import type {
  CaptureStateEvent,
  FrameReadyEvent,
  ScreenCapture,
  ScreenShareControllerLike,
  ScreenShareSettingsView,
  ScreenShareStatus,
  ShareResult,
  TargetListItem,
  TargetRef,
} from '../shell/contracts/screen';
import type { FramePublisher } from './frame-publisher';

/** The text of a failure: the host rejects with plain message texts, the page with errors. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function sentResult(bytes: number, ageMs: number): ShareResult {
  return { failed: false, message: null, debugText: `成功 (${Math.round(bytes / 1024)} KB / 古さ ${ageMs} ms)` };
}

function failedResult(message: NonNullable<ShareResult['message']>, text: string): ShareResult {
  return { failed: true, message, debugText: `失敗: ${text}` };
}

/** An announced frame with the frame epoch it was announced in. */
interface PendingFrame {
  event: FrameReadyEvent;
  epoch: number;
}

export class ScreenShareController implements ScreenShareControllerLike {
  private readonly source_: ScreenCapture;
  private readonly publisher_: FramePublisher;
  private capturable_ = false;
  private connected_ = false;
  private settings_: ScreenShareSettingsView | null = null;
  /** Set before the host's start or stop is awaited, so an interleaved apply sees the new intent. */
  private capturing_ = false;
  private asking_ = false;
  private declined_ = false;
  private captureReason_: string | null = null;
  private capturingLabel_: string | null = null;
  private lastResult_: ShareResult | null = null;
  private lastSuccessAt_: string | null = null;
  private pending_: PendingFrame | null = null;
  private sending_ = false;
  /**
   * Raised whenever the frames announced so far must not leave any more: sharing switched off,
   * another target, the capture stopped or no longer streaming. A frame of an older epoch is dropped.
   */
  private frameEpoch_ = 0;
  /** Withdraws the frame being sent; fired with every raise of the frame epoch. */
  private sendAbort_: AbortController | null = null;
  /** The user switched sharing off (or declined) and the host has not answered yet. */
  private switchingOff_ = false;
  /** Raised at every start and stop of the host's capture; voids completions of an earlier run. */
  private generation_ = 0;
  private onChange_: (() => void) | null = null;

  constructor(source: ScreenCapture, publisher: FramePublisher) {
    this.source_ = source;
    this.publisher_ = publisher;
    source.onCaptureState((event) => this.onCaptureState_(event));
    source.onFrame((event) => this.onFrame_(event));
    source.onFailed((reason) => this.onFailed_(reason));
  }

  setOnChange(handler: (() => void) | null): void {
    this.onChange_ = handler;
  }

  getStatus(): ScreenShareStatus {
    const lastResult = this.lastResult_;
    if (this.isStreaming()) {
      return { kind: 'streaming', targetLabel: this.capturingLabel_, lastSuccessAt: this.lastSuccessAt_, lastResult };
    }
    if (!this.source_.isAvailable()) {
      return { kind: 'targetUnavailable', reason: 'screen.reason.envUnavailable', cause: null, lastResult };
    }
    if (this.asking_) return { kind: 'asking', waitingForRoom: !this.connected_, lastResult };
    if (this.isEnabled_() && this.connected_) {
      return { kind: 'targetUnavailable', reason: 'screen.reason.cannotCapture', cause: this.captureReason_, lastResult };
    }
    if (this.isEnabled_()) return { kind: 'notConnected', lastResult };
    return { kind: 'disabled', lastResult };
  }

  getSettings(): ScreenShareSettingsView | null {
    return this.settings_;
  }

  isAvailable(): boolean {
    return this.source_.isAvailable();
  }

  isStreaming(): boolean {
    return this.capturable_ && this.isEnabled_() && this.connected_;
  }

  listTargets(): Promise<TargetListItem[]> {
    return this.source_.listTargets();
  }

  /** Follows the conversation: only "in session" counts as connected, reconnecting included. */
  setRoomConnected(flag: boolean): void {
    if (flag === this.connected_) return;
    this.connected_ = flag;
    if (!flag) {
      this.asking_ = false;
      this.cutFrames_();
    }
    const follow = async (): Promise<void> => {
      if (flag) {
        try {
          await this.askIfNeeded_();
        } catch (error) {
          this.captureReason_ = errorText(error);
        }
      }
      await this.apply_();
    };
    follow().catch((error: unknown) => console.error('[screen] 会話の状態に合わせられませんでした', error));
  }

  async refresh(): Promise<void> {
    this.storeSettings_(await this.source_.getSettings());
    await this.apply_();
  }

  async acceptTarget(target: TargetRef): Promise<void> {
    await this.source_.setTarget(target);
    this.storeSettings_(await this.source_.setEnabled(true));
    this.asking_ = false;
    await this.apply_();
  }

  async declineAsk(): Promise<void> {
    this.switchOff_();
    try {
      this.settings_ = await this.source_.decline();
    } finally {
      this.switchingOff_ = false;
    }
    this.declined_ = true;
    this.asking_ = false;
    await this.apply_();
  }

  async setEnabled(flag: boolean): Promise<void> {
    if (flag && !this.source_.isAvailable()) return;
    if (flag && this.settings_ !== null && !this.settings_.hasTarget) {
      // Nothing to share yet: the ask panel lets the user pick, and accepting enables.
      this.asking_ = true;
      this.changed_();
      return;
    }
    if (!flag) {
      this.asking_ = false;
      this.switchOff_();
    }
    try {
      this.storeSettings_(await this.source_.setEnabled(flag));
    } finally {
      // Answered or failed, the settings now say what holds.
      if (!flag) this.switchingOff_ = false;
    }
    await this.apply_();
  }

  async changeTarget(target: TargetRef): Promise<void> {
    // Frames announced so far show the old target; the host reports the new one once it captures it.
    this.cutFrames_();
    this.capturable_ = false;
    this.capturingLabel_ = null;
    this.changed_();
    try {
      this.storeSettings_(await this.source_.setTarget(target));
    } catch (error) {
      this.captureReason_ = errorText(error);
    }
    await this.apply_();
  }

  reportFailure(text: string): void {
    this.lastResult_ = failedResult('screen.result.operationFailed', text);
    this.changed_();
  }

  private isEnabled_(): boolean {
    return this.settings_?.enabled === true && !this.switchingOff_;
  }

  /** The user's switch-off holds from the click on: no frame leaves while the host answers. */
  private switchOff_(): void {
    this.switchingOff_ = true;
    this.cutFrames_();
    this.changed_();
  }

  /** Frames announced so far, and the one being sent, go no further. */
  private cutFrames_(): void {
    this.frameEpoch_ += 1;
    this.pending_ = null;
    this.sendAbort_?.abort();
    this.sendAbort_ = null;
  }

  private storeSettings_(settings: ScreenShareSettingsView): void {
    this.settings_ = settings;
    this.declined_ = settings.declined;
    if (!this.isStreaming()) this.cutFrames_();
  }

  private changed_(): void {
    if (this.asking_ && this.capturable_) this.asking_ = false;
    if (!this.isStreaming()) this.cutFrames_();
    this.onChange_?.();
  }

  /** The only place that starts or stops the host's capture. */
  private async apply_(): Promise<void> {
    const wanted = this.isEnabled_() && this.connected_;
    if (wanted === this.capturing_) {
      this.changed_();
      return;
    }
    this.capturing_ = wanted;
    const generation = ++this.generation_;
    // Frames of the run that stops, or of one before the run that starts, are not sent.
    this.cutFrames_();
    try {
      if (wanted) {
        await this.source_.start();
      } else {
        await this.source_.stop();
        // Whatever the host reported belongs to the capture that is gone now.
        this.capturable_ = false;
        this.capturingLabel_ = null;
      }
    } catch (error) {
      if (generation !== this.generation_) {
        // A later start or stop decides the host's state; this outcome no longer counts.
        console.warn('[screen] 以前のキャプチャ操作が失敗しました', error);
      } else {
        console.error(`[screen] キャプチャを${wanted ? '開始' : '停止'}できませんでした`, error);
        this.capturing_ = false;
        this.capturable_ = false;
        this.capturingLabel_ = null;
        this.captureReason_ = errorText(error);
        if (this.connected_ && this.isEnabled_() && !this.declined_) this.asking_ = true;
      }
    }
    this.changed_();
  }

  private async askIfNeeded_(): Promise<void> {
    if (!this.source_.isAvailable()) return;
    const settings = await this.source_.getSettings();
    this.declined_ = settings.declined;
    // The conversation may have left the session while the host answered: then nobody is asked.
    if (!this.connected_) return;
    if (!settings.declined && !settings.hasTarget) {
      this.asking_ = true;
      this.changed_();
    }
  }

  private onCaptureState_(event: CaptureStateEvent): void {
    // A frame in flight belongs to the capture this event replaces or ends.
    if (!event.capturable) this.cutFrames_();
    this.capturable_ = event.capturable;
    this.captureReason_ = event.reason;
    this.capturingLabel_ = event.capturable ? event.targetLabel : null;
    if (!event.capturable && this.connected_ && !this.declined_ && this.isEnabled_()) this.asking_ = true;
    this.changed_();
  }

  private onFrame_(event: FrameReadyEvent): void {
    // Announced while not streaming (switched off, or the new target not yet captured): never sent.
    if (!this.isStreaming()) return;
    this.pending_ = { event, epoch: this.frameEpoch_ };
    this.pump_().catch((error: unknown) => console.error('[screen] 画面の送信が止まりました', error));
  }

  private onFailed_(reason: string): void {
    this.lastResult_ = failedResult('screen.result.captureFailed', reason);
    this.changed_();
  }

  /** One send at a time; of the frames announced meanwhile only the newest waits. */
  private async pump_(): Promise<void> {
    if (this.sending_) return;
    this.sending_ = true;
    try {
      while (this.pending_ !== null) {
        const frame = this.pending_;
        this.pending_ = null;
        await this.sendOne_(frame);
      }
    } finally {
      this.sending_ = false;
    }
  }

  /** Still to be sent: announced in the current frame epoch, and sharing streams. */
  private isCurrent_(frame: PendingFrame): boolean {
    return frame.epoch === this.frameEpoch_ && this.isStreaming();
  }

  private async sendOne_(frame: PendingFrame): Promise<void> {
    if (!this.isCurrent_(frame)) return;
    const { event } = frame;
    const abort = new AbortController();
    this.sendAbort_ = abort;
    try {
      const bytes = await this.source_.takeFrame(event.seq);
      // Switched off, retargeted or stopped while the host answered: the frame is not sent.
      if (!this.isCurrent_(frame)) return;
      // The room client looks at the signal again before it opens the stream and before it writes.
      await this.publisher_.publish(bytes, event.capturedAt, abort.signal);
      if (abort.signal.aborted) {
        // The write was under way when sharing ended; it went out, but it is no success of sharing.
        console.info('[screen] 共有を止める前に書き始めた画像を送り終えました');
        return;
      }
      this.lastResult_ = sentResult(event.bytes, event.ageMs);
      this.lastSuccessAt_ = event.capturedAt;
    } catch (error) {
      if (abort.signal.aborted || !this.isCurrent_(frame)) {
        console.info('[screen] 共有を止めたので画像を送りませんでした', error);
        return;
      }
      console.warn('[screen] 画面を送れませんでした', error);
      this.lastResult_ = failedResult('screen.result.sendFailed', errorText(error));
    } finally {
      if (this.sendAbort_ === abort) this.sendAbort_ = null;
    }
    this.changed_();
  }
}
