// What the view and the bootstrap need of screen sharing (built in web/screen).

/** A capture target, passed back to the host unchanged. */
export type TargetRef = { kind: 'monitor'; device: string } | { kind: 'window'; exe: string; class: string; title: string };

export interface TargetListItem {
  label: string;
  target: TargetRef;
}

/** The screen-share settings as the host reports them. */
export interface ScreenShareSettingsView {
  enabled: boolean;
  targetLabel: string | null;
  hasTarget: boolean;
  declined: boolean;
  hasPermission: boolean;
}

/** Payload of "ostrel://capture-state". */
export interface CaptureStateEvent {
  capturable: boolean;
  targetLabel: string;
  reason: string | null;
}

/** Payload of "ostrel://frame-ready": the frame waits in the host until taken by its `seq`. */
export interface FrameReadyEvent {
  seq: number;
  capturedAt: string;
  bytes: number;
  width: number;
  height: number;
  ageMs: number;
}

/** Payload of "ostrel://frame-failed". */
export interface FrameFailedEvent {
  reason: string;
}

export type ScreenResultKey = 'screen.result.captureFailed' | 'screen.result.sendFailed' | 'screen.result.operationFailed';
export type ScreenReasonKey = 'screen.reason.envUnavailable' | 'screen.reason.cannotCapture';

export interface ShareResult {
  failed: boolean;
  message: ScreenResultKey | null;
  debugText: string;
}

export type ScreenShareStatus =
  | { kind: 'streaming'; targetLabel: string | null; lastSuccessAt: string | null; lastResult: ShareResult | null }
  | { kind: 'asking'; waitingForRoom: boolean; lastResult: ShareResult | null }
  | { kind: 'targetUnavailable'; reason: ScreenReasonKey; cause: string | null; lastResult: ShareResult | null }
  | { kind: 'notConnected'; lastResult: ShareResult | null }
  | { kind: 'disabled'; lastResult: ShareResult | null };

/** The host's screen capture, or a browser fallback that makes sharing unavailable. */
export interface ScreenCapture {
  isAvailable(): boolean;
  getSettings(): Promise<ScreenShareSettingsView>;
  listTargets(): Promise<TargetListItem[]>;
  setTarget(target: TargetRef): Promise<ScreenShareSettingsView>;
  setEnabled(enabled: boolean): Promise<ScreenShareSettingsView>;
  decline(): Promise<ScreenShareSettingsView>;
  start(): Promise<void>;
  stop(): Promise<void>;
  /** The JPEG bytes of the announced frame; each frame can be taken once. */
  takeFrame(seq: number): Promise<Uint8Array>;
  /** Each subscription lasts for the rest of the page's life. */
  onCaptureState(handler: (event: CaptureStateEvent) => void): void;
  onFrame(handler: (event: FrameReadyEvent) => void): void;
  onFailed(handler: (reason: string) => void): void;
}

/** The texts of the screen-sharing group and the ask panel, already in the current language. */
export interface ScreenShareTexts {
  statusText: string;
  detail: ReadonlyArray<readonly [label: string, value: string]>;
  askNote: string;
  resultText: string;
}

/** How the conversation screen gets its screen-sharing texts (given by web/screen). */
export type DescribeScreenShare = (
  status: ScreenShareStatus | null,
  settings: ScreenShareSettingsView | null,
  debugUi: boolean,
) => ScreenShareTexts;

export interface ScreenShareControllerLike {
  setRoomConnected(flag: boolean): void;
}
