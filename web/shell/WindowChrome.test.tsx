import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { mount as mountView, unmountAll } from './testing/mount';
import { ViewStore } from './view-state';
import { WindowChrome } from './WindowChrome';

describe('window chrome', () => {
  let mount: HTMLElement;
  let store: ViewStore;

  beforeEach(() => {
    store = new ViewStore(false);
    mount = mountView(<WindowChrome store={store} />).root;
  });

  afterEach(unmountAll);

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
