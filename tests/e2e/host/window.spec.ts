// The frameless window on the real application under Xvfb and openbox: overlay mode, dragging and
// resizing through the page's chrome, minimize and close, and the shell's refusals.
import { execFileSync } from 'node:child_process';

import type { Page } from '@playwright/test';

import { hostInvoke } from '../fixtures/host-invoke';
import { clickEndingThePage, expect, HostApp, test, waitFor } from '../fixtures/host';
import { startUserPoolStandin, TEST_USER, TEST_USER_POOL_PORT } from '../../standins/user-pool/user-pool-standin';

interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
  depth: number;
}

function geometry(id: string): Geometry {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const read = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: read('Absolute upper-left X'),
    y: read('Absolute upper-left Y'),
    width: read('Width'),
    height: read('Height'),
    depth: read('Depth'),
  };
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' });
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Counts the mouse events the page has seen with the primary button held. */
async function watchPointer(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __held?: { down: number; moves: number } };
    if (w.__held) return;
    const held = (w.__held = { down: 0, moves: 0 });
    document.addEventListener('mousedown', () => held.down++, true);
    document.addEventListener('mousemove', (event) => (event.buttons & 1 ? held.moves++ : undefined), true);
  });
}

const heldCount = (page: Page) =>
  page.evaluate(() => (window as unknown as { __held: { down: number; moves: number } }).__held);

/**
 * Presses the primary button at a point of the window, and once the page has seen what makes it
 * ask the host for the move or resize (a move past its threshold, or the press on a handle),
 * moves the pointer in steps and releases it. Under Xvfb's software rendering the page may see
 * the first events late, so the test waits for them instead of guessing a delay.
 */
async function pointerDrag(
  page: Page,
  id: string,
  from: { x: number; y: number },
  by: { x: number; y: number },
  startsOn: 'move' | 'press',
): Promise<void> {
  await watchPointer(page);
  const before = await heldCount(page);
  const start = geometry(id);
  const x = start.x + from.x;
  const y = start.y + from.y;
  xdotool('mousemove', String(x), String(y));
  await pause(200);
  xdotool('mousedown', '1');
  if (startsOn === 'move') {
    // Past the page's 4-pixel threshold.
    xdotool('mousemove', String(x + 6), String(y + 6));
    await waitFor('the page to see the drag', async () => ((await heldCount(page)).moves > before.moves ? true : undefined));
  } else {
    await waitFor('the page to see the press', async () => ((await heldCount(page)).down > before.down ? true : undefined));
  }
  // The page's command crosses the bridge before the window manager takes the pointer.
  await pause(700);
  const steps = 8;
  for (let i = 1; i <= steps; i++) {
    xdotool('mousemove', String(x + Math.round((by.x * i) / steps)), String(y + Math.round((by.y * i) / steps)));
  }
  await pause(300);
  xdotool('mouseup', '1');
  await pause(500);
}

const above = (host: HostApp) => host.xprop('_NET_WM_STATE').includes('_NET_WM_STATE_ABOVE');
// The document itself is always transparent; the page's dark backdrop goes away in overlay mode.
const pageTransparent = (page: Page) =>
  page.evaluate(
    () =>
      document.documentElement.classList.contains('overlay') &&
      getComputedStyle(document.documentElement).backgroundColor === 'rgba(0, 0, 0, 0)' &&
      getComputedStyle(document.body).backgroundColor === 'rgba(0, 0, 0, 0)' &&
      getComputedStyle(document.body, '::before').display === 'none',
  );

test('overlay mode keeps the window above others with a transparent page, and off clears both', async ({ host }) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const { page } = host;
    await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
    // Overlay mode is applied at every start: off by default.
    expect(above(host)).toBe(false);
    expect(await pageTransparent(page)).toBe(false);
    // The window itself has an alpha channel, so what the page leaves transparent shows the desktop.
    expect(geometry(host.windowId()).depth).toBe(32);

    await page.locator('#emailInput').fill(TEST_USER.email, { force: true });
    await page.locator('#passwordInput').fill(TEST_USER.password, { force: true });
    await page.locator('#loginBtn').click({ force: true });
    await page.waitForFunction(() => !(document.querySelector('#controls') as HTMLElement | null)?.hidden);
    await page.locator('#ssOpen').click({ force: true });

    await page.locator('#settingsOverlay').click({ force: true });
    await expect.poll(() => above(host)).toBe(true);
    expect(await pageTransparent(page)).toBe(true);

    await page.locator('#settingsOverlay').click({ force: true });
    await expect.poll(() => above(host)).toBe(false);
    expect(await pageTransparent(page)).toBe(false);
  } finally {
    await pool.close();
  }
});

test('dragging a blank spot moves the window; a resize handle resizes it down to 400 x 360', async ({ host }) => {
  const { page } = host;
  const id = host.windowId();
  await page.waitForFunction(() => document.querySelector('.window-resize-se') !== null);
  const start = geometry(id);
  expect([start.width, start.height]).toEqual([800, 600]);

  // Left of the sign-in column: the form's own background, not a control. The window follows the
  // pointer from where the move began (6 px into the gesture).
  await pointerDrag(page, id, { x: 60, y: 300 }, { x: 150, y: 100 }, 'move');
  const moved = geometry(id);
  expect(moved.x - start.x).toBeGreaterThanOrEqual(130);
  expect(moved.x - start.x).toBeLessThanOrEqual(150);
  expect(moved.y - start.y).toBeGreaterThanOrEqual(80);
  expect(moved.y - start.y).toBeLessThanOrEqual(100);
  expect([moved.width, moved.height]).toEqual([800, 600]);

  // The south-east corner handle.
  await pointerDrag(page, id, { x: 797, y: 597 }, { x: -100, y: -80 }, 'press');
  const smaller = geometry(id);
  expect(Math.abs(smaller.width - 700)).toBeLessThanOrEqual(10);
  expect(Math.abs(smaller.height - 520)).toBeLessThanOrEqual(10);
  expect([smaller.x, smaller.y]).toEqual([moved.x, moved.y]);

  await pointerDrag(page, id, { x: smaller.width - 3, y: smaller.height - 3 }, { x: -600, y: -500 }, 'press');
  const smallest = geometry(id);
  expect([smallest.width, smallest.height]).toEqual([400, 360]);

  // The north-west corner moves the opposite edges and stops at the minimum too.
  await pointerDrag(page, id, { x: 3, y: 3 }, { x: 200, y: 200 }, 'press');
  const still = geometry(id);
  expect([still.width, still.height]).toEqual([400, 360]);
  expect([still.x + still.width, still.y + still.height]).toEqual([smallest.x + 400, smallest.y + 360]);
});

test('the window buttons minimize and close the window', async () => {
  // Qt WebEngine's own teardown trips the sanitizer's sized-delete check; nothing of ours is involved.
  const host = await HostApp.launch({ env: { ASAN_OPTIONS: 'detect_leaks=0:new_delete_type_mismatch=0' } });
  try {
    const id = host.windowId();
    const state = () => execFileSync('xprop', ['-id', id, 'WM_STATE'], { encoding: 'utf8' });
    await host.page.waitForFunction(() => document.querySelector('#windowMinimize') !== null);
    await host.page.locator('#windowMinimize').click({ force: true });
    await waitFor('the window to be iconic', () => (state().includes('Iconic') ? true : undefined));
    xdotool('windowactivate', '--sync', id);
    await waitFor('the window to be shown again', () => (state().includes('Normal') ? true : undefined));
    await clickEndingThePage(host.page, '#windowClose');
    const exit = await host.process.waitForExit(30_000);
    expect(exit).toEqual({ code: 0, signal: null });
  } finally {
    await host.close();
    host.home.remove();
  }
});

test('the shell refuses commands outside the permission sets before they run', async ({ host }) => {
  const { page } = host;
  await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  const before = geometry(host.windowId());

  expect(await hostInvoke(page, 'plugin:window|set_size', { label: 'main', value: { Physical: { width: 500, height: 400 } } })).toEqual({
    ok: false,
    error: 'plugin:window|set_size not allowed: no permission grants this command',
  });
  expect(await hostInvoke(page, 'plugin:window|set_position', { label: 'main', value: { Physical: { x: 0, y: 0 } } })).toMatchObject({
    ok: false,
  });
  for (const url of ['https://evil.example/', 'http://site.ostrel.test/', 'https://updates.ostrel.test/other', 'file:///etc/passwd']) {
    expect(await hostInvoke(page, 'plugin:opener|open_url', { url })).toEqual({
      ok: false,
      error: 'plugin:opener|open_url not allowed: the address is outside the permitted scope',
    });
  }
  // What the page itself uses passes.
  expect(await hostInvoke(page, 'plugin:app|version')).toEqual({ ok: true, value: '0.1.1' });
  expect(await hostInvoke(page, 'plugin:window|is_always_on_top', { label: 'main' })).toEqual({ ok: true, value: false });

  const after = geometry(host.windowId());
  expect([after.x, after.y, after.width, after.height]).toEqual([before.x, before.y, before.width, before.height]);
  expect(host.home.opened()).toEqual([]);
});
