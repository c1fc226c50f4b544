import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateView } from './contracts/updates';
import { UpdateController } from './update-controller';
import type { UpdateCandidate, UpdateSource } from './update-source';

/** A package that is downloaded and installed when the test says so. */
class FakeCandidate implements UpdateCandidate {
  readonly events: string[];
  prepareError: Error | null = null;
  installError: Error | null = null;
  constructor(
    readonly version: string,
    events: string[],
  ) {
    this.events = events;
  }
  prepare(): Promise<void> {
    this.events.push(`prepare ${this.version}`);
    return this.prepareError ? Promise.reject(this.prepareError) : Promise.resolve();
  }
  install(): Promise<void> {
    this.events.push(`install ${this.version}`);
    return this.installError ? Promise.reject(this.installError) : Promise.resolve();
  }
}

class FakeSource implements UpdateSource {
  readonly events: string[] = [];
  available = true;
  /** What the next checks find: a version, null for none, or an error. */
  next: string | null | Error = null;
  candidates: FakeCandidate[] = [];
  checkTimes: number[] = [];
  gate: Promise<void> | null = null;

  isAvailable(): boolean {
    return this.available;
  }
  currentVersion(): Promise<string> {
    return Promise.resolve('0.1.1');
  }
  async check(): Promise<UpdateCandidate | null> {
    this.checkTimes.push(Date.now());
    this.events.push('check');
    if (this.gate) await this.gate;
    if (this.next instanceof Error) throw this.next;
    if (this.next === null) return null;
    const candidate = new FakeCandidate(this.next, this.events);
    this.candidates.push(candidate);
    return candidate;
  }
}

function setUp(source = new FakeSource()) {
  const log = vi.fn();
  const controller = new UpdateController(source, { log });
  const views: (UpdateView | null)[] = [];
  controller.setOnChange((view) => views.push(view));
  return { source, controller, log, views };
}

describe('UpdateController schedule', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  it('checks a minute after start, then every six hours, failures included', async () => {
    const { source, controller } = setUp();
    source.next = new Error('offline');
    controller.start();
    await vi.advanceTimersByTimeAsync(59_999);
    expect(source.checkTimes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(2 * 21_600_000);
    expect(source.checkTimes).toEqual([60_000, 60_000 + 21_600_000, 60_000 + 2 * 21_600_000]);
  });

  it('checks at once when an update is required, without waiting for the schedule', async () => {
    const { source, controller, views } = setUp();
    source.next = '1.0.0';
    controller.start();
    await controller.requireUpdate();
    expect(source.checkTimes).toEqual([0]);
    expect(views).toEqual([{ phase: 'ready', version: '1.0.0' }]);
  });

  it('sets no timer and never checks without an available source', async () => {
    const source = new FakeSource();
    source.available = false;
    const { controller } = setUp(source);
    controller.start();
    await controller.requireUpdate();
    expect(vi.getTimerCount()).toBe(0);
    expect(source.checkTimes).toEqual([]);
  });
});

describe('UpdateController checks', () => {
  it('downloads before it offers, and offers each version once', async () => {
    const { source, controller, views } = setUp();
    source.next = '1.0.0';
    await controller.checkNow();
    expect(source.events).toEqual(['check', 'prepare 1.0.0']);
    expect(views).toEqual([{ phase: 'ready', version: '1.0.0' }]);

    await controller.checkNow();
    expect(source.events).toEqual(['check', 'prepare 1.0.0', 'check']);
    expect(views).toHaveLength(1);

    // A newer release replaces the waiting one.
    source.next = '1.1.0';
    await controller.checkNow();
    expect(controller.getView()).toEqual({ phase: 'ready', version: '1.1.0' });
  });

  it('reports check and download failures only to the log and tries again next time', async () => {
    const { source, controller, views, log } = setUp();
    source.next = new Error('server down');
    await controller.checkNow();
    source.next = '1.0.0';
    const failing = controller.checkNow();
    source.candidates[0]!.prepareError = new Error('bad signature');
    await failing;
    expect(views).toEqual([]);
    expect(log.mock.calls).toEqual([
      ['更新を確かめられませんでした（次の時刻にもう一度確かめます）', new Error('server down')],
      ['更新を確かめられませんでした（次の時刻にもう一度確かめます）', new Error('bad signature')],
    ]);
    await controller.checkNow();
    expect(source.events.filter((e) => e === 'prepare 1.0.0')).toHaveLength(2);
    expect(controller.getView()).toEqual({ phase: 'ready', version: '1.0.0' });
  });

  it('runs one check at a time', async () => {
    const { source, controller } = setUp();
    let open!: () => void;
    source.gate = new Promise((resolve) => (open = resolve));
    source.next = '1.0.0';
    const first = controller.checkNow();
    await controller.checkNow();
    await controller.requireUpdate();
    open();
    await first;
    expect(source.checkTimes).toHaveLength(1);
  });

  it('keeps a put-off version hidden until an update is required', async () => {
    const { source, controller, views } = setUp();
    source.next = '1.0.0';
    await controller.checkNow();
    controller.dismiss();
    expect(views.at(-1)).toBeNull();
    await controller.checkNow();
    expect(controller.getView()).toBeNull();

    await controller.requireUpdate();
    expect(source.events.filter((e) => e === 'prepare 1.0.0')).toHaveLength(2);
    expect(controller.getView()).toEqual({ phase: 'ready', version: '1.0.0' });
  });

  it('hides a failed banner on "Later" and offers the same version again at the next check', async () => {
    const { source, controller } = setUp();
    source.next = '1.0.0';
    await controller.checkNow();
    source.candidates[0]!.installError = new Error('no space');
    await controller.apply(false, () => Promise.resolve());
    expect(controller.getView()).toEqual({ phase: 'failed', version: '1.0.0' });
    // Found again while the failed banner shows: nothing changes.
    await controller.checkNow();
    expect(controller.getView()).toEqual({ phase: 'failed', version: '1.0.0' });

    controller.dismiss();
    expect(controller.getView()).toBeNull();
    // The candidate is gone: the primary button has nothing left to install.
    await controller.apply(false, () => Promise.resolve());
    expect(source.events.filter((e) => e.startsWith('install'))).toHaveLength(1);

    await controller.checkNow();
    expect(source.events.filter((e) => e === 'prepare 1.0.0')).toHaveLength(2);
    expect(controller.getView()).toEqual({ phase: 'ready', version: '1.0.0' });
  });

  it('ignores "Later" with no banner or while installing', async () => {
    const { source, controller, views } = setUp();
    controller.dismiss();
    expect(views).toEqual([]);

    source.next = '1.0.0';
    await controller.checkNow();
    let finishInstall!: () => void;
    source.candidates[0]!.install = () => new Promise((resolve) => (finishInstall = resolve));
    const applying = controller.apply(false, () => Promise.resolve());
    await Promise.resolve();
    controller.dismiss();
    expect(controller.getView()).toEqual({ phase: 'installing', version: '1.0.0' });
    finishInstall();
    await applying;
  });
});

describe('UpdateController install', () => {
  async function ready() {
    const ctx = setUp();
    ctx.source.next = '1.0.0';
    await ctx.controller.checkNow();
    return ctx;
  }

  it('stops a running conversation first, then installs', async () => {
    const { source, controller, views } = await ready();
    const stop = vi.fn(() => {
      source.events.push('stop');
      return Promise.resolve();
    });
    await controller.apply(true, stop);
    expect(source.events.slice(-2)).toEqual(['stop', 'install 1.0.0']);
    expect(views.at(-1)).toEqual({ phase: 'installing', version: '1.0.0' });
  });

  it('installs at once outside a conversation', async () => {
    const { source, controller } = await ready();
    const stop = vi.fn(() => Promise.resolve());
    await controller.apply(false, stop);
    expect(stop).not.toHaveBeenCalled();
    expect(source.events.at(-1)).toBe('install 1.0.0');
  });

  it('installs nothing when stopping fails, and retries with the same package', async () => {
    const { source, controller, log } = await ready();
    await controller.apply(true, () => Promise.reject(new Error('room stuck')));
    expect(source.events).not.toContain('install 1.0.0');
    expect(controller.getView()).toEqual({ phase: 'failed', version: '1.0.0' });
    expect(log).toHaveBeenCalledWith('入れ替えに失敗しました', new Error('room stuck'));

    await controller.apply(false, () => Promise.resolve());
    expect(source.events.filter((e) => e.startsWith('prepare'))).toHaveLength(1);
    expect(source.events.at(-1)).toBe('install 1.0.0');
  });

  it('does nothing without a candidate or while installing, and checks wait for the install', async () => {
    const { source, controller, views } = setUp();
    await controller.apply(false, () => Promise.resolve());
    expect(views).toEqual([]);

    source.next = '1.0.0';
    await controller.checkNow();
    let finishStop!: () => void;
    const applying = controller.apply(true, () => new Promise((resolve) => (finishStop = resolve)));
    await controller.apply(false, () => Promise.resolve());
    source.next = '2.0.0';
    await controller.checkNow();
    finishStop();
    await applying;
    expect(source.events.filter((e) => e.startsWith('install'))).toEqual(['install 1.0.0']);
    expect(source.checkTimes).toHaveLength(1);
  });
});

describe('UpdateController default log', () => {
  it('writes a console warning with the area prefix and the error', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const source = new FakeSource();
    source.next = new Error('offline');
    await new UpdateController(source).checkNow();
    expect(warn).toHaveBeenCalledWith('[update] 更新を確かめられませんでした（次の時刻にもう一度確かめます）', new Error('offline'));
    warn.mockRestore();
  });
});
