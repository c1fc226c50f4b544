import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ViewStore } from './view-state';
import { WindowChrome } from './WindowChrome';
import { installWindowDrag, isNearWindowEdge } from './window-drag';

describe('window edge', () => {
  it.each([
    [23, 300, true],
    [24, 300, false],
    [400, 23, true],
    [400, 24, false],
    [776, 300, true],
    [775, 300, false],
    [400, 576, true],
    [400, 575, false],
  ])('at (%i, %i) in an 800 x 600 window: near = %s', (x, y, near) => {
    expect(isNearWindowEdge(x, y, 800, 600)).toBe(near);
  });
});

describe('window drag', () => {
  let root: HTMLElement;
  let uninstall: () => void;
  const startDragging = vi.fn(() => Promise.resolve());

  const press = (target: Element, init: MouseEventInit = {}): void => {
    target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, screenX: 100, screenY: 100, ...init }));
  };
  const move = (dx: number, dy: number): void => {
    document.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, screenX: 100 + dx, screenY: 100 + dy }));
  };

  beforeEach(() => {
    root = document.createElement('div');
    root.innerHTML = `
      <div id="empty"></div>
      <button id="button"><span id="inButton">x</span></button>
      <label id="label">l</label><select id="select"></select>
      <details><summary id="summary">s</summary></details>
      <div role="button" id="roleButton"></div>
      <div class="window-resize" data-window-chrome="" id="handle"></div>`;
    document.body.append(root);
    startDragging.mockClear();
    uninstall = installWindowDrag(document, startDragging);
  });

  afterEach(() => {
    uninstall();
    root.remove();
  });

  it('starts one drag once the pointer has travelled 4 screen pixels, not before', () => {
    press(root.querySelector('#empty')!);
    move(3, 0);
    move(0, -3);
    expect(startDragging).not.toHaveBeenCalled();
    move(0, 4);
    move(20, 20);
    expect(startDragging).toHaveBeenCalledTimes(1);
  });

  it('ends tracking on release', () => {
    press(root.querySelector('#empty')!);
    document.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    move(10, 10);
    expect(startDragging).not.toHaveBeenCalled();
  });

  it.each(['#button', '#inButton', '#label', '#select', '#summary', '#roleButton', '#handle'])(
    'never starts from a press on %s',
    (selector) => {
      press(root.querySelector(selector)!);
      move(10, 10);
      expect(startDragging).not.toHaveBeenCalled();
    },
  );

  it('ignores other buttons than the primary one', () => {
    press(root.querySelector('#empty')!, { button: 2 });
    move(10, 10);
    expect(startDragging).not.toHaveBeenCalled();
  });

  it('logs a refused drag and keeps working', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    startDragging.mockImplementationOnce(() => Promise.reject('not allowed'));
    press(root.querySelector('#empty')!);
    move(10, 0);
    await Promise.resolve();
    expect(log).toHaveBeenCalled();
    press(root.querySelector('#empty')!);
    move(10, 0);
    expect(startDragging).toHaveBeenCalledTimes(2);
    log.mockRestore();
  });
});

describe('window chrome', () => {
  let mount: HTMLElement;
  let store: ViewStore;

  beforeEach(() => {
    mount = document.createElement('div');
    document.body.append(mount);
    store = new ViewStore(false);
    act(() => render(<WindowChrome store={store} />, mount));
  });

  afterEach(() => {
    act(() => render(null, mount));
    mount.remove();
  });

  it('exists only while enabled, with eight handles and the two buttons', () => {
    expect(mount.querySelector('#windowChrome')).toBeNull();
    act(() => store.update({ windowChrome: true }));
    const suffixes = [...mount.querySelectorAll('.window-resize')].map((el) => el.className.replace('window-resize window-resize-', ''));
    expect(suffixes).toEqual(['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw']);
    expect(mount.querySelector('#windowMinimize')?.getAttribute('aria-label')).toBe('Minimize');
    expect(mount.querySelector('#windowClose')?.getAttribute('title')).toBe('Close');
  });

  it('sends the handle\u2019s direction on a primary press only, and calls the window buttons', () => {
    const handlers = { onWindowResize: vi.fn(), onWindowMinimize: vi.fn(), onWindowClose: vi.fn() };
    Object.assign(store.handlers, handlers);
    act(() => store.update({ windowChrome: true }));
    const ne = mount.querySelector('.window-resize-ne')!;
    ne.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 2 }));
    const primary = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 });
    ne.dispatchEvent(primary);
    expect(handlers.onWindowResize.mock.calls).toEqual([['NorthEast']]);
    expect(primary.defaultPrevented).toBe(true);
    mount.querySelector<HTMLButtonElement>('#windowMinimize')!.click();
    mount.querySelector<HTMLButtonElement>('#windowClose')!.click();
    expect(handlers.onWindowMinimize).toHaveBeenCalledTimes(1);
    expect(handlers.onWindowClose).toHaveBeenCalledTimes(1);
  });

  it('shows the outline while the pointer is near an edge and hides it when it leaves', () => {
    act(() => store.update({ windowChrome: true }));
    const frame = (): Element => mount.querySelector('#windowFrame')!;
    const at = (x: number, y: number): void => {
      act(() => {
        document.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, clientX: x, clientY: y }));
      });
    };
    at(10, 200);
    expect(frame().classList.contains('visible')).toBe(true);
    at(200, 200);
    expect(frame().classList.contains('visible')).toBe(false);
    at(10, 200);
    act(() => {
      document.documentElement.dispatchEvent(new PointerEvent('pointerleave'));
    });
    expect(frame().classList.contains('visible')).toBe(false);
  });
});
