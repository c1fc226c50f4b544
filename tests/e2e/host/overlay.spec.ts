// Overlay mode on a compositing desktop, checked by the screen's pixels: the desktop shows
// wherever the page draws nothing, also where a panel was and after the window shrinks.
import { execFileSync } from 'node:child_process';

import { signIn, type HostApp } from '../fixtures/host';
import { expect, test, type Desktop, type Point, type Rgb } from '../fixtures/screen';
import { startUserPoolStandin, TEST_USER_POOL_PORT } from '../../standins/user-pool/user-pool-standin';

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' });

// The coloured root and the compositor are in place before the application starts, as on a desktop.
test.use({ host: async ({ desktop, host }, use) => (void desktop, await use(host)) });

function origin(host: HostApp): Point {
  const info = execFileSync('xwininfo', ['-id', host.windowId()], { encoding: 'utf8' });
  const read = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y') };
}

/**
 * Waits until every point of the window (window coordinates) shows `colour`; the last frames of a
 * change may take a moment under software rendering.
 */
async function expectColour(desktop: Desktop, host: HostApp, name: string, points: Point[], colour: Rgb): Promise<void> {
  const at = origin(host);
  const screen = points.map((p) => ({ x: at.x + p.x, y: at.y + p.y }));
  await expect
    .poll(() => desktop.pixels(name, screen), { message: `${name}: ${JSON.stringify(points)}`, timeout: 15_000 })
    .toEqual(points.map(() => colour));
}

// Where nothing is drawn in overlay mode at 800 x 600: left of the character; and where the open
// settings panel lies (its controls at the right, above the conversation controls).
const LEFT_BAND: Point[] = [60, 200, 340, 480].map((y) => ({ x: 30, y }));
const SETTINGS_AREA: Point[] = [
  { x: 700, y: 250 },
  { x: 760, y: 330 },
];
// At 400 x 360: left of the zoomed character.
const SMALL_LEFT_BAND: Point[] = [40, 120, 200, 300].map((y) => ({ x: 15, y }));

test('overlay mode shows the desktop outside the panels, after closing the settings and after a resize', async ({ host, desktop }) => {
  test.setTimeout(180_000);
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const { page } = host;
    const id = host.windowId();
    // The pointer away from the window: no edge outline, no window buttons.
    xdotool('mousemove', '1900', '1060');
    await signIn(page);
    await page.waitForFunction(() => document.querySelector('#stage canvas') !== null);
    const dark: Rgb = [11, 11, 11];
    // Off: the page's own background, and the desktop around the window.
    await expectColour(desktop, host, '1-signed-in', LEFT_BAND, dark);
    const at = origin(host);
    expect(desktop.pixels('1-signed-in', [{ x: at.x + 810, y: at.y + 10 }])).toEqual([desktop.colour]);

    await page.locator('#ssOpen').click({ force: true });
    await page.locator('#settingsOverlay').click({ force: true });
    await expectColour(desktop, host, '2-overlay-settings-open', LEFT_BAND, desktop.colour);

    await page.locator('#ssClose').click({ force: true });
    await page.waitForFunction(() => (document.querySelector('#ssSettings') as HTMLElement | null)?.hidden !== false);
    await expectColour(desktop, host, '3-settings-closed', [...LEFT_BAND, ...SETTINGS_AREA], desktop.colour);

    xdotool('windowsize', '--sync', id, '400', '360');
    await page.waitForFunction(() => window.innerHeight === 360);
    await expectColour(desktop, host, '4-small', SMALL_LEFT_BAND, desktop.colour);

    // Off again: the page's background comes back.
    await page.locator('#ssOpen').click({ force: true });
    await page.locator('#settingsOverlay').click({ force: true });
    await expectColour(desktop, host, '5-overlay-off', SMALL_LEFT_BAND, dark);
  } finally {
    await pool.close();
  }
});
