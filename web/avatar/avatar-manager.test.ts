import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { AvatarManager } from './avatar-manager';
import { OstrelGraphicsContext } from './graphics-context';
import { SILENT_PROVIDER } from './parameter-provider';

let queue: FrameRequestCallback[] = [];

function flushFrame(): void {
  const callbacks = queue;
  queue = [];
  for (const cb of callbacks) cb(performance.now());
}

beforeEach(() => {
  queue = [];
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => queue.push(cb));
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  AvatarManager.releaseInstance();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('AvatarManager', () => {
  it('shows the alert and answers false without WebGL2; release removes the canvas', () => {
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    window.alert = alert;
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    // As the engine does: the reason comes in an event raised inside getContext.
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement, kind: string) {
      if (kind === 'webgl2') {
        this.dispatchEvent(Object.assign(new Event('webglcontextcreationerror'), { statusMessage: 'WebGL is blocklisted' }));
      }
      return null;
    });
    const stage = document.body.appendChild(document.createElement('div'));
    expect(AvatarManager.getInstance().initialize(SILENT_PROVIDER, stage)).toBe(false);
    expect(alert).toHaveBeenCalledWith('Cannot initialize WebGL. This browser does not support.');
    expect(error).toHaveBeenCalledWith(expect.stringContaining('renderer: unknown'), 'WebGL is blocklisted');
    expect(stage.querySelectorAll('canvas')).toHaveLength(1);
    AvatarManager.releaseInstance();
    expect(stage.querySelectorAll('canvas')).toHaveLength(0);
    expect(AvatarManager.hasInstance()).toBe(false);
  });

  it('forgets a sleep switch given while no instance exists', () => {
    AvatarManager.setSleeping(true);
    expect(AvatarManager.getInstance().getSleepState().step(10)).toBe(0);
  });

  it('draws the first frame at once and keeps one loop across release and a new start', () => {
    const update = vi.spyOn(OstrelGraphicsContext.prototype, 'update').mockImplementation(() => {});
    AvatarManager.getInstance().run();
    expect(update).toHaveBeenCalledTimes(1);
    flushFrame();
    expect(update).toHaveBeenCalledTimes(2);

    // Sign-out and sign-in within one frame: the old loop must not keep drawing.
    AvatarManager.releaseInstance();
    const second = AvatarManager.getInstance();
    second.run();
    second.run();
    expect(update).toHaveBeenCalledTimes(3);
    for (let i = 0; i < 5; i++) flushFrame();
    expect(update).toHaveBeenCalledTimes(8);
    expect(queue).toHaveLength(1);

    AvatarManager.releaseInstance();
    flushFrame();
    expect(update).toHaveBeenCalledTimes(8);
    expect(queue).toHaveLength(0);
  });

  it('logs a failing frame once and keeps the loop alive', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(OstrelGraphicsContext.prototype, 'update').mockImplementation(() => {
      throw new Error('boom');
    });
    AvatarManager.getInstance().run();
    for (let i = 0; i < 3; i++) flushFrame();
    expect(error).toHaveBeenCalledTimes(1);
    expect(queue).toHaveLength(1);
  });
});
