import { afterEach, describe, expect, it } from 'vitest';

import type { ScreenShareSettingsView, ScreenShareStatus, ShareResult } from '../shell/contracts/screen';
import { changeLanguage } from '../shell/texts';
import { describeScreenShare } from './share-texts';

afterEach(async () => {
  await changeLanguage('en');
});

const configured: ScreenShareSettingsView = { enabled: true, targetLabel: 'Editor', hasTarget: true, declined: false, hasPermission: true };
const sent: ShareResult = { failed: false, message: null, debugText: '成功 (3 KB / 古さ 20 ms)' };
const sendFailed: ShareResult = { failed: true, message: 'screen.result.sendFailed', debugText: '失敗: その画像はもうありません' };

describe('describeScreenShare', () => {
  it.each<[string, ScreenShareStatus, ScreenShareSettingsView | null, boolean, ReturnType<typeof describeScreenShare>]>([
    [
      'streaming, plain',
      { kind: 'streaming', targetLabel: 'Editor', lastSuccessAt: null, lastResult: sent },
      configured,
      false,
      { statusText: 'Sharing — Editor', detail: [], askNote: '', resultText: '' },
    ],
    [
      'streaming without a label, debug',
      { kind: 'streaming', targetLabel: null, lastSuccessAt: null, lastResult: sent },
      configured,
      true,
      {
        statusText: 'Sharing — (unknown)',
        detail: [
          ['Capturing', '(unknown)'],
          ['Last successful capture', '(none yet)'],
        ],
        askNote: '',
        resultText: '成功 (3 KB / 古さ 20 ms)',
      },
    ],
    [
      'asking while waiting for the room',
      { kind: 'asking', waitingForRoom: true, lastResult: null },
      null,
      true,
      {
        statusText: 'Not sharing — choose a target',
        detail: [],
        askNote: 'Waiting for the connection. Once you choose a target, sharing starts as soon as you are connected.',
        resultText: '',
      },
    ],
    [
      'asking in session, after a failed send',
      { kind: 'asking', waitingForRoom: false, lastResult: sendFailed },
      configured,
      false,
      { statusText: 'Not sharing — choose a target', detail: [], askNote: '', resultText: 'Could not send the screen.' },
    ],
    [
      'disabled without a target, debug',
      { kind: 'disabled', lastResult: null },
      { ...configured, enabled: false, targetLabel: null, hasTarget: false },
      true,
      { statusText: 'Not sharing — sharing is disabled', detail: [['Selected target', '(not selected)']], askNote: '', resultText: '' },
    ],
    [
      'not connected, plain',
      { kind: 'notConnected', lastResult: null },
      configured,
      false,
      { statusText: 'Not sharing — waiting for the connection', detail: [], askNote: '', resultText: '' },
    ],
    [
      'not connected, debug',
      { kind: 'notConnected', lastResult: null },
      configured,
      true,
      { statusText: 'Not sharing — waiting for the connection', detail: [['Selected target', 'Editor']], askNote: '', resultText: '' },
    ],
    [
      'unavailable here',
      { kind: 'targetUnavailable', reason: 'screen.reason.envUnavailable', cause: null, lastResult: null },
      null,
      false,
      { statusText: 'Not sharing — screen sharing is not available here', detail: [], askNote: '', resultText: '' },
    ],
    [
      'cannot capture, the cause hidden outside the debug UI',
      { kind: 'targetUnavailable', reason: 'screen.reason.cannotCapture', cause: '対象が閉じられました', lastResult: null },
      configured,
      false,
      { statusText: 'Not sharing — the target cannot be captured', detail: [], askNote: '', resultText: '' },
    ],
    [
      'cannot capture, the cause shown in the debug UI',
      { kind: 'targetUnavailable', reason: 'screen.reason.cannotCapture', cause: '対象が閉じられました', lastResult: null },
      configured,
      true,
      { statusText: 'Not sharing — the target cannot be captured (対象が閉じられました)', detail: [], askNote: '', resultText: '' },
    ],
  ])('%s', (_name, status, settings, debugUi, expected) => {
    expect(describeScreenShare(status, settings, debugUi)).toEqual(expected);
  });

  it('is all empty without a status', () => {
    expect(describeScreenShare(null, configured, true)).toEqual({ statusText: '', detail: [], askNote: '', resultText: '' });
  });

  it('shows the time of day of the last success, in the current language', async () => {
    await changeLanguage('ja');
    const texts = describeScreenShare(
      { kind: 'streaming', targetLabel: 'エディター', lastSuccessAt: '2026-12-13T10:00:05.000+09:00', lastResult: null },
      configured,
      true,
    );
    expect(texts.statusText).toBe('配信中 — エディター');
    expect(texts.detail[1]?.[0]).toBe('最後に成功した時刻');
    expect(texts.detail[1]?.[1]).toMatch(/^\d\d:\d\d:05$/);
  });
});
