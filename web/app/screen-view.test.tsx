// Screen sharing wired to the real main view: what the user sees and what each control calls.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { MainView } from './main-view';
import { BrowserScreenCapture } from '../screen/screen-capture';
import { setUpScreenShare } from '../screen/set-up';
import { EDITOR, FakeCapture, MONITOR, settle } from '../screen/testing/fake-capture';

let mount: HTMLElement;

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  mount = document.createElement('div');
  document.body.append(mount);
});
afterEach(() => {
  render(null, mount.lastElementChild as HTMLElement);
  mount.remove();
  vi.restoreAllMocks();
});

async function page(capture: FakeCapture | BrowserScreenCapture) {
  let view!: MainView;
  act(() => {
    view = new MainView(mount);
    view.showControls();
  });
  const room = { sendBytes: vi.fn(() => Promise.resolve()) };
  const controller = setUpScreenShare(view, room, capture);
  const store = view.getStore();
  const flush = async (): Promise<void> => {
    await act(async () => {
      await settle();
    });
  };
  await flush();
  const $ = <E extends HTMLElement = HTMLElement>(selector: string) => mount.querySelector<E>(selector);
  const click = async (selector: string): Promise<void> => {
    act(() => $(selector)?.click());
    await flush();
  };
  return { view, store, controller, room, flush, $, click };
}

describe('setUpScreenShare', () => {
  it('asks on the first conversation with the list reloaded; accepting starts sharing and frames reach the room', async () => {
    const capture = new FakeCapture();
    const p = await page(capture);
    expect(p.store.getState().screenShare).toMatchObject({ status: { kind: 'disabled' }, available: true });
    expect(p.store.getState().screenTargets).toEqual([MONITOR, EDITOR]);
    expect(p.$('#ssAsk')).toBeNull();

    capture.targets = [EDITOR];
    p.controller.setRoomConnected(true);
    await p.flush();
    expect(p.$('#ssAsk')).not.toBeNull();
    expect(p.store.getState().screenTargets).toEqual([EDITOR]);
    expect(p.$('#ssAskNote')).toBeNull();

    await p.click('#ssAccept');
    expect(capture.calls.slice(-3)).toEqual([`setTarget(${JSON.stringify(EDITOR.target)})`, 'setEnabled(true)', 'start']);
    capture.state(true);
    capture.frame(4);
    await p.flush();
    expect(p.$('#ssAsk')).toBeNull();
    expect(p.room.sendBytes).toHaveBeenCalledWith('ostrel.screen', expect.any(Uint8Array), {
      mimeType: 'image/jpeg',
      attributes: { capturedAt: '2026-12-13T10:00:04.000+09:00' },
      signal: expect.any(AbortSignal),
    });

    await p.click('#ssOpen');
    expect(p.$('#ssStatus')?.textContent).toBe('Sharing — Editor');
    // A successful send leaves the result empty outside the debug UI.
    expect(p.$('#ssResult')?.hidden).toBe(true);
  });

  it('the switch asks for the opposite of the stored setting; a failure shows under the status', async () => {
    const capture = new FakeCapture({ enabled: true, target: MONITOR });
    const p = await page(capture);
    await p.click('#ssOpen');
    capture.failures.set('setEnabled', '設定を更新できません');
    await p.click('#ssToggle');
    expect(capture.calls.at(-1)).toBe('setEnabled(false)');
    expect(p.$('#ssResult')?.textContent).toBe('That did not work. Please try again.');
    expect(console.error).toHaveBeenCalledWith('[screen] 操作できませんでした', '設定を更新できません');

    await p.click('#ssToggle');
    expect(p.store.getState().screenShare?.settings?.enabled).toBe(false);
  });

  it('a failed target list shows an empty list and warns', async () => {
    const capture = new FakeCapture();
    capture.failures.set('listTargets', 'X サーバーに接続できません');
    const p = await page(capture);
    expect(p.store.getState().screenTargets).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('[screen] 対象の一覧を取得できません:', 'X サーバーに接続できません');
    await p.click('#ssOpen');
    expect(p.store.getState().screenTargets).toEqual([MONITOR, EDITOR]);
  });

  it('a failed first read shows no sharing status until the next change', async () => {
    const capture = new FakeCapture();
    capture.failures.set('getSettings', '設定を読めません');
    const p = await page(capture);
    expect(p.store.getState().screenShare).toBeNull();
    capture.failed('フレームが届きません');
    await p.flush();
    expect(p.store.getState().screenShare?.status.lastResult?.message).toBe('screen.result.captureFailed');
  });

  it('without the host the panel says sharing is unavailable and the switch cannot be used', async () => {
    const p = await page(new BrowserScreenCapture());
    await p.click('#ssOpen');
    expect(p.$('#ssStatus')?.textContent).toBe('Not sharing — screen sharing is not available here');
    expect(p.$<HTMLInputElement>('#ssToggle')?.disabled).toBe(true);
    p.controller.setRoomConnected(true);
    await p.flush();
    expect(p.$('#ssAsk')).toBeNull();
  });
});
