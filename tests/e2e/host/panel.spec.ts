// The conversation panel and the sign-in form under real pointer and key events (xdotool on the
// application's window): what is drawn is what a click reaches, a focused control shows its whole
// focus ring inside its scroll area and clear of the sticky settings opener, and Tab follows the
// order on screen.
import { execFileSync } from 'node:child_process';

import type { Page } from '@playwright/test';

import { expect, signIn, test, waitFor, type HostApp } from '../fixtures/host';
import { startUserPoolStandin, TEST_USER_POOL_PORT } from '../../standins/user-pool/user-pool-standin';

test.describe.configure({ timeout: 180_000 });

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' });
// Layout may put an edge at a fraction of a pixel.
const SLACK = 0.5;
const inside = (inner: Box, outer: Box) =>
  inner.left >= outer.left - SLACK && inner.top >= outer.top - SLACK && inner.right <= outer.right + SLACK && inner.bottom <= outer.bottom + SLACK;
const overlap = (a: Box, b: Box) =>
  a.left < b.right - SLACK && b.left < a.right - SLACK && a.top < b.bottom - SLACK && b.top < a.bottom - SLACK;

function origin(host: HostApp): { x: number; y: number } {
  const info = execFileSync('xwininfo', ['-id', host.windowId()], { encoding: 'utf8' });
  const read = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y') };
}

/** A real click of the primary button at a point of the page (CSS pixels, device ratio 1). */
function clickAt(host: HostApp, x: number, y: number): void {
  const at = origin(host);
  xdotool('mousemove', '--sync', String(Math.round(at.x + x)), String(Math.round(at.y + y)));
  xdotool('click', '1');
}

async function resize(host: HostApp, width: number, height: number): Promise<void> {
  xdotool('windowsize', '--sync', host.windowId(), String(width), String(height));
  await host.page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h, [width, height] as const);
}

const rectOf = (page: Page, selector: string): Promise<Box> =>
  page.evaluate((s) => {
    const r = document.querySelector(s)!.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }, selector);

async function clickCentre(host: HostApp, selector: string): Promise<void> {
  const r = await rectOf(host.page, selector);
  clickAt(host, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

const shownNow = (page: Page, selector: string) =>
  page.evaluate((s) => {
    const el = document.querySelector<HTMLElement>(s);
    return el !== null && el.closest('[hidden]') === null && el.getClientRects().length > 0;
  }, selector);

/** The distinct colours of the screen inside a box of the page. */
function coloursIn(host: HostApp, box: Box): string[] {
  const at = origin(host);
  const bbox = [box.left, box.top, box.right, box.bottom].map(Math.round);
  const script = `
import json, os, sys
from PIL import ImageGrab
x0, y0, x1, y1 = json.loads(sys.argv[1])
image = ImageGrab.grab(bbox=(x0, y0, x1, y1), xdisplay=os.environ['DISPLAY']).convert('RGB')
print(json.dumps(sorted({'%02x%02x%02x' % p for p in image.getdata()})))
`;
  const screen = [at.x + bbox[0]!, at.y + bbox[1]!, at.x + bbox[2]!, at.y + bbox[3]!];
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, JSON.stringify(screen)], { encoding: 'utf8' })) as string[];
}

interface Focused {
  name: string;
  /** The control with its focus ring (2 px offset, 2 px line). */
  ring: Box;
  /** The visible box of the scroll area it lies in, or null outside both scroll areas. */
  area: Box | null;
  /** The settings opener's row while it is shown and holds something else than the control. */
  opener: Box | null;
}

const focused = (page: Page): Promise<Focused> =>
  page.evaluate(() => {
    const box = (r: DOMRect, by = 0) => ({ left: r.left - by, top: r.top - by, right: r.right + by, bottom: r.bottom + by });
    const el = document.activeElement as HTMLElement;
    const name = el.id || el.tagName.toLowerCase();
    const scroller = el.closest<HTMLElement>('#controls, #loginForm');
    let area = null;
    if (scroller !== null) {
      const r = scroller.getBoundingClientRect();
      const left = r.left + scroller.clientLeft;
      const top = r.top + scroller.clientTop;
      area = { left, top, right: left + scroller.clientWidth, bottom: top + scroller.clientHeight };
    }
    const live = document.querySelector<HTMLElement>('#ssLive');
    const opener =
      scroller?.id === 'controls' && live !== null && live.getClientRects().length > 0 && !live.contains(el)
        ? box(live.getBoundingClientRect())
        : null;
    return { name, ring: box(el.getBoundingClientRect(), 4), area, opener };
  });

/** Presses a key on the window (it has the keyboard) and waits for focus to move. */
async function press(page: Page, key: string): Promise<Focused> {
  const before = await page.evaluate(() => {
    const w = window as unknown as { __focusMarks?: number };
    const mark = (w.__focusMarks = (w.__focusMarks ?? 0) + 1);
    (document.activeElement as HTMLElement & { __mark?: number }).__mark = mark;
    return mark;
  });
  xdotool('key', '--clearmodifiers', key);
  await page.waitForFunction((mark) => (document.activeElement as HTMLElement & { __mark?: number }).__mark !== mark, before);
  // Let the scroll that focus caused reach the screen before it is measured.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return focused(page);
}

interface Control {
  name: string;
  top: number;
  bottom: number;
  left: number;
}

/** The controls in a scroll area that Tab can reach now, by id (or tag), where they are drawn. */
const focusable = (page: Page, area: string): Promise<Control[]> =>
  page.evaluate((a) => {
    const all = document.querySelector(a)!.querySelectorAll<HTMLElement>('button, input, select, summary, [tabindex]');
    return [...all]
      .filter(
        (el) =>
          el.tabIndex >= 0 &&
          !(el as HTMLButtonElement).disabled &&
          el.closest('[hidden]') === null &&
          el.getClientRects().length > 0 &&
          // A closed disclosure keeps its content laid out, but out of reach.
          (el.tagName === 'SUMMARY' || el.closest('details:not([open])') === null),
      )
      .map((el) => {
        const r = el.getBoundingClientRect();
        return { name: el.id || el.tagName.toLowerCase(), top: r.top, bottom: r.bottom, left: r.left };
      });
  }, area);

/**
 * Walks with `key` until every control of the area has had focus, checking each: its ring lies
 * inside the area's visible box and clear of the settings opener.
 */
async function walk(page: Page, area: string, key: string): Promise<void> {
  const expected = (await focusable(page, area)).map((c) => c.name);
  const seen = new Set<string>();
  for (let i = 0; i < expected.length + 8 && seen.size < expected.length; i++) {
    const f = await press(page, key);
    if (f.area === null) continue;
    seen.add(f.name);
    expect(inside(f.ring, f.area), `${key} to ${f.name}: ring ${JSON.stringify(f.ring)} inside ${JSON.stringify(f.area)}`).toBe(true);
    if (f.opener !== null) {
      expect(overlap(f.ring, f.opener), `${key} to ${f.name}: ring ${JSON.stringify(f.ring)} clear of the opener ${JSON.stringify(f.opener)}`).toBe(false);
    }
  }
  expect([...seen].sort()).toEqual([...expected].sort());
}

/** Scrolls the panel so that the top of `selector` lies `offset` px below the panel's top edge. */
async function scrollPanelTo(page: Page, selector: string, offset: number): Promise<void> {
  await page.evaluate(
    ([s, by]) => {
      const panel = document.querySelector<HTMLElement>('#controls')!;
      const edge = panel.getBoundingClientRect().top + panel.clientTop;
      panel.scrollTop += document.querySelector(s)!.getBoundingClientRect().top - (edge + by);
    },
    [selector, offset] as const,
  );
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function signedInWithSettings(host: HostApp): Promise<void> {
  await signIn(host.page);
  await clickCentre(host, '#ssOpen');
  await waitFor('the settings', async () => ((await shownNow(host.page, '#ssClose')) ? true : undefined));
}

test('with the panel scrolled, the opener hides what lies beneath it and a click on the visible Close closes the settings', async ({
  host,
}) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const { page } = host;
    await signedInWithSettings(host);
    for (const [width, height] of [
      [800, 600],
      [400, 360],
    ] as const) {
      await resize(host, width, height);
      // The settings' header in the opener's row: the opener covers "Close" entirely.
      await scrollPanelTo(page, '#ssClose', 4);
      const row = await rectOf(page, '#ssLive');
      const hidden = await rectOf(page, '#ssClose');
      expect(inside(hidden, row)).toBe(true);
      await expect.poll(() => coloursIn(host, hidden), { message: `${width} x ${height}: nothing of Close shows` }).toEqual(['0b0b0b']);

      // Close half beneath the opener: a click at the middle of its visible half closes the settings.
      await scrollPanelTo(page, '#ssClose', row.bottom - row.top - 12);
      const close = await rectOf(page, '#ssClose');
      const top = Math.max(close.top, (await rectOf(page, '#ssLive')).bottom);
      expect(close.bottom - top).toBeGreaterThan(12);
      clickAt(host, (close.left + close.right) / 2, (top + close.bottom) / 2);
      await waitFor(`${width} x ${height}: the settings to close`, async () => ((await shownNow(page, '#ssSettings')) ? undefined : true), 10_000);
      await clickCentre(host, '#ssOpen');
      await waitFor('the settings', async () => ((await shownNow(page, '#ssClose')) ? true : undefined));
    }
  } finally {
    await pool.close();
  }
});

test('at 400 x 360, Tab and Shift+Tab show every focused control with its ring inside its scroll area and clear of the opener', async ({
  host,
}) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const { page } = host;
    await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
    await resize(host, 400, 360);
    xdotool('windowactivate', '--sync', host.windowId());
    await walk(page, '#loginForm', 'Tab');
    await walk(page, '#loginForm', 'shift+Tab');

    await signedInWithSettings(host);
    await walk(page, '#controls', 'Tab');
    await walk(page, '#controls', 'shift+Tab');

    // "Always on top" at the foot of the panel's visible area: a click on what shows of it switches it.
    await page.evaluate(() => (document.querySelector('#controls')!.scrollTop = 0));
    const panel = await page.evaluate(() => {
      const p = document.querySelector<HTMLElement>('#controls')!;
      return p.getBoundingClientRect().top + p.clientTop + p.clientHeight;
    });
    const overlaySwitch = await rectOf(page, '#settingsOverlay');
    const bottom = Math.min(overlaySwitch.bottom, panel);
    expect(bottom - overlaySwitch.top).toBeGreaterThan(2);
    const x = (overlaySwitch.left + overlaySwitch.right) / 2;
    const y = (overlaySwitch.top + bottom) / 2;
    clickAt(host, x, y);
    await page.waitForFunction(() => document.documentElement.classList.contains('overlay'));
    clickAt(host, x, y);
    await page.waitForFunction(() => !document.documentElement.classList.contains('overlay'));
  } finally {
    await pool.close();
  }
});

test('with the ask panel shown, Tab visits the panel in the order it is drawn', async ({ host }) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const { page } = host;
    await signedInWithSettings(host);
    // Sharing on without a chosen window: the ask panel shows above the settings.
    await clickCentre(host, '#ssToggle');
    await waitFor('the ask panel', async () => ((await shownNow(page, '#ssAsk')) ? true : undefined));
    await page.waitForFunction(() => document.querySelectorAll('#ssAskTarget option').length > 0);

    await page.evaluate(() => (document.querySelector('#controls')!.scrollTop = 0));
    // Side by side when their heights overlap, then left to right; otherwise top to bottom.
    const drawn = (await focusable(page, '#controls'))
      .sort((a, b) => (a.top < b.bottom && b.top < a.bottom ? a.left - b.left : a.top - b.top))
      .map((c) => c.name);
    expect(drawn.indexOf('ssAccept')).toBeLessThan(drawn.indexOf('ssClose'));

    xdotool('windowactivate', '--sync', host.windowId());
    // Two rounds' worth of the panel's controls; on the way, focus also passes the window buttons.
    const visited: string[] = [];
    for (let i = 0; i < 2 * drawn.length + 12 && visited.length < 2 * drawn.length; i++) {
      const f = await press(page, 'Tab');
      if (f.area !== null) visited.push(f.name);
    }
    // One full round, starting where the drawing starts.
    const start = visited.indexOf(drawn[0]!);
    expect(start).toBeGreaterThanOrEqual(0);
    const round = visited.slice(start, start + drawn.length);
    expect(round).toEqual(drawn);
  } finally {
    await pool.close();
  }
});
