// A page with the avatar alone, for the browser tests and the frame benchmark: the voice level
// and the sleep switch are driven from the test, and pixels are read back right after a frame.
import { AvatarManager } from '../avatar-manager';
import { CubismFramework } from '../framework/cubism-framework';
import { OstrelGraphicsContext } from '../graphics-context';
import type { AvatarParameterProvider } from '../parameter-provider';

let level = 0;
let speaking = false;
const provider: AvatarParameterProvider = {
  update: () => speaking,
  getParameter: () => level,
};

function stage(): HTMLElement {
  return document.getElementById('stage')!;
}

function canvas(): HTMLCanvasElement | null {
  return stage().querySelector('canvas');
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

const harness = {
  start(): boolean {
    const manager = AvatarManager.getInstance();
    if (!manager.initialize(provider, stage())) return false;
    manager.run();
    return true;
  },
  release(): void {
    AvatarManager.releaseInstance();
  },
  setLevel(value: number | null): void {
    speaking = value !== null;
    level = value ?? 0;
  },
  setSleeping(flag: boolean): void {
    AvatarManager.setSleeping(flag);
  },
  setOverlay(flag: boolean): void {
    document.documentElement.classList.toggle('overlay', flag);
    OstrelGraphicsContext.transparentBackground = flag;
  },
  isReady(): boolean {
    if (!AvatarManager.hasInstance()) return false;
    // Set up and able to draw: the shader programs are built a few frames after set-up.
    const model = AvatarManager.getInstance().getGraphicsContext().getLive2DManager().getModel();
    return (model?.isSetupComplete() ?? false) && model!.getRenderer().hasShaders();
  },
  canvasCount(): number {
    return stage().querySelectorAll('canvas').length;
  },
  viewport(): number[] {
    const gl = canvas()?.getContext('webgl2');
    return gl ? Array.from(gl.getParameter(gl.VIEWPORT) as Int32Array) : [];
  },
  /** Loses the WebGL context, then gives it back after `ms`. */
  loseContext(ms: number): Promise<void> {
    const lose = canvas()?.getContext('webgl2')?.getExtension('WEBGL_lose_context');
    if (!lose) return Promise.reject(new Error('WEBGL_lose_context is missing'));
    lose.loseContext();
    return new Promise((resolve) =>
      setTimeout(() => {
        lose.restoreContext();
        resolve();
      }, ms),
    );
  },
  canvasSize(): [number, number] {
    const c = canvas();
    return c ? [c.width, c.height] : [0, 0];
  },
  /** Parameter value of the loaded model as of the last frame. */
  parameter(id: string): number {
    const model = AvatarManager.getInstance().getGraphicsContext().getLive2DManager().getModel()?.getModel();
    if (!model) return NaN;
    return model.getParameterValueById(CubismFramework.getIdManager().getId(id));
  },
  /**
   * Average RGBA (0-255, premultiplied as drawn) of a rectangle given in fractions of the canvas,
   * read in the frame that drew it.
   */
  async sample(x: number, y: number, w: number, h: number): Promise<[number, number, number, number]> {
    return (await harness.sampleWith('', x, y, w, h)).rgba;
  },
  /** Like sample, with the value of a parameter in the same frame. */
  async sampleWith(
    id: string,
    x: number,
    y: number,
    w: number,
    h: number,
  ): Promise<{ rgba: [number, number, number, number]; value: number }> {
    await nextFrame();
    const value = id === '' ? NaN : harness.parameter(id);
    const c = canvas()!;
    const sx = Math.floor(x * c.width);
    const sy = Math.floor(y * c.height);
    const sw = Math.max(1, Math.floor(w * c.width));
    const sh = Math.max(1, Math.floor(h * c.height));
    const copy = document.createElement('canvas');
    copy.width = sw;
    copy.height = sh;
    const ctx = copy.getContext('2d')!;
    ctx.globalCompositeOperation = 'copy';
    ctx.drawImage(c, sx, sy, sw, sh, 0, 0, sw, sh);
    const data = ctx.getImageData(0, 0, sw, sh).data;
    const sum = [0, 0, 0, 0];
    for (let i = 0; i < data.length; i += 4) for (let k = 0; k < 4; k++) sum[k]! += data[i + k]!;
    const n = data.length / 4;
    return { rgba: [sum[0]! / n, sum[1]! / n, sum[2]! / n, sum[3]! / n], value };
  },
};

declare global {
  interface Window {
    avatarHarness: typeof harness;
  }
}

window.avatarHarness = harness;
const query = new URLSearchParams(location.search);
// Back-to-back blinks: the blink waits a random share of its interval, here none.
if (query.get('blink') === 'always') Math.random = () => 0;
if (new URLSearchParams(location.search).get('start') !== 'no') harness.start();
