import { afterEach, describe, expect, it, vi } from 'vitest';

import { currentWindow, invokeCommand, isHosted, listenEvent, setHostBridge, type HostEvent } from './bridge';
import type { FrameReadyEvent } from './contracts/screen';
import { installFakeHost } from './testing/fake-host';

/** Lets the bridge hand queued calls to the channel object. */
const flush = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  setHostBridge(null);
  delete window.__OSTREL_HOST__;
  delete window.qt;
});

describe('host bridge', () => {
  it('is present only with both the marker and the channel transport', () => {
    expect(isHosted()).toBe(false);
    window.__OSTREL_HOST__ = { label: 'main' };
    expect(isHosted()).toBe(false);
    window.qt = { webChannelTransport: {} };
    expect(isHosted()).toBe(true);
    expect(currentWindow().label).toBe('main');
  });

  it('sends the name, the JSON arguments (an empty object when none) and a fresh call id', async () => {
    const host = installFakeHost();
    host.answers.set('a', { value: 1 });
    host.answers.set('b', { value: 2 });
    await host.bridge.invoke('a');
    await host.bridge.invoke('b', { flag: true });
    expect(host.calls).toEqual([
      { name: 'a', args: {}, id: expect.any(Number) },
      { name: 'b', args: { flag: true }, id: expect.any(Number) },
    ]);
    expect(host.calls[0]!.id).not.toBe(host.calls[1]!.id);
  });

  it('resolves values, null for no value and bytes as a Uint8Array; rejects with the host error', async () => {
    const host = installFakeHost();
    host.answers.set('value', { value: { language: 'ja' } });
    host.answers.set('none', { value: null });
    host.answers.set('frame', { bytes: btoa(String.fromCharCode(0xff, 0xd8, 0x00)) });
    host.answers.set('fails', { error: '設定を更新できません' });

    await expect(host.bridge.invoke('value')).resolves.toEqual({ language: 'ja' });
    await expect(host.bridge.invoke('none')).resolves.toBeNull();
    const bytes = await host.bridge.invoke<Uint8Array>('frame');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([0xff, 0xd8, 0x00]);
    await expect(host.bridge.invoke('fails')).rejects.toBe('設定を更新できません');
  });

  it('matches overlapping replies by id, whatever their order', async () => {
    const host = installFakeHost();
    const first = host.bridge.invoke('slow');
    const second = host.bridge.invoke('fast');
    await flush();
    host.reply(host.calls[1]!.id, { value: 'fast' });
    host.reply(host.calls[0]!.id, { value: 'slow' });
    await expect(Promise.all([first, second])).resolves.toEqual(['slow', 'fast']);
  });

  it('listens through the shell, delivers payloads to that event only, and ends the listening', async () => {
    const host = installFakeHost();
    host.answers.set('plugin:event|listen', { value: 7 });
    host.answers.set('plugin:event|unlisten', { value: null });
    const seen: unknown[] = [];
    const unlisten = await listenEvent('ostrel://frame-ready', (event) => seen.push(event.payload));
    expect(host.calls[0]).toMatchObject({ name: 'plugin:event|listen', args: { event: 'ostrel://frame-ready' } });

    host.emit('ostrel://frame-ready', { seq: 1 });
    host.emit('ostrel://frame-failed', { reason: 'x' });
    unlisten();
    host.emit('ostrel://frame-ready', { seq: 2 });
    await flush();

    expect(seen).toEqual([{ seq: 1 }]);
    expect(host.calls.at(-1)).toMatchObject({ name: 'plugin:event|unlisten', args: { event: 'ostrel://frame-ready', eventId: 7 } });
  });

  it('keeps no handler when the shell refuses the listening', async () => {
    const host = installFakeHost();
    host.answers.set('plugin:event|listen', { error: 'not allowed' });
    const handler = vi.fn();
    await expect(listenEvent('deep-link://new-url', handler)).rejects.toBe('not allowed');
    host.emit('deep-link://new-url', ['x']);
    expect(handler).not.toHaveBeenCalled();
  });

  it('rejects calls in a plain browser instead of leaving them pending', async () => {
    await expect(invokeCommand('preferences_get_language')).rejects.toBeDefined();
  });
});

// Never called: the type-checker (npm run typecheck) must refuse every marked line.
async function misusedCommands(): Promise<void> {
  // @ts-expect-error a name the host does not have
  await invokeCommand('preferences_get_Language');
  // @ts-expect-error a missing argument object
  await invokeCommand('preferences_set_overlay');
  // @ts-expect-error a missing argument
  await invokeCommand('preferences_set_mic_notice', { acceptedAt: '2026-01-02T03:04:05.678+09:00' });
  // @ts-expect-error a mistyped argument
  await invokeCommand('preferences_set_overlay', { overlay: 1 });
  // @ts-expect-error an argument for a command that takes none
  await invokeCommand('screen_start', { now: true });
  // @ts-expect-error the reply read as another type
  const version: number = await invokeCommand('plugin:app|version');
  void version;
}

// Never called: the type-checker (npm run typecheck) must refuse every marked line.
async function misusedEvents(): Promise<void> {
  // @ts-expect-error a name the host does not send
  await listenEvent('ostrel://frame-readied', () => undefined);
  // @ts-expect-error a handler of another event's payload
  await listenEvent('ostrel://frame-failed', (_event: HostEvent<FrameReadyEvent>) => undefined);
  // @ts-expect-error a payload member the event does not have
  await listenEvent('ostrel://frame-ready', (event) => event.payload.reason);
  // @ts-expect-error the deep links read as one text
  await listenEvent('deep-link://new-url', (event) => event.payload.startsWith('x'));
}

describe('typed command and event maps', () => {
  it('are checked when the page is type-checked', () => {
    expect(misusedCommands).toBeTypeOf('function');
    expect(misusedEvents).toBeTypeOf('function');
  });
});
