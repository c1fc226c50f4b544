import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { RoomClient } from '../conversation/room-client';
import { FakeRoom } from '../conversation/testing/fake-room';
import { ScreenFramePublisher, type FramePublisher } from './frame-publisher';
import { BrowserScreenCapture } from './screen-capture';
import { ScreenShareController } from './share-controller';
import { EDITOR, FakeCapture, FakePublisher, MONITOR, settle } from './testing/fake-capture';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

async function controllerOver<P extends FramePublisher>(capture: FakeCapture, publisher: P) {
  const controller = new ScreenShareController(capture, publisher);
  const changes = vi.fn();
  controller.setOnChange(changes);
  await controller.refresh();
  const connect = async (flag: boolean) => {
    controller.setRoomConnected(flag);
    await settle();
  };
  const kind = () => controller.getStatus().kind;
  return { controller, capture, publisher, changes, connect, kind };
}

/** Sharing enabled with a target, in session, the host capturing. */
async function streamingOver<P extends FramePublisher>(publisher: P) {
  const t = await controllerOver(new FakeCapture({ enabled: true, target: MONITOR }), publisher);
  await t.connect(true);
  t.capture.state(true);
  expect(t.kind()).toBe('streaming');
  t.capture.calls.length = 0;
  return t;
}

const streaming = () => streamingOver(new FakePublisher());

describe('status', () => {
  it.each([
    ['disabled', { enabled: false, target: MONITOR }, false, { kind: 'disabled' }],
    ['enabled, not in session', { enabled: true, target: MONITOR }, false, { kind: 'notConnected' }],
    [
      'enabled, in session, nothing captured yet',
      { enabled: true, target: MONITOR },
      true,
      { kind: 'targetUnavailable', reason: 'screen.reason.cannotCapture', cause: null },
    ],
    ['declined, in session', { enabled: false, declined: true, target: MONITOR }, true, { kind: 'disabled' }],
  ] as const)('%s', async (_name, init, inSession, expected) => {
    const t = await controllerOver(new FakeCapture(init), new FakePublisher());
    await t.connect(inSession);
    expect(t.controller.getStatus()).toMatchObject(expected);
  });

  it('without the host: unavailable, the switch enables nothing and nobody is asked', async () => {
    const capture = new BrowserScreenCapture();
    const getSettings = vi.spyOn(capture, 'getSettings');
    const setEnabled = vi.spyOn(capture, 'setEnabled');
    const controller = new ScreenShareController(capture, new FakePublisher());
    await controller.refresh();
    controller.setRoomConnected(true);
    await settle();
    await controller.setEnabled(true);
    expect(controller.getStatus()).toEqual({
      kind: 'targetUnavailable',
      reason: 'screen.reason.envUnavailable',
      cause: null,
      lastResult: null,
    });
    expect(getSettings).toHaveBeenCalledTimes(1);
    expect(setEnabled).not.toHaveBeenCalled();
  });
});

describe('asking', () => {
  it('asks on the first conversation with default settings, and stops asking when it ends', async () => {
    const t = await controllerOver(new FakeCapture(), new FakePublisher());
    expect(t.kind()).toBe('disabled');
    await t.connect(true);
    expect(t.controller.getStatus()).toEqual({ kind: 'asking', waitingForRoom: false, lastResult: null });
    expect(t.capture.calls).not.toContain('start');
    await t.connect(false);
    expect(t.kind()).toBe('disabled');
  });

  it('switch on without a target before any conversation asks, waiting for the room; the capture starts in session', async () => {
    const t = await controllerOver(new FakeCapture(), new FakePublisher());
    await t.controller.setEnabled(true);
    expect(t.controller.getStatus()).toEqual({ kind: 'asking', waitingForRoom: true, lastResult: null });
    expect(t.capture.calls).toEqual(['getSettings']);

    await t.controller.acceptTarget(EDITOR.target);
    expect(t.controller.getSettings()).toMatchObject({ enabled: true, targetLabel: 'Editor' });
    expect(t.kind()).toBe('notConnected');
    expect(t.capture.calls).not.toContain('start');

    await t.connect(true);
    expect(t.capture.calls.at(-1)).toBe('start');
    t.capture.state(true);
    expect(t.controller.getStatus()).toMatchObject({ kind: 'streaming', targetLabel: 'Editor' });
  });

  it('accepting in session starts at once; declining stops and is not asked again until switched on', async () => {
    const t = await controllerOver(new FakeCapture(), new FakePublisher());
    await t.connect(true);
    await t.controller.acceptTarget(MONITOR.target);
    expect(t.capture.calls.slice(-3)).toEqual([`setTarget(${JSON.stringify(MONITOR.target)})`, 'setEnabled(true)', 'start']);
    t.capture.state(true);
    expect(t.kind()).toBe('streaming');

    // The shared window is gone: asked again.
    t.capture.state(false, '対象が閉じられました');
    expect(t.kind()).toBe('asking');
    await t.controller.declineAsk();
    expect(t.capture.calls.slice(-2)).toEqual(['decline', 'stop']);
    expect(t.kind()).toBe('disabled');

    await t.connect(false);
    await t.connect(true);
    expect(t.kind()).toBe('disabled');
    expect(t.capture.calls.at(-1)).toBe('getSettings');

    await t.controller.setEnabled(true);
    expect(t.capture.calls.slice(-2)).toEqual(['setEnabled(true)', 'start']);
    expect(t.controller.getSettings()?.declined).toBe(false);
  });

  it('a closed window is asked again; choosing another target and accepting resumes sharing', async () => {
    const t = await streaming();
    t.capture.state(false, '対象が閉じられました');
    expect(t.controller.getStatus()).toMatchObject({ kind: 'asking', waitingForRoom: false });
    await t.controller.acceptTarget(EDITOR.target);
    // The host replaces its ended worker on the target switch; the page starts nothing more.
    expect(t.capture.calls).not.toContain('start');
    t.capture.state(true);
    expect(t.controller.getStatus()).toMatchObject({ kind: 'streaming', targetLabel: 'Editor' });
  });

  it('a conversation that leaves while the host reads the settings asks nobody', async () => {
    const t = await controllerOver(new FakeCapture(), new FakePublisher());
    t.capture.holding.add('getSettings');
    await t.connect(true);
    await t.connect(false);
    t.capture.release('getSettings');
    await settle();
    expect(t.kind()).toBe('disabled');
  });

  it('a failed accept fails the operation and keeps asking', async () => {
    const t = await controllerOver(new FakeCapture(), new FakePublisher());
    await t.connect(true);
    t.capture.failures.set('setEnabled', '設定を保存できません: disk full (os error 28)');
    await expect(t.controller.acceptTarget(MONITOR.target)).rejects.toBe('設定を保存できません: disk full (os error 28)');
    expect(t.kind()).toBe('asking');
  });
});

describe('capture follows the conversation', () => {
  it('a reconnection stops the capture and starts it again on return', async () => {
    const t = await streaming();
    await t.connect(false);
    expect(t.capture.calls).toEqual(['stop']);
    expect(t.kind()).toBe('notConnected');
    await t.connect(true);
    expect(t.capture.calls).toEqual(['stop', 'getSettings', 'start']);
    expect(t.kind()).toBe('targetUnavailable');
    t.capture.state(true);
    expect(t.kind()).toBe('streaming');
  });

  it('turning sharing off in session stops the capture; a failed start asks again with its text as the cause', async () => {
    const t = await streaming();
    await t.controller.setEnabled(false);
    expect(t.capture.calls).toEqual(['setEnabled(false)', 'stop']);
    expect(t.kind()).toBe('disabled');

    t.capture.failures.set('start', '対象が見つかりません');
    await t.controller.setEnabled(true);
    expect(t.kind()).toBe('asking');
    // The failed start counts as not capturing: accepting a new target starts again.
    await t.controller.acceptTarget(EDITOR.target);
    expect(t.capture.calls.slice(-3)).toEqual([`setTarget(${JSON.stringify(EDITOR.target)})`, 'setEnabled(true)', 'start']);
  });

  it('an apply that runs while the host is still starting does not start again', async () => {
    const t = await controllerOver(new FakeCapture({ enabled: true, target: MONITOR }), new FakePublisher());
    t.capture.holding.add('start');
    await t.connect(true);
    await t.controller.refresh();
    expect(t.capture.calls.filter((call) => call === 'start')).toHaveLength(1);
    t.capture.release('start');
    await settle();
    expect(t.capture.calls.filter((call) => call === 'start')).toHaveLength(1);
  });

  it('a start that fails after a newer start was asked for neither asks nor forgets the capture', async () => {
    const t = await controllerOver(new FakeCapture({ enabled: true, target: MONITOR }), new FakePublisher());
    t.capture.holding.add('start');
    await t.connect(true);
    await t.connect(false);
    await t.connect(true);
    expect(t.capture.calls.filter((call) => call === 'start' || call === 'stop')).toEqual(['start', 'stop', 'start']);

    t.capture.release('start', '古い失敗');
    await settle();
    expect(t.kind()).toBe('targetUnavailable');

    t.capture.release('start');
    await settle();
    await t.controller.refresh();
    expect(t.capture.calls.filter((call) => call === 'start')).toHaveLength(2);
    t.capture.state(true);
    expect(t.kind()).toBe('streaming');
  });

  it('changing the target while streaming shows it unavailable at once, asks while the host switches, then streams again', async () => {
    const t = await streaming();
    t.capture.holding.add('takeFrame');
    t.capture.frame(1);
    t.capture.frame(2); // waits behind frame 1
    t.capture.holding.add('setTarget');
    const change = t.controller.changeTarget(EDITOR.target);
    expect(t.controller.getStatus()).toMatchObject({ kind: 'targetUnavailable', reason: 'screen.reason.cannotCapture' });
    t.capture.state(false, '対象を切り替えています', 'Editor');
    expect(t.kind()).toBe('asking');
    t.capture.release('setTarget');
    await change;
    t.capture.state(true, null, 'Editor');
    expect(t.controller.getStatus()).toMatchObject({ kind: 'streaming', targetLabel: 'Editor' });
    t.capture.release('takeFrame');
    await settle();
    // The pending frame of the old target was dropped.
    expect(t.capture.calls.filter((call) => call.startsWith('takeFrame'))).toEqual(['takeFrame(1)']);
  });

  it('a failed target switch is not passed on: its text becomes the cause', async () => {
    const t = await streaming();
    t.capture.failures.set('setTarget', 'ウィンドウが見つかりません');
    await t.controller.changeTarget(EDITOR.target);
    expect(t.controller.getStatus()).toMatchObject({ kind: 'targetUnavailable', cause: 'ウィンドウが見つかりません' });
  });
});

describe('frames', () => {
  it('sends each frame while streaming and shows the size and age for developers', async () => {
    const t = await streaming();
    t.capture.frame(5, { bytes: 1536, ageMs: 40 });
    await settle();
    expect(t.capture.calls).toEqual(['takeFrame(5)']);
    expect(t.publisher.sent).toEqual([{ bytes: new Uint8Array([0xff, 0xd8, 5, 0xff, 0xd9]), capturedAt: '2026-12-13T10:00:05.000+09:00' }]);
    expect(t.controller.getStatus()).toMatchObject({
      kind: 'streaming',
      lastSuccessAt: '2026-12-13T10:00:05.000+09:00',
      lastResult: { failed: false, message: null, debugText: '成功 (2 KB / 古さ 40 ms)' },
    });
  });

  it('of three frames announced during a send, only the newest follows it', async () => {
    const t = await streaming();
    t.capture.holding.add('takeFrame');
    t.capture.frame(1);
    t.capture.frame(2);
    t.capture.frame(3);
    t.capture.frame(4);
    t.capture.release('takeFrame');
    await settle();
    t.capture.release('takeFrame');
    await settle();
    expect(t.capture.calls).toEqual(['takeFrame(1)', 'takeFrame(4)']);
    expect(t.publisher.sent.map((frame) => frame.capturedAt)).toEqual(['2026-12-13T10:00:01.000+09:00', '2026-12-13T10:00:04.000+09:00']);
  });

  it.each([
    [
      'the host reports a failed frame',
      (t: Awaited<ReturnType<typeof streaming>>) => t.capture.failed('フレームが届きません'),
      'screen.result.captureFailed',
      '失敗: フレームが届きません',
    ],
    [
      'the frame is gone when taken',
      (t: Awaited<ReturnType<typeof streaming>>) => {
        t.capture.failures.set('takeFrame', 'その画像はもうありません');
        t.capture.frame(6);
      },
      'screen.result.sendFailed',
      '失敗: その画像はもうありません',
    ],
    [
      'the room refuses the stream',
      (t: Awaited<ReturnType<typeof streaming>>) => {
        t.publisher.failure = new Error('上限 262144 バイトを超えています (300000)');
        t.capture.frame(7);
      },
      'screen.result.sendFailed',
      '失敗: 上限 262144 バイトを超えています (300000)',
    ],
  ])('%s: shown as a failed result, and the next frame is tried as usual', async (_name, fail, message, debugText) => {
    const t = await streaming();
    fail(t);
    await settle();
    expect(t.controller.getStatus().lastResult).toEqual({ failed: true, message, debugText });
    t.publisher.failure = null;
    t.capture.frame(9);
    await settle();
    expect(t.controller.getStatus().lastResult?.failed).toBe(false);
  });

  it('a frame announced after the conversation left is dropped without changing the result', async () => {
    const t = await streaming();
    t.capture.frame(1);
    await settle();
    const result = t.controller.getStatus().lastResult;
    await t.connect(false);
    t.capture.calls.length = 0;
    t.changes.mockClear();
    t.capture.frame(2);
    await settle();
    expect(t.capture.calls).toEqual([]);
    expect(t.changes).not.toHaveBeenCalled();
    expect(t.controller.getStatus().lastResult).toBe(result);
  });

  it('a frame taken while the conversation leaves is neither sent nor reported as failed', async () => {
    const t = await streaming();
    t.capture.holding.add('takeFrame');
    t.capture.frame(1);
    t.capture.frame(2);
    await t.connect(false);
    t.capture.release('takeFrame');
    await settle();
    expect(t.publisher.sent).toEqual([]);

    await t.connect(true);
    t.capture.state(true);
    t.capture.frame(3);
    t.capture.release('takeFrame', '撮影していません');
    await settle();
    expect(t.controller.getStatus().lastResult?.message).toBe('screen.result.sendFailed');
  });

  it('a failed take whose capture was stopped meanwhile leaves the result alone', async () => {
    const t = await streaming();
    t.capture.holding.add('takeFrame');
    t.capture.frame(1);
    await t.connect(false);
    t.capture.release('takeFrame', '撮影していません');
    await settle();
    expect(t.controller.getStatus().lastResult).toBeNull();
  });

  it('keeps the last result and success across conversations', async () => {
    const t = await streaming();
    t.capture.frame(3);
    await settle();
    await t.connect(false);
    await t.connect(true);
    t.capture.state(true);
    expect(t.controller.getStatus()).toMatchObject({ kind: 'streaming', lastSuccessAt: '2026-12-13T10:00:03.000+09:00' });
  });
});

describe('user operations', () => {
  it('a reported failure shows as a failed operation', async () => {
    const t = await controllerOver(new FakeCapture(), new FakePublisher());
    t.controller.reportFailure('設定を更新できません');
    expect(t.controller.getStatus().lastResult).toEqual({
      failed: true,
      message: 'screen.result.operationFailed',
      debugText: '失敗: 設定を更新できません',
    });
    expect(t.changes).toHaveBeenCalled();
  });

  it('a refused permission leaves sharing disabled and declined, without starting', async () => {
    const capture = new FakeCapture({ target: MONITOR });
    capture.setEnabled = async () => {
      capture.calls.push('setEnabled(true)');
      capture.declined = true;
      return capture.view();
    };
    const t = await controllerOver(capture, new FakePublisher());
    await t.connect(true);
    await t.controller.setEnabled(true);
    expect(t.kind()).toBe('disabled');
    expect(t.controller.getSettings()?.declined).toBe(true);
    expect(t.capture.calls).not.toContain('start');
  });
});

describe('frames after sharing ends', () => {
  /** Streaming, with frames going through the real publisher and room client into a fake room. */
  async function streamingIntoRoom() {
    const room = new FakeRoom();
    const t = await streamingOver(new ScreenFramePublisher(new RoomClient('https://api.test', null, { room, log: () => {} })));
    const streams = room.localParticipant.streams;
    return { ...t, room, streams, sent: () => streams.filter((stream) => stream.chunks.length > 0) };
  }

  it.each([
    ['the switch turned off', (t: Awaited<ReturnType<typeof streamingIntoRoom>>) => void t.controller.setEnabled(false)],
    ['the ask declined', (t: Awaited<ReturnType<typeof streamingIntoRoom>>) => void t.controller.declineAsk()],
  ])('a frame taken from the host when %s is not published, even before the host answers', async (_name, switchOff) => {
    const t = await streamingIntoRoom();
    t.capture.holding.add('takeFrame');
    t.capture.holding.add('setEnabled');
    t.capture.holding.add('decline');
    t.capture.frame(1);
    switchOff(t);
    expect(t.controller.isStreaming()).toBe(false);
    t.capture.release('takeFrame');
    await settle();
    expect(t.streams).toEqual([]);
    expect(t.controller.getStatus().lastResult).toBeNull();
  });

  it('a frame of the old target still in flight after a change of target is dropped', async () => {
    const t = await streamingIntoRoom();
    t.capture.holding.add('takeFrame');
    t.capture.frame(1);
    await t.controller.changeTarget(EDITOR.target);
    t.capture.state(true, null, 'Editor');
    expect(t.controller.isStreaming()).toBe(true);
    t.capture.release('takeFrame');
    await settle();
    expect(t.streams).toEqual([]);
    // The new target's own frames go out as usual.
    t.capture.frame(2);
    t.capture.release('takeFrame');
    await settle();
    expect(t.sent().map((stream) => stream.options.attributes['capturedAt'])).toEqual(['2026-12-13T10:00:02.000+09:00']);
  });

  it('a stream still opening when sharing is switched off closes with nothing in it', async () => {
    const t = await streamingIntoRoom();
    t.room.localParticipant.holdStreams = 'open';
    t.capture.frame(1);
    await settle();
    void t.controller.setEnabled(false);
    t.room.localParticipant.releaseStreams();
    await settle();
    expect(t.streams).toMatchObject([{ chunks: [], closed: true }]);
    expect(t.controller.getStatus().lastResult).toBeNull();
  });

  it('a write under way when sharing is switched off completes, but never counts as a success', async () => {
    const t = await streamingIntoRoom();
    t.room.localParticipant.holdStreams = 'write';
    t.capture.frame(1);
    await settle();
    void t.controller.setEnabled(false);
    t.room.localParticipant.releaseStreams();
    await settle();
    expect(t.streams).toMatchObject([{ closed: true }]);
    expect(t.controller.getStatus()).toMatchObject({ kind: 'disabled', lastResult: null });
    expect(t.controller.getStatus()).not.toHaveProperty('lastSuccessAt');
  });

  it('a switch-off that the host refuses lets sharing go on as the settings still say', async () => {
    const t = await streamingIntoRoom();
    t.capture.failures.set('setEnabled', '設定を保存できません');
    await expect(t.controller.setEnabled(false)).rejects.toBe('設定を保存できません');
    expect(t.controller.isStreaming()).toBe(true);
    t.capture.frame(3);
    await settle();
    expect(t.sent()).toHaveLength(1);
  });
});
