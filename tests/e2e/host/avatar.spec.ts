// The character in the real window after a sign-in against the user-pool stand-in, at the
// window's default size and at its minimum (bust zoom). The application must be built with the
// stand-in's deployment values (TEST_BUILD_VALUES in tests/standins/user-pool).
import { execFileSync, spawnSync } from 'node:child_process';

import { expect, test, type Page } from '@playwright/test';

import { HostApp, HostHome } from '../fixtures/host';
import { TEST_USER, TEST_USER_POOL_PORT, startUserPoolStandin } from '../../standins/user-pool/user-pool-standin';

const VAULT = ['service', 'us.tamsor.desktop', 'user', 'refresh_token'];

/** Average brightness of a rectangle of the avatar canvas (fractions of its size), read right after a frame. */
function canvasBrightness(page: Page, rect: [number, number, number, number]): Promise<number> {
  return page.evaluate(async ([x, y, w, h]) => {
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const canvas = document.querySelector<HTMLCanvasElement>('#stage canvas');
    if (!canvas || canvas.width === 0) return 0;
    const copy = document.createElement('canvas');
    copy.width = Math.max(1, Math.floor(w * canvas.width));
    copy.height = Math.max(1, Math.floor(h * canvas.height));
    const ctx = copy.getContext('2d')!;
    ctx.drawImage(canvas, Math.floor(x * canvas.width), Math.floor(y * canvas.height), copy.width, copy.height, 0, 0, copy.width, copy.height);
    const data = ctx.getImageData(0, 0, copy.width, copy.height).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += (data[i]! + data[i + 1]! + data[i + 2]!) / 3;
    return sum / (data.length / 4);
  }, rect);
}

test.describe.configure({ timeout: 180_000 });

test('shows the character at 800 x 600 and zoomed to the bust at 400 x 360', async ({}, testInfo) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  const home = new HostHome();
  spawnSync('secret-tool', ['clear', ...VAULT]);
  const app = await HostApp.launch({ home });
  try {
    const page = app.page;
    await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
    await page.locator('#emailInput').fill(TEST_USER.email, { force: true });
    await page.locator('#passwordInput').fill(TEST_USER.password, { force: true });
    await page.locator('#loginBtn').click({ force: true });
    await page.waitForFunction(() => document.querySelector('#stage canvas') !== null, null, { timeout: 30_000 });
    // Started without engine flags, on the test machine's software OpenGL: the application itself
    // gets past the engine's GPU blocklist.
    expect(
      await page.evaluate(() => document.querySelector<HTMLCanvasElement>('#stage canvas')?.getContext('webgl2') instanceof WebGL2RenderingContext),
    ).toBe(true);

    // The face: skin-bright once the model has loaded (the background is #0b0b0b).
    await expect.poll(() => canvasBrightness(page, [0.47, 0.38, 0.06, 0.04]), { timeout: 60_000 }).toBeGreaterThan(150);
    await page.screenshot({ path: testInfo.outputPath('avatar-800x600.png') });

    const id = app.windowId();
    execFileSync('xdotool', ['windowsize', '--sync', id, '400', '360']);
    await page.waitForFunction(() => window.innerHeight === 360);
    // Zoomed by 480 / 360: the face sits lower and larger.
    await expect.poll(() => canvasBrightness(page, [0.46, 0.42, 0.08, 0.04]), { timeout: 30_000 }).toBeGreaterThan(150);
    await page.screenshot({ path: testInfo.outputPath('avatar-400x360.png') });
  } finally {
    await app.close();
    home.remove();
    await pool.close();
    spawnSync('secret-tool', ['clear', ...VAULT]);
  }
});
