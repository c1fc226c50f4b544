import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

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

  it.each(['#button', '#inButton', '#label', '#select', '#summary', '#roleButton', '#handle'])('never starts from a press on %s', (selector) => {
    press(root.querySelector(selector)!);
    move(10, 10);
    expect(startDragging).not.toHaveBeenCalled();
  });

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
