// What the bootstrap needs of the conversation session (built in web/conversation). The real
// classes satisfy these shapes structurally; the bootstrap relies on nothing else.

export type ConversationPhaseKind = 'idle' | 'entering' | 'inSession' | 'reconnecting' | 'ended';

/** The phase as the lifecycle reports it; `end` is present when the kind is "ended". */
export type ConversationEndReason =
  'agentNoShow' | 'startFailed' | 'agentError' | 'idle' | 'quotaExceeded' | 'userNotFound' | 'roomDeleted' | 'disconnected';

export interface ConversationPhaseLike {
  readonly kind: ConversationPhaseKind;
  readonly end?: { readonly reason: ConversationEndReason; readonly error?: unknown };
}

/** How the lifecycle joins and leaves the room (the bootstrap builds it over the room client). */
export interface RoomPort {
  /** `signal` fires when the start is abandoned: the join is then given up and never made. */
  connect(idempotencyKey: string, signal: AbortSignal): Promise<void>;
  disconnect(): Promise<void>;
  hasAgent(): boolean;
}

export interface VoiceLevelProviderLike {
  setTrack(track: unknown): Promise<void>;
}

export interface SendBytesOptionsLike {
  mimeType: string;
  attributes: Record<string, string>;
  /** Fired when the bytes are no longer wanted: the stream is then not opened, or closed unwritten. */
  signal?: AbortSignal;
}

/** The room client's callbacks and the operations the bootstrap calls. */
export interface RoomClientLike {
  setOnAudioTrack(handler: ((track: unknown) => void) | null): void;
  setOnAgentJoined(handler: () => void): void;
  setOnAgentLeft(handler: () => void): void;
  setOnSessionEvent(handler: (event: unknown) => void): void;
  setOnDisconnected(handler: (reason: 'roomDeleted' | 'other') => void): void;
  setOnReconnecting(handler: () => void): void;
  setOnReconnected(handler: () => void): void;
  connect(accessToken: string, idempotencyKey: string, signal?: AbortSignal): Promise<void>;
  disconnect(): Promise<void>;
  hasAgent(): boolean;
  ensureAudioPlayback(): Promise<void>;
  getIsMicrophoneEnabled(): boolean;
  setMicrophoneEnabled(enabled: boolean): Promise<void>;
  /** One byte stream into the room: opened with the total size, written whole, closed. */
  sendBytes(topic: string, bytes: Uint8Array, options: SendBytesOptionsLike): Promise<void>;
}

export interface ConversationLifecycleLike {
  start(): void;
  stop(): Promise<void>;
  getPhase(): ConversationPhaseLike;
  setOnChange(handler: (phase: ConversationPhaseLike) => void): void;
  setOnQuotaWarning(handler: (remaining: number) => void): void;
  notifyAgentJoined(): void;
  notifyAgentLeft(): void;
  notifyEvent(event: unknown): void;
  notifyDisconnected(reason: 'roomDeleted' | 'other'): void;
  notifyReconnecting(): void;
  notifyReconnected(): void;
}

export interface MicControllerLike {
  setInSession(flag: boolean): void;
}

/** What the bootstrap hands the microphone controller: the stored acceptance and how to save one. */
export interface MicNoticeRecord {
  accepted: boolean;
  save(): void;
}

/** True while a conversation is entering, in session or reconnecting: a start then does nothing. */
export function isInConversation(phase: ConversationPhaseLike): boolean {
  return phase.kind === 'entering' || phase.kind === 'inSession' || phase.kind === 'reconnecting';
}

/** True for a conversation that the agent ended normally: the avatar sleeps, a click restarts. */
export function isIdleEnd(phase: ConversationPhaseLike): boolean {
  return phase.kind === 'ended' && phase.end?.reason === 'idle';
}
