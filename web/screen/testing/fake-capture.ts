// A stand-in for the host's screen capture: keeps the settings as the host's commands change them,
// records every call, and lets a test hold or fail single calls and raise the capture events.
import type {
  CaptureStateEvent,
  FrameReadyEvent,
  ScreenCapture,
  ScreenShareSettingsView,
  TargetListItem,
  TargetRef,
} from '../../shell/contracts/screen';
import type { FramePublisher } from '../frame-publisher';

export const MONITOR: TargetListItem = { label: 'Monitor 1', target: { kind: 'monitor', device: 'DP-1' } };
export const EDITOR: TargetListItem = {
  label: 'Editor',
  target: { kind: 'window', exe: 'editor', class: 'Editor', title: 'Editor' },
};

type Held = { promise: Promise<unknown>; resolve: (value?: unknown) => void; reject: (error: unknown) => void };

function hold(): Held {
  let resolve!: Held['resolve'];
  let reject!: Held['reject'];
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export class FakeCapture implements ScreenCapture {
  available = true;
  enabled = false;
  declined = false;
  target: TargetListItem | null = null;
  targets: TargetListItem[] = [MONITOR, EDITOR];
  readonly calls: string[] = [];
  /** The next call of that name fails with this host text. */
  readonly failures = new Map<string, string>();
  /** Calls of these names wait for `release` (first held call first). */
  readonly holding = new Set<string>();
  private readonly held_: Array<{ name: string; gate: Held }> = [];
  private onState_: ((event: CaptureStateEvent) => void) | null = null;
  private onFrame_: ((event: FrameReadyEvent) => void) | null = null;
  private onFailed_: ((reason: string) => void) | null = null;

  constructor(init: Partial<Pick<FakeCapture, 'available' | 'enabled' | 'declined' | 'target'>> = {}) {
    Object.assign(this, init);
  }

  view(): ScreenShareSettingsView {
    return {
      enabled: this.enabled,
      targetLabel: this.target?.label ?? null,
      hasTarget: this.target !== null,
      declined: this.declined,
      hasPermission: true,
    };
  }

  isAvailable(): boolean {
    return this.available;
  }
  getSettings(): Promise<ScreenShareSettingsView> {
    return this.call_('getSettings', () => this.view());
  }
  listTargets(): Promise<TargetListItem[]> {
    return this.call_('listTargets', () => [...this.targets]);
  }
  setTarget(target: TargetRef): Promise<ScreenShareSettingsView> {
    return this.call_(`setTarget(${JSON.stringify(target)})`, () => {
      this.target = this.targets.find((item) => JSON.stringify(item.target) === JSON.stringify(target)) ?? null;
      this.declined = false;
      return this.view();
    });
  }
  setEnabled(enabled: boolean): Promise<ScreenShareSettingsView> {
    return this.call_(`setEnabled(${enabled})`, () => {
      this.enabled = enabled;
      if (enabled) this.declined = false;
      return this.view();
    });
  }
  decline(): Promise<ScreenShareSettingsView> {
    return this.call_('decline', () => {
      this.enabled = false;
      this.declined = true;
      return this.view();
    });
  }
  start(): Promise<void> {
    return this.call_('start', () => undefined);
  }
  stop(): Promise<void> {
    return this.call_('stop', () => undefined);
  }
  takeFrame(seq: number): Promise<Uint8Array> {
    return this.call_(`takeFrame(${seq})`, () => new Uint8Array([0xff, 0xd8, seq & 0xff, 0xff, 0xd9]));
  }
  onCaptureState(handler: (event: CaptureStateEvent) => void): void {
    this.onState_ = handler;
  }
  onFrame(handler: (event: FrameReadyEvent) => void): void {
    this.onFrame_ = handler;
  }
  onFailed(handler: (reason: string) => void): void {
    this.onFailed_ = handler;
  }

  /** Raises "capture-state" as the host does for the stored target. */
  state(capturable: boolean, reason: string | null = null, label = this.target?.label ?? ''): void {
    this.onState_?.({ capturable, targetLabel: label, reason: capturable ? null : reason });
  }
  frame(seq: number, extra: Partial<FrameReadyEvent> = {}): void {
    this.onFrame_?.({
      seq,
      capturedAt: `2026-12-13T10:00:${String(seq).padStart(2, '0')}.000+09:00`,
      bytes: 1536,
      width: 640,
      height: 480,
      ageMs: 12,
      ...extra,
    });
  }
  failed(reason: string): void {
    this.onFailed_?.(reason);
  }

  /** Lets the oldest held call of that name go on, or fail with a host text. */
  release(name: string, failure?: string): void {
    const index = this.held_.findIndex((entry) => entry.name === name);
    const entry = index >= 0 ? this.held_.splice(index, 1)[0] : undefined;
    if (entry === undefined) throw new Error(`no held call ${name}`);
    if (failure === undefined) entry.gate.resolve();
    else entry.gate.reject(failure);
  }

  private async call_<T>(name: string, body: () => T): Promise<T> {
    this.calls.push(name);
    const base = name.replace(/\(.*$/, '');
    if (this.holding.has(base)) {
      const gate = hold();
      this.held_.push({ name: base, gate });
      await gate.promise;
    }
    const failure = this.failures.get(base);
    if (failure !== undefined) {
      this.failures.delete(base);
      throw failure;
    }
    return body();
  }
}

export class FakePublisher implements FramePublisher {
  readonly sent: Array<{ bytes: Uint8Array; capturedAt: string }> = [];
  failure: Error | null = null;
  async publish(bytes: Uint8Array, capturedAt: string): Promise<void> {
    if (this.failure !== null) throw this.failure;
    this.sent.push({ bytes, capturedAt });
  }
}

/** Lets pending promise callbacks run. */
export const settle = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));
