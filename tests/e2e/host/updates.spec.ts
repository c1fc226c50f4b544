// The updater against a loopback update server whose key is made for this run: it finds a newer
// release, keeps only a package that the configured key signed, and installs by replacing the
// executable and starting it again.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { MANIFEST_PATH, PACKAGE_PATH, startUpdatesStandin, type UpdatesStandin } from '../../standins/updates/updates-standin';
import { HostApp, HostHome, clickEndingThePage, expect, test, waitFor } from '../fixtures/host';
import { installForUser } from '../fixtures/install';

test.describe.configure({ timeout: 180_000 });

const NEW_VERSION = '9.0.0';

let server: UpdatesStandin;
test.beforeEach(async () => {
  server = await startUpdatesStandin();
});
test.afterEach(async () => {
  await server.close();
});

async function launch(home: HostHome, extra: Record<string, string> = {}, executable?: string): Promise<HostApp> {
  return HostApp.launch({
    home,
    executable,
    args: ['--from-test', 'us.tamsor.desktop:/auth/callback?code=used-once'],
    env: { OSTREL_TEST_UPDATE_ENDPOINT: server.endpoint, OSTREL_TEST_UPDATE_PUBKEY: server.key.publicKeySetting(), ...extra },
  });
}

/**
 * An installed "old executable" (unless `installed` names the real one) and, on the update server,
 * a "new version": a script that records how it was started.
 */
function stageRelease(home: HostHome, installed?: string): { target: string; marker: string; script: string } {
  const target = installed ?? join(home.root, 'installed-ostrel');
  const marker = join(home.root, 'started.txt');
  if (installed === undefined) writeFileSync(target, 'the old executable', { mode: 0o755 });
  const script = `#!/bin/sh\nprintf '%s\\n' "$@" > '${marker}'\n`;
  server.release = { version: NEW_VERSION, package: Buffer.from(script) };
  return { target, marker, script };
}

/** The application ends, the release stands in place of `target`, and the new version starts; what it was started with. */
async function expectNewVersionStarted(app: HostApp, release: { target: string; marker: string; script: string }): Promise<string> {
  expect((await app.process.waitForExit(60_000)).code).toBe(0);
  expect(readFileSync(release.target, 'utf8')).toBe(release.script);
  return waitFor('the new version to start', () => (existsSync(release.marker) ? readFileSync(release.marker, 'utf8') : undefined));
}

const MIB = 1024 * 1024;
const MANIFEST_CAP = 1 * MIB;
const PACKAGE_CAP = 512 * MIB;
// What may pass a cap before the application stops reading: its read buffer and the socket buffers.
const SLACK = 64 * MIB;

/** A memory figure of the process in bytes: "VmRSS" now, or "VmHWM", the peak since the last reset. */
function residentBytes(pid: number, field: 'VmRSS' | 'VmHWM'): number {
  const match = new RegExp(`^${field}:\\s+(\\d+) kB$`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  if (match === null) throw new Error(`no ${field} for process ${pid}`);
  return Number(match[1]) * 1024;
}

/** Starts a new peak at the process's current resident memory. */
function resetPeak(pid: number): void {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

function updateFiles(home: HostHome): string[] {
  const folder = join(home.data, 'us.tamsor.desktop', 'updates');
  return existsSync(folder) ? readdirSync(folder) : [];
}

test.describe('updates', () => {
  test('finds a newer release and refuses a package the key did not sign', async () => {
    const home = new HostHome();
    const app = await launch(home);
    try {
      server.release = null;
      expect(await app.invokeCommand('plugin:updater|check')).toEqual({ ok: true, value: null });

      server.release = { version: NEW_VERSION, package: Buffer.from('tampered'), signedBytes: Buffer.from('genuine') };
      const found = await app.invokeCommand('plugin:updater|check');
      expect(found).toMatchObject({ ok: true, value: { version: NEW_VERSION, currentVersion: '0.1.1' } });
      await expect.poll(() => home.readLog()).toContain(`update ${NEW_VERSION} is available`);
      const rid = (found as { value: { rid: number } }).value.rid;

      const download = await app.invokeCommand('plugin:updater|download', { rid });
      expect(download.ok).toBe(false);
      expect(String((download as { error: unknown }).error)).toContain('refused');
      expect(updateFiles(home)).toEqual([]);
      const install = await app.invokeCommand('plugin:updater|install', { rid });
      expect(install).toEqual({ ok: false, error: 'the update has not been downloaded' });
      // The same address every time, whatever the version.
      expect(server.requests.filter((p) => p.endsWith('latest.json'))).toHaveLength(2);
    } finally {
      await app.close();
      home.remove();
    }
  });

  test('installs a signed package over the executable and starts it again without the deep link', async () => {
    const home = new HostHome();
    const { target, marker, script } = stageRelease(home);
    const app = await launch(home, { OSTREL_TEST_UPDATE_TARGET: target });
    try {
      const found = await app.invokeCommand('plugin:updater|check');
      const rid = (found as { value: { rid: number } }).value.rid;
      expect(await app.invokeCommand('plugin:updater|download', { rid })).toEqual({ ok: true, value: null });
      expect(readFileSync(target, 'utf8')).toBe('the old executable');

      await app.invokeCommand('plugin:updater|install', { rid }).catch(() => undefined);
      expect(await expectNewVersionStarted(app, { target, marker, script })).toBe('--from-test\n');
    } finally {
      await app.close().catch(() => undefined);
      home.remove();
    }
  });

  test('replaces the executable of the per-user install, which then starts again', async () => {
    const home = new HostHome();
    const { executable } = installForUser(home);
    const { target, marker, script } = stageRelease(home, executable);
    const app = await launch(home, {}, executable);
    try {
      const found = await app.invokeCommand('plugin:updater|check');
      const rid = (found as { value: { rid: number } }).value.rid;
      expect(await app.invokeCommand('plugin:updater|download', { rid })).toEqual({ ok: true, value: null });
      await app.invokeCommand('plugin:updater|install', { rid }).catch(() => undefined);
      await expectNewVersionStarted(app, { target, marker, script });
    } finally {
      await app.close().catch(() => undefined);
      home.remove();
    }
  });

  test('the page offers the downloaded update a minute after start and installs it on request', async () => {
    test.setTimeout(240_000);
    const home = new HostHome();
    const { target, marker, script } = stageRelease(home);
    const app = await launch(home, { OSTREL_TEST_UPDATE_TARGET: target });
    try {
      const banner = () => app.page.evaluate(() => document.querySelector('.update-notice')?.textContent ?? undefined);
      expect(await banner()).toBeUndefined();
      const text = await waitFor('the update banner', banner, 150_000);
      expect(text).toContain(NEW_VERSION);
      // Offered only once downloaded.
      expect(server.requests).toEqual([MANIFEST_PATH, PACKAGE_PATH]);

      await clickEndingThePage(app.page, '.update-apply');
      await expectNewVersionStarted(app, { target, marker, script });
    } finally {
      await app.close().catch(() => undefined);
      home.remove();
    }
  });

  test('an unreadable manifest or an unreachable server makes the check fail', async () => {
    const home = new HostHome();
    const app = await launch(home);
    try {
      server.release = { version: 'nine', package: Buffer.from('x') };
      const unreadable = await app.invokeCommand('plugin:updater|check');
      expect(unreadable).toEqual({ ok: false, error: "the update manifest's version is not a semantic version: nine" });

      await server.close();
      const unreachable = await app.invokeCommand('plugin:updater|check');
      expect(unreachable.ok).toBe(false);
      expect(String((unreachable as { error: unknown }).error)).toContain('cannot read the update manifest');
    } finally {
      await app.close();
      home.remove();
    }
  });

  test('a manifest or package redirected to plain http is refused', async () => {
    const home = new HostHome();
    const app = await launch(home);
    try {
      stageRelease(home);
      const outside = 'http://updates.ostrel.test/desktop/windows/latest.json';
      server.redirects.set(MANIFEST_PATH, outside);
      expect(await app.invokeCommand('plugin:updater|check')).toEqual({
        ok: false,
        error: `cannot read the update manifest: update addresses must use https: ${outside}`,
      });
      server.redirects.clear();
      const found = await app.invokeCommand('plugin:updater|check');
      expect(found.ok).toBe(true);
      const rid = (found as { value: { rid: number } }).value.rid;
      server.redirects.set(PACKAGE_PATH, 'http://updates.ostrel.test/desktop/ostrel.package');
      expect(await app.invokeCommand('plugin:updater|download', { rid })).toEqual({
        ok: false,
        error: 'cannot download the update package: update addresses must use https: http://updates.ostrel.test/desktop/ostrel.package',
      });
      expect(updateFiles(home)).toEqual([]);
    } finally {
      await app.close();
      home.remove();
    }
  });

  test('a manifest or package sent without pause is cut near its cap and memory stays bounded', async () => {
    const home = new HostHome();
    const app = await launch(home);
    try {
      const pid = app.process.pid;
      resetPeak(pid);
      const baseline = residentBytes(pid, 'VmRSS');

      server.streams.set(MANIFEST_PATH, 'flood');
      expect(await app.invokeCommand('plugin:updater|check')).toEqual({
        ok: false,
        error: 'cannot read the update manifest: it is larger than 1 MiB',
      });
      expect(server.streamed).toBeLessThan(MANIFEST_CAP + SLACK);
      server.streams.clear();

      stageRelease(home);
      const found = await app.invokeCommand('plugin:updater|check');
      const rid = (found as { value: { rid: number } }).value.rid;
      server.streams.set(PACKAGE_PATH, 'flood');
      const sentBefore = server.streamed;
      expect(await app.invokeCommand('plugin:updater|download', { rid })).toEqual({
        ok: false,
        error: 'cannot download the update package: it is larger than 512 MiB',
      });
      expect(server.streamed - sentBefore).toBeLessThan(PACKAGE_CAP + SLACK);
      expect(updateFiles(home)).toEqual([]);

      const growth = residentBytes(pid, 'VmHWM') - baseline;
      const peak = `${Math.round(baseline / MIB)} MiB before, ${Math.round(growth / MIB)} MiB more at the peak`;
      test.info().annotations.push({ type: 'peak resident memory', description: peak });
      console.log(`peak resident memory: ${peak}`);
      // The package goes to a file: memory holds buffers only, whatever the rate. The bound leaves
      // room for the sanitizer's quarantine of freed buffers in the test build.
      expect(growth).toBeLessThan(PACKAGE_CAP);
    } finally {
      await app.close();
      home.remove();
    }
  });

  test('a server that drips its answer is given up at the deadline and a later check works', async () => {
    const home = new HostHome();
    const app = await launch(home, { OSTREL_TEST_UPDATE_DEADLINE_MS: '5000' });
    try {
      server.streams.set(MANIFEST_PATH, 'drip');
      expect(await app.invokeCommand('plugin:updater|check')).toEqual({
        ok: false,
        error: 'cannot read the update manifest: it did not finish within 5 s',
      });
      server.streams.clear();

      stageRelease(home);
      const found = await app.invokeCommand('plugin:updater|check');
      const rid = (found as { value: { rid: number } }).value.rid;
      server.streams.set(PACKAGE_PATH, 'drip');
      expect(await app.invokeCommand('plugin:updater|download', { rid })).toEqual({
        ok: false,
        error: 'cannot download the update package: it did not finish within 5 s',
      });
      server.streams.clear();
      expect(await app.invokeCommand('plugin:updater|download', { rid })).toEqual({ ok: true, value: null });
    } finally {
      await app.close();
      home.remove();
    }
  });

  test('without a configured server the check fails and says so', async () => {
    const home = new HostHome();
    const app = await HostApp.launch({ home });
    try {
      const check = await app.invokeCommand('plugin:updater|check');
      expect(check.ok).toBe(false);
      expect(String((check as { error: unknown }).error)).toContain('not configured');
    } finally {
      await app.close();
      home.remove();
    }
  });
});
