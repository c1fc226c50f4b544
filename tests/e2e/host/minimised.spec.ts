// The character rests while the window is minimised or on another workspace: the page sees itself
// hidden and draws no frames; showing the window again shows the page and the frames resume.
import { execFileSync } from 'node:child_process';

import type { Page } from '@playwright/test';

import { expect, signIn, test, waitFor } from '../fixtures/host';
import { startUserPoolStandin, TEST_USER_POOL_PORT } from '../../standins/user-pool/user-pool-standin';

interface Change {
  state: string;
  clears: number;
}
interface FrameLog {
  clears: number;
  changes: Change[];
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' });
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Counts the WebGL clears (one per drawn frame) and records each visibility change with the count at that moment. */
async function recordFrames(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __frames?: FrameLog };
    if (w.__frames) return;
    const log: FrameLog = (w.__frames = { clears: 0, changes: [] });
    const clear = WebGL2RenderingContext.prototype.clear;
    WebGL2RenderingContext.prototype.clear = function (mask: number) {
      log.clears++;
      clear.call(this, mask);
    };
    document.addEventListener('visibilitychange', () => log.changes.push({ state: document.visibilityState, clears: log.clears }));
  });
}

const mapState = (id: string) => /Map State:\s+(\w+)/.exec(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }))?.[1];

const frameLog = (page: Page) => page.evaluate(() => (window as unknown as { __frames: FrameLog }).__frames);

test('a minimised window hides the page and draws no frames; restoring resumes them', async ({ host }) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const id = host.windowId();
    const state = () => execFileSync('xprop', ['-id', id, 'WM_STATE'], { encoding: 'utf8' });
    await recordFrames(host.page);
    await signIn(host.page);
    await waitFor('frames to be drawn', async () => ((await frameLog(host.page)).clears > 10 ? true : undefined), 60_000);

    await host.whileDisconnected(async () => {
      xdotool('windowminimize', '--sync', id);
      await waitFor('the window to be iconic', () => (state().includes('Iconic') ? true : undefined));
      // Long enough for dozens of frames, had the page kept drawing.
      await pause(2000);
      xdotool('windowactivate', '--sync', id);
      await waitFor('the window to be shown again', () => (state().includes('Normal') ? true : undefined));
    });

    const log = await frameLog(host.page);
    expect(log.changes.map((c) => c.state)).toEqual(['hidden', 'visible']);
    const [hidden, shown] = log.changes as [Change, Change];
    // A frame already under way when the page was hidden may still finish.
    expect(shown.clears - hidden.clears).toBeLessThanOrEqual(1);
    expect(await host.page.evaluate(() => document.hidden)).toBe(false);
    await expect.poll(async () => (await frameLog(host.page)).clears, { timeout: 10_000 }).toBeGreaterThan(shown.clears + 10);
  } finally {
    await pool.close();
  }
});

test('a window on another workspace hides the page and draws no frames; bringing it back resumes them', async ({ host }) => {
  const pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  try {
    const id = host.windowId();
    await recordFrames(host.page);
    await signIn(host.page);
    await waitFor('frames to be drawn', async () => ((await frameLog(host.page)).clears > 10 ? true : undefined), 60_000);
    const bare = () =>
      host.evaluateBare<{ state: string; clears: number }>(
        '({ state: document.visibilityState, clears: window.__frames.clears })',
      );

    await host.whileDisconnected(async () => {
      xdotool('set_num_desktops', '2');
      try {
        // The window manager unmaps a window of a workspace that is not shown; it stays "Normal".
        xdotool('set_desktop_for_window', id, '1');
        await waitFor('the window to be unmapped', () => (mapState(id) === 'IsUnMapped' ? true : undefined));
        await waitFor('the page to be hidden', async () => ((await bare()).state === 'hidden' ? true : undefined));
        const before = await bare();
        // Long enough for dozens of frames, had the page kept drawing.
        await pause(2000);
        const after = await bare();
        expect(after.state).toBe('hidden');
        expect(after.clears - before.clears).toBeLessThanOrEqual(1);

        xdotool('set_desktop_for_window', id, '0');
        await waitFor('the window to be mapped', () => (mapState(id) === 'IsViewable' ? true : undefined));
        const shown = await waitFor('the page to be shown', async () => {
          const now = await bare();
          return now.state === 'visible' ? now : undefined;
        });
        await waitFor('frames again', async () => ((await bare()).clears > shown.clears + 10 ? true : undefined), 10_000);
      } finally {
        xdotool('set_desktop_for_window', id, '0');
        xdotool('set_num_desktops', '1');
      }
    });
  } finally {
    await pool.close();
  }
});
