// The page's way to the host's screen capture: the screen_ commands and the capture events.
// In a plain browser there is nothing to capture, and sharing shows as unavailable.
import { invokeCommand, isHosted, listenEvent } from '../shell/bridge';
import type { EventPayload, HostEventName } from '../shell/contracts/events';
import type {
  CaptureStateEvent,
  FrameReadyEvent,
  ScreenCapture,
  ScreenShareSettingsView,
  TargetListItem,
  TargetRef,
} from '../shell/contracts/screen';

export type { ScreenCapture } from '../shell/contracts/screen';

/** What the browser fallback answers for every settings call. */
export const NO_SCREEN_STATUS: Readonly<ScreenShareSettingsView> = Object.freeze({
  enabled: false,
  targetLabel: null,
  hasTarget: false,
  declined: false,
  hasPermission: false,
});

const NO_CAPTURE_HERE = 'この環境では画面を取得できません';

/** A raw-bytes reply arrives as a byte buffer; a reply of plain numbers is copied byte by byte. */
export function frameBytes(reply: unknown): Uint8Array {
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  if (ArrayBuffer.isView(reply)) return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength);
  if (Array.isArray(reply)) return Uint8Array.from(reply as number[]);
  throw new Error('画像のデータではありません');
}

/** Starts listening for the rest of the page's life. A failure is logged: that event never arrives. */
function listenForever<K extends HostEventName>(event: K, handler: (payload: EventPayload<K>) => void): void {
  listenEvent(event, (record) => handler(record.payload)).catch((error: unknown) =>
    console.error(`[screen] イベント ${event} を購読できませんでした`, error),
  );
}

/** Passes the host's records and errors through unchanged. */
export class HostScreenCapture implements ScreenCapture {
  isAvailable(): boolean {
    return isHosted();
  }
  getSettings(): Promise<ScreenShareSettingsView> {
    return invokeCommand('screen_get_settings');
  }
  listTargets(): Promise<TargetListItem[]> {
    return invokeCommand('screen_list_targets');
  }
  setTarget(target: TargetRef): Promise<ScreenShareSettingsView> {
    return invokeCommand('screen_set_target', { target });
  }
  setEnabled(enabled: boolean): Promise<ScreenShareSettingsView> {
    return invokeCommand('screen_set_enabled', { enabled });
  }
  decline(): Promise<ScreenShareSettingsView> {
    return invokeCommand('screen_decline');
  }
  async start(): Promise<void> {
    await invokeCommand('screen_start');
  }
  async stop(): Promise<void> {
    await invokeCommand('screen_stop');
  }
  async takeFrame(seq: number): Promise<Uint8Array> {
    return frameBytes(await invokeCommand('screen_take_frame', { seq }));
  }
  onCaptureState(handler: (event: CaptureStateEvent) => void): void {
    listenForever('ostrel://capture-state', handler);
  }
  onFrame(handler: (event: FrameReadyEvent) => void): void {
    listenForever('ostrel://frame-ready', handler);
  }
  onFailed(handler: (reason: string) => void): void {
    listenForever('ostrel://frame-failed', (event) => handler(event.reason));
  }
}

/** Sharing is unavailable: settings read as off, no targets, no events; only taking a frame fails. */
export class BrowserScreenCapture implements ScreenCapture {
  isAvailable(): boolean {
    return false;
  }
  getSettings(): Promise<ScreenShareSettingsView> {
    return Promise.resolve({ ...NO_SCREEN_STATUS });
  }
  listTargets(): Promise<TargetListItem[]> {
    return Promise.resolve([]);
  }
  setTarget(_target: TargetRef): Promise<ScreenShareSettingsView> {
    return Promise.resolve({ ...NO_SCREEN_STATUS });
  }
  setEnabled(_enabled: boolean): Promise<ScreenShareSettingsView> {
    return Promise.resolve({ ...NO_SCREEN_STATUS });
  }
  decline(): Promise<ScreenShareSettingsView> {
    return Promise.resolve({ ...NO_SCREEN_STATUS });
  }
  start(): Promise<void> {
    return Promise.resolve();
  }
  stop(): Promise<void> {
    return Promise.resolve();
  }
  takeFrame(_seq: number): Promise<Uint8Array> {
    return Promise.reject(new Error(NO_CAPTURE_HERE));
  }
  onCaptureState(_handler: (event: CaptureStateEvent) => void): void {}
  onFrame(_handler: (event: FrameReadyEvent) => void): void {}
  onFailed(_handler: (reason: string) => void): void {}
}

export function screenCaptureFor(hosted: boolean): ScreenCapture {
  return hosted ? new HostScreenCapture() : new BrowserScreenCapture();
}
