// What the view and the bootstrap need of screen sharing (built in web/screen).

/** A capture target, passed back to the host unchanged. */
export type TargetRef =
  | { kind: 'monitor'; device: string }
  | { kind: 'window'; exe: string; class: string; title: string };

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

export interface ShareResult {
  failed: boolean;
  message: string | null;
  debugText: string;
}

export type ScreenShareStatus =
  | { kind: 'streaming'; targetLabel: string | null; lastSuccessAt: string | null; lastResult: ShareResult | null }
  | { kind: 'asking'; waitingForRoom: boolean; lastResult: ShareResult | null }
  | { kind: 'targetUnavailable'; reason: string; cause: string | null; lastResult: ShareResult | null }
  | { kind: 'notConnected'; lastResult: ShareResult | null }
  | { kind: 'disabled'; lastResult: ShareResult | null };

/** The host's screen capture, or a stand-in that makes sharing unavailable. */
export interface ScreenCapture {
  isAvailable(): boolean;
}

export interface ScreenShareController {
  setRoomConnected(flag: boolean): void;
}

