// Screen sharing as the bootstrap wires it: the real page over a fake host bridge and a fake room,
// from sign-in to a frame in the room, through a reconnection.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { conversationFactories } from '../conversation/factories';
import { FakeRoom } from '../conversation/testing/fake-room';
import { signInOverrides } from './testing/page-fakes';
import { setHostBridge } from '../shell/bridge';
import { bootstrap } from './bootstrap';
import { installFakeHost } from '../shell/testing/fake-host';
import { HostScreenCapture } from '../screen/screen-capture';
import { settle } from '../screen/testing/fake-capture';

afterEach(() => {
  setHostBridge(null);
  delete window.__OSTREL_HOST__;
  delete window.qt;
  vi.restoreAllMocks();
});

const grant = { sessionId: 's', serverUrl: 'wss://room.test', participantToken: 'pt', creditBalance: null };
const jpeg = [0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0xff, 0xd9];

describe('screen sharing in the page', () => {
  it('captures only in session and sends each announced frame into the room', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    document.body.innerHTML = '<div id="app"></div>';
    // Only the screen capture talks to the (fake) host; everything else runs on its browser fallback.
    window.__OSTREL_HOST__ = { label: 'main' };
    window.qt = { webChannelTransport: {} };
    const host = installFakeHost();
    host.answers.set('plugin:event|listen', { value: 1 });
    host.answers.set('screen_get_settings', {
      value: { enabled: true, targetLabel: 'Editor', hasTarget: true, declined: false, hasPermission: true },
    });
    host.answers.set('screen_list_targets', { value: [] });
    host.answers.set('screen_start', { value: null });
    host.answers.set('screen_stop', { value: null });
    host.answers.set('screen_take_frame', { bytes: btoa(String.fromCharCode(...jpeg)) });
    const room = new FakeRoom();
    const page = await bootstrap({
      ...conversationFactories({ room: () => room, apiBase: 'https://api.test', requestSession: vi.fn().mockResolvedValue(grant) }),
      ...signInOverrides(),
      isHosted: () => false,
      screenCapture: () => new HostScreenCapture(),
    });
    const store = page.view.getStore();
    const screenCalls = () => host.calls.map((call) => call.name).filter((name) => name === 'screen_start' || name === 'screen_stop');

    await settle();
    expect(store.getState().screenShare?.status.kind).toBe('notConnected');

    store.handlers.onLogin?.('user@example.com', 'secret');
    await settle();
    expect(screenCalls()).toEqual([]);
    room.joinAgent();
    await settle();
    expect(screenCalls()).toEqual(['screen_start']);

    host.emit('ostrel://capture-state', { capturable: true, targetLabel: 'Editor', reason: null });
    host.emit('ostrel://frame-ready', { seq: 3, capturedAt: '2026-12-13T10:00:03.120+09:00', bytes: 8, width: 4, height: 2, ageMs: 30 });
    await settle();
    expect(host.calls.find((call) => call.name === 'screen_take_frame')?.args).toEqual({ seq: 3 });
    expect(room.localParticipant.streams).toEqual([
      {
        options: { topic: 'ostrel.screen', mimeType: 'image/jpeg', attributes: { capturedAt: '2026-12-13T10:00:03.120+09:00' }, totalSize: 8 },
        chunks: [new Uint8Array(jpeg)],
        closed: true,
      },
    ]);
    expect(store.getState().screenShare?.status).toMatchObject({ kind: 'streaming', targetLabel: 'Editor' });

    room.reconnecting();
    await settle();
    expect(screenCalls()).toEqual(['screen_start', 'screen_stop']);
    expect(store.getState().screenShare?.status.kind).toBe('notConnected');
    room.reconnected();
    await settle();
    expect(screenCalls()).toEqual(['screen_start', 'screen_stop', 'screen_start']);
  });
});
