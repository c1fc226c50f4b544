// Screen sharing on the real application under Xvfb and openbox: enabling, picking a window of
// another program, frames announced and handed out once, stopping, and closing the window while a
// capture runs.
import { spawn, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import type { FrameReadyEvent as FrameReady, TargetListItem } from '../../../web/shell/contracts/screen';
import { clickEndingThePage, expect, HostApp, test, waitFor } from '../fixtures/host';

test.describe.configure({ timeout: 180_000 });

async function call(host: HostApp, name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const result = await host.invokeCommand(name, args);
  if (!result.ok) throw new Error(`${name} rejected: ${JSON.stringify(result.error)}`);
  return result.value;
}

/** A small window of another program, with a title of our choosing. */
function otherWindow(host: HostApp, title: string): ChildProcess {
  return spawn('xmessage', ['-title', title, '-geometry', '320x120+60+60', 'shared with the agent'], {
    env: host.home.env(),
    stdio: 'ignore',
  });
}

async function listedWindow(host: HostApp, title: string): Promise<{ all: TargetListItem[]; item: TargetListItem }> {
  return waitFor(`the window "${title}" in the target list`, async () => {
    const all = (await call(host, 'screen_list_targets')) as TargetListItem[];
    const item = all.find((i) => i.target.kind === 'window' && i.target['title'] === title);
    return item ? { all, item } : undefined;
  });
}

test('a shared window announces frames that are handed out once', async ({ host }) => {
  const title = `ostrel-share-${process.pid}-${Date.now()}`;
  const other = otherWindow(host, title);
  try {
    await host.collectEvents('ostrel://capture-state');
    await host.collectEvents('ostrel://frame-ready');

    expect(await call(host, 'screen_set_enabled', { enabled: true })).toEqual({
      enabled: true,
      targetLabel: null,
      hasTarget: false,
      declined: false,
      hasPermission: true,
    });

    const { all, item } = await listedWindow(host, title);
    expect(all[0]!.target.kind).toBe('monitor');
    expect(all[0]!.label).toMatch(/^画面全体（.+） \d+x\d+( ＊主)?$/);
    expect(item.target).toEqual({ kind: 'window', exe: 'xmessage', class: 'Xmessage', title });
    expect(item.label).toBe(`${title}（xmessage）`);

    expect(await call(host, 'screen_set_target', { target: item.target })).toMatchObject({
      enabled: true,
      targetLabel: item.label,
      hasTarget: true,
    });
    expect(await call(host, 'screen_start')).toBeNull();

    const state = await waitFor('capture-state', async () => (await host.events('ostrel://capture-state'))[0]);
    expect(state).toEqual({ capturable: true, targetLabel: item.label, reason: null });
    const ready = (await waitFor('frame-ready', async () => (await host.events('ostrel://frame-ready'))[0])) as FrameReady;
    expect(ready.bytes).toBeGreaterThan(0);
    expect(ready.bytes).toBeLessThanOrEqual(262_144);
    expect(ready.capturedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}$/);

    const frame = (await call(host, 'screen_take_frame', { seq: ready.seq })) as { bytes: number[] };
    expect(frame.bytes.length).toBe(ready.bytes);
    expect(frame.bytes.slice(0, 2)).toEqual([0xff, 0xd8]);
    expect(await host.invokeCommand('screen_take_frame', { seq: ready.seq })).toEqual({
      ok: false,
      error: 'その画像はもうありません',
    });

    expect(await call(host, 'screen_stop')).toBeNull();
    expect(await host.invokeCommand('screen_take_frame', { seq: ready.seq })).toEqual({ ok: false, error: '撮影していません' });
    // A stop on request raises no event.
    expect(await host.events('ostrel://capture-state')).toHaveLength(1);
  } finally {
    other.kill();
  }
});

test('closing the window while sharing stops the capture and keeps the settings', async () => {
  // Qt WebEngine's own tear-down trips AddressSanitizer's new/delete size check once a second web
  // channel client (the test bridge) has been connected, with or without a capture; that check is
  // off for this one run so that the exit status speaks of the capture alone.
  const asan = `${process.env['ASAN_OPTIONS'] ?? 'detect_leaks=0'}:new_delete_type_mismatch=0`;
  const host = await HostApp.launch({ env: { ASAN_OPTIONS: asan } });
  try {
    await host.collectEvents('ostrel://capture-state');
    await call(host, 'screen_set_enabled', { enabled: true });
    const monitor = ((await call(host, 'screen_list_targets')) as TargetListItem[])[0]!;
    expect(monitor.target.kind).toBe('monitor');
    await call(host, 'screen_set_target', { target: monitor.target });
    await call(host, 'screen_start');
    expect(await waitFor('capture-state', async () => (await host.events('ostrel://capture-state'))[0])).toMatchObject({
      capturable: true,
    });

    await clickEndingThePage(host.page, '#windowClose');
    // The capture thread is stopped and joined on the way out; the application ends normally.
    const exit = await host.process.waitForExit(30_000);
    expect(exit, host.process.stderr.slice(-4000)).toEqual({ code: 0, signal: null });
    const settings = JSON.parse(readFileSync(join(host.home.configDir, 'screen_share.json'), 'utf8')) as unknown;
    expect(settings).toEqual({ enabled: true, target: monitor.target, declined: false });
  } finally {
    await host.close();
    host.home.remove();
  }
});
