import { afterEach, describe, expect, it } from 'vitest';

import { setHostBridge } from '../shell/bridge';
import { installFakeHost } from '../shell/testing/fake-host';
import { BrowserScreenCapture, HostScreenCapture, NO_SCREEN_STATUS, frameBytes } from './screen-capture';

afterEach(() => {
  setHostBridge(null);
  delete window.__OSTREL_HOST__;
});

const monitor = { kind: 'monitor', device: 'DP-1' } as const;
const settingsView = { enabled: true, targetLabel: 'Monitor 1', hasTarget: true, declined: false, hasPermission: true };

describe('HostScreenCapture', () => {
  const capture = new HostScreenCapture();
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ['getSettings', () => capture.getSettings(), 'screen_get_settings', {}],
    ['listTargets', () => capture.listTargets(), 'screen_list_targets', {}],
    ['setTarget', () => capture.setTarget(monitor), 'screen_set_target', { target: monitor }],
    ['setEnabled', () => capture.setEnabled(false), 'screen_set_enabled', { enabled: false }],
    ['decline', () => capture.decline(), 'screen_decline', {}],
    ['start', () => capture.start(), 'screen_start', {}],
    ['stop', () => capture.stop(), 'screen_stop', {}],
  ];

  it.each(cases)('%s sends its command with exactly its arguments', async (_name, call, command, args) => {
    const host = installFakeHost();
    host.answers.set(command, { value: null });
    await call();
    expect(host.calls).toEqual([{ name: command, args, id: expect.any(Number) }]);
  });

  it('passes replies through unchanged and rejects with the host text alone', async () => {
    const host = installFakeHost();
    const targets = [{ label: 'Monitor 1', target: monitor }];
    host.answers.set('screen_set_enabled', { value: settingsView });
    host.answers.set('screen_list_targets', { value: targets });
    host.answers.set('screen_start', { error: '対象が選ばれていません' });
    await expect(capture.setEnabled(true)).resolves.toEqual(settingsView);
    await expect(capture.listTargets()).resolves.toEqual(targets);
    await expect(capture.start()).rejects.toBe('対象が選ばれていません');
  });

  it('takes a frame by its number as bytes; a frame already taken fails with the host text', async () => {
    const host = installFakeHost();
    host.answers.set('screen_take_frame', { bytes: btoa(String.fromCharCode(0xff, 0xd8, 0xff, 0xd9)) });
    const bytes = await capture.takeFrame(7);
    expect(host.calls[0]?.args).toEqual({ seq: 7 });
    expect(Array.from(bytes)).toEqual([0xff, 0xd8, 0xff, 0xd9]);

    host.answers.set('screen_take_frame', { bytes: '' });
    expect((await capture.takeFrame(8)).byteLength).toBe(0);

    host.answers.set('screen_take_frame', { error: 'その画像はもうありません' });
    await expect(capture.takeFrame(8)).rejects.toBe('その画像はもうありません');
  });

  it('delivers each event payload to its handler; a failed frame gives its reason alone', async () => {
    const host = installFakeHost();
    host.answers.set('plugin:event|listen', { value: 1 });
    const seen: unknown[] = [];
    capture.onCaptureState((event) => seen.push(['state', event]));
    capture.onFrame((event) => seen.push(['frame', event]));
    capture.onFailed((reason) => seen.push(['failed', reason]));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const state = { capturable: false, targetLabel: 'Editor', reason: '対象が閉じられました' };
    const frame = { seq: 3, capturedAt: '2026-12-13T10:00:00.000+09:00', bytes: 1000, width: 640, height: 480, ageMs: 12 };
    host.emit('ostrel://capture-state', state);
    host.emit('ostrel://frame-ready', frame);
    host.emit('ostrel://frame-failed', { reason: 'フレームが来ません' });
    expect(seen).toEqual([
      ['state', state],
      ['frame', frame],
      ['failed', 'フレームが来ません'],
    ]);
    expect(host.calls.filter((call) => call.name === 'plugin:event|listen').map((call) => call.args['event'])).toEqual([
      'ostrel://capture-state',
      'ostrel://frame-ready',
      'ostrel://frame-failed',
    ]);
  });

  it('is available exactly when the host bridge is present', () => {
    expect(capture.isAvailable()).toBe(false);
    window.__OSTREL_HOST__ = { label: 'main' };
    window.qt = { webChannelTransport: {} };
    try {
      expect(capture.isAvailable()).toBe(true);
    } finally {
      delete window.qt;
    }
  });
});

describe('frameBytes', () => {
  it('views a byte buffer without copying and copies a list of numbers', () => {
    const buffer = new Uint8Array([1, 2, 3, 4]);
    expect(frameBytes(buffer)).toBe(buffer);
    const view = frameBytes(buffer.subarray(1, 3));
    expect(view.buffer).toBe(buffer.buffer);
    expect(Array.from(view)).toEqual([2, 3]);
    expect(Array.from(frameBytes(new Uint8Array([9]).buffer))).toEqual([9]);
    expect(Array.from(frameBytes([255, 0, 17]))).toEqual([255, 0, 17]);
    expect(frameBytes([]).byteLength).toBe(0);
    expect(() => frameBytes(null)).toThrow();
  });
});

describe('BrowserScreenCapture', () => {
  it('makes sharing unavailable: fixed answers, no events, only taking a frame fails', async () => {
    const capture = new BrowserScreenCapture();
    const delivered: unknown[] = [];
    capture.onCaptureState((event) => delivered.push(event));
    capture.onFrame((event) => delivered.push(event));
    capture.onFailed((reason) => delivered.push(reason));

    expect(capture.isAvailable()).toBe(false);
    for (const reply of [capture.getSettings(), capture.setTarget(monitor), capture.setEnabled(true), capture.decline()]) {
      await expect(reply).resolves.toEqual(NO_SCREEN_STATUS);
    }
    await expect(capture.listTargets()).resolves.toEqual([]);
    await expect(capture.start()).resolves.toBeUndefined();
    await expect(capture.stop()).resolves.toBeUndefined();
    await expect(capture.takeFrame(1)).rejects.toThrow('この環境では画面を取得できません');
    expect(delivered).toEqual([]);
  });
});
