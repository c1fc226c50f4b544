// The avatar in Chromium with software WebGL2: canvas size, background, the character's pixels,
// the mouth with the voice level, blinking, a lost context, file loading, and the avatar's life
// across sign-in, sign-out and a missing WebGL2.
import type { Page } from '@playwright/test';

import { expect, modelReady, test } from '../fixtures/avatar';

type Rgba = [number, number, number, number];

// Regions of an 800 x 600 canvas (fractions of its size) around the mouth and the left eye.
const MOUTH: Rgba = [0.47, 0.455, 0.06, 0.05];
const EYE: Rgba = [0.525, 0.33, 0.055, 0.07];
const FACE: Rgba = [0.47, 0.38, 0.06, 0.04];
const CORNER: Rgba = [0, 0, 0.05, 0.05];

function sample(page: Page, [x, y, w, h]: Rgba): Promise<Rgba> {
  return page.evaluate(([x, y, w, h]) => window.avatarHarness.sample(x, y, w, h), [x, y, w, h] as Rgba);
}

const brightness = ([r, g, b]: Rgba) => (r + g + b) / 3;
const distance = (a: Rgba, b: Rgba) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]);

test.describe('avatar alone', () => {
  test('takes the device-pixel size of its CSS box', async ({ openHarness }) => {
    const page = await openHarness({ width: 800, height: 600, deviceScaleFactor: 1.5 });
    await modelReady(page);
    expect(await page.evaluate(() => window.avatarHarness.canvasSize())).toEqual([1200, 900]);
    expect(await page.evaluate(() => window.avatarHarness.viewport())).toEqual([0, 0, 1200, 900]);
  });

  test('clears to #0b0b0b, and to transparent black in overlay mode', async ({ openHarness }) => {
    const page = await openHarness();
    await modelReady(page);
    expect(await sample(page, CORNER)).toEqual([11, 11, 11, 255]);
    await page.evaluate(() => window.avatarHarness.setOverlay(true));
    expect(await sample(page, CORNER)).toEqual([0, 0, 0, 0]);
    await page.evaluate(() => window.avatarHarness.setOverlay(false));
    expect(await sample(page, CORNER)).toEqual([11, 11, 11, 255]);
  });

  test('draws the character once loaded, each file fetched once and no unused file', async ({ openHarness }) => {
    const requests: string[] = [];
    const page = await openHarness({ query: '?start=no' });
    page.on('request', (r) => requests.push(new URL(r.url()).pathname));
    await page.evaluate(() => window.avatarHarness.start());
    await modelReady(page);
    const face = await sample(page, FACE);
    expect(brightness(face)).toBeGreaterThan(150);
    const assets = requests.filter((p) => p.startsWith('/Resources/') || p.startsWith('/CubismWebFramework/'));
    expect(new Set(assets).size).toBe(assets.length);
    expect(assets.filter((p) => p.startsWith('/CubismWebFramework/Shaders/WebGL/'))).toHaveLength(13);
    expect(assets.filter((p) => p.startsWith('/Resources/Velmora/')).sort()).toEqual(
      [
        'Velmora.model3.json',
        'Velmora.moc3',
        'Velmora.physics3.json',
        'texture_00.png',
        'texture_01.png',
        'texture_02.png',
      ].map((f) => `/Resources/Velmora/${f}`).sort(),
    );
  });

  test('opens the mouth when the voice level rises', async ({ openHarness }) => {
    const page = await openHarness();
    await modelReady(page);
    const closed = await sample(page, MOUTH);
    await page.evaluate(() => window.avatarHarness.setLevel(1));
    await expect.poll(() => page.evaluate(() => window.avatarHarness.parameter('ParamMouthOpenY'))).toBe(1);
    // A loaded machine may sample a frame or two before the opened mouth is drawn.
    await expect.poll(async () => brightness(await sample(page, MOUTH))).toBeLessThan(brightness(closed) - 15);
  });

  test('shuts the eye in a blink: the dark iris gives way to the lid', async ({ openHarness }) => {
    const page = await openHarness({ query: '?blink=always' });
    await modelReady(page);
    const seen: { open: number; eye: Rgba }[] = [];
    for (let i = 0; i < 40 && !(seen.some((s) => s.open > 0.95) && seen.some((s) => s.open < 0.05)); i++) {
      const { rgba: eye, value: open } = await page.evaluate(
        ([x, y, w, h]) => window.avatarHarness.sampleWith('ParamEyeLOpen', x, y, w, h),
        EYE,
      );
      seen.push({ open, eye });
    }
    const opened = seen.find((s) => s.open > 0.95);
    const shut = seen.find((s) => s.open < 0.05);
    expect(opened && shut).toBeTruthy();
    expect(brightness(shut!.eye)).toBeGreaterThan(brightness(opened!.eye) + 25);
  });

  test('comes back after the WebGL context is lost and restored', async ({ openHarness }) => {
    const page = await openHarness();
    await modelReady(page);
    const before = await sample(page, FACE);
    await page.evaluate(() => window.avatarHarness.loseContext(300));
    await modelReady(page);
    await expect.poll(async () => distance(await sample(page, FACE), before), { timeout: 20_000 }).toBeLessThan(20);
  });
});

test.describe('avatar in the page', () => {
  async function signIn(page: Page): Promise<void> {
    await page.locator('#emailInput').fill('user@example.com');
    await page.locator('#passwordInput').fill('secret');
    await page.locator('#loginBtn').click();
  }

  /**
   * Animation-frame callbacks per frame over the last frames: every running frame loop adds one.
   * Counted by a wrapper installed before the page ran (callbacks of one frame share a time).
   * Measured over ten frames drawn after the call; the wait polls by time, since polling by
   * animation frame would add a callback of its own to every frame.
   */
  async function callbacksPerFrame(page: Page): Promise<number> {
    const frames = () => (window as unknown as { frameCallbacks: Map<number, number> }).frameCallbacks.size;
    const before = await page.evaluate(frames);
    await page.waitForFunction(
      (start) => (window as unknown as { frameCallbacks: Map<number, number> }).frameCallbacks.size >= start + 10,
      before,
      { polling: 50 },
    );
    return page.evaluate(() => {
      const counts = (window as unknown as { frameCallbacks: Map<number, number> }).frameCallbacks;
      const recent = [...counts.values()].slice(-10).sort((a, b) => a - b);
      return recent[Math.floor(recent.length / 2)] ?? 0;
    });
  }

  const countFrames = () => {
    const counts = new Map<number, number>();
    (window as unknown as { frameCallbacks: Map<number, number> }).frameCallbacks = counts;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) =>
      raf((time) => {
        counts.set(time, (counts.get(time) ?? 0) + 1);
        cb(time);
      });
  };

  test('sign-out and sign-in leave one canvas and one frame loop', async ({ openPage }) => {
    const page = await openPage({ initScript: countFrames });
    await signIn(page);
    await expect(page.locator('#stage canvas')).toHaveCount(1);
    expect(await callbacksPerFrame(page)).toBe(1);
    for (let i = 0; i < 2; i++) {
      await page.locator('#signOutBtn').evaluate((b: HTMLButtonElement) => b.click());
      await expect(page.locator('#loginForm')).toBeVisible();
      await expect(page.locator('#stage canvas')).toHaveCount(0);
      await signIn(page);
    }
    await expect(page.locator('#stage canvas')).toHaveCount(1);
    expect(await callbacksPerFrame(page)).toBe(1);
  });

  test('without WebGL2 shows the alert and returns to the sign-in form', async ({ openPage }) => {
    const page = await openPage({
      initScript: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, type: string, ...rest: unknown[]) {
          return type === 'webgl2' ? null : getContext.call(this, type, ...(rest as []));
        } as typeof getContext;
      },
    });
    const alerts: string[] = [];
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await signIn(page);
    await expect.poll(() => alerts).toEqual(['Cannot initialize WebGL. This browser does not support.']);
    await expect(page.locator('#loginForm')).toBeVisible();
    await expect(page.locator('#stage canvas')).toHaveCount(0);
  });
});
