// The page's console reaches the host log redacted; diagnostics are saved to Downloads and shown
// selected in the file manager (or their folder opened);
// the notices file ships next to the executable.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { APP, expect, HostApp, HostHome, test, waitFor } from '../fixtures/host';
import { FakeFileManager } from '../fixtures/file-manager';
import { hostInvoke } from '../fixtures/host-invoke';

test.describe.configure({ timeout: 180_000 });

const TOKEN = 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl';

// Chromium 102 lacks what Playwright's own visibility checks call: click and read in the page.
async function click(host: HostApp, selector: string): Promise<void> {
  // The support block appears once the page has finished starting.
  await host.page.waitForFunction((s) => document.querySelector(s) !== null, selector);
  await host.page.evaluate((s) => {
    const element = document.querySelector<HTMLElement>(s);
    if (element === null) throw new Error(`no ${s}`);
    element.click();
  }, selector);
}
function text(host: HostApp, selector: string): Promise<string | undefined> {
  return host.page.evaluate((s) => document.querySelector(s)?.textContent ?? undefined, selector);
}

test.describe('logs', () => {
  test('a page console error lands in ostrel.log under webview, redacted', async ({ host }) => {
    await host.page.evaluate((token) => {
      console.error('[session] 失敗しました', { accessToken: 'secret-value', user: 'someone@example.com' }, `Bearer ${token}`);
    }, TOKEN);
    const line = await waitFor('the page line in ostrel.log', () =>
      host.home
        .readLog()
        .split('\n')
        .find((l) => l.includes('[webview] [session]')),
    );
    expect(line).toMatch(
      /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[ERROR\]\[webview\] \[session\] 失敗しました \{"accessToken":"\[redacted\]","user":"\[email\]"\} Bearer \[token\]$/,
    );
    const log = host.home.readLog();
    for (const secret of ['secret-value', 'someone@example.com', TOKEN]) expect(log).not.toContain(secret);
  });

  test('the support block saves a redacted diagnostics file in Downloads and shows it', async ({ host }) => {
    await host.page.evaluate(() => console.warn('reach me at someone@example.com'));
    await waitFor('the warning in the log', () => (host.home.readLog().includes('[WARN][webview]') ? true : undefined));

    await click(host, '.login-support summary');
    await click(host, '#loginExportDiagnostics');
    const saved = await waitFor('the saved text', () => text(host, '.login-support [role="status"]'));
    expect(saved).toContain('OSTREL-diagnostics');

    const downloads = join(host.home.home, 'Downloads');
    const files = readdirSync(downloads);
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/^OSTREL-diagnostics-\d{8}T\d{6}\.\d{9}Z\.txt$/);
    const bytes = readFileSync(join(downloads, files[0]!));
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const contents = bytes.subarray(3).toString('utf8');
    expect(contents).toMatch(/^OSTREL diagnostics\r\nVersion: 0\.1\.1\r\nOS: linux\r\nCreated: \S+\+00:00\r\n\r\n--- ostrel\.log ---\r\n/);
    expect(contents).toContain('[WARN][webview] reach me at [email]');
    expect(contents).not.toContain('someone@example.com');
    // Every line of the export ends in CR LF.
    expect(contents.replace(/\r\n/g, '')).not.toContain('\n');
    // No file manager on this bus can show the file selected: its folder opens, and the log says so.
    await waitFor('the reveal', () => (host.home.opened().includes(downloads) ? true : undefined));
    expect(host.home.readLog()).toMatch(/\[WARN\]\[app_lib::logs\] 診断情報は保存しましたが、ファイルの選択表示に失敗しました$/m);
  });

  test('diagnostics are saved with the log folder at its largest; other commands keep their argument limit', async () => {
    const home = new HostHome();
    // Five rotated files filled with ordinary lines to their 1,000,000-byte limit, and the current
    // one with room left for this start's lines; quotes and addresses make the text grow when it is
    // redacted and sent as JSON.
    mkdirSync(home.logDir, { recursive: true });
    const files = [1, 2, 3, 4, 5].map((n) => `ostrel_2026-01-0${n}_09-05-07.log`).concat('ostrel.log');
    let written = 0;
    for (const [n, name] of files.entries()) {
      const limit = name === 'ostrel.log' ? 950_000 : 1_000_000;
      const lines: string[] = [];
      let size = 0;
      for (let i = 0; ; i++) {
        const line =
          `[2026-01-0${n + 1}][09:05:07][INFO][webview] [fixture] 接続しました ` +
          `{"room":"r${i}","user":"someone@example.com"}\n`;
        if (size + Buffer.byteLength(line) > limit) break;
        lines.push(line);
        size += Buffer.byteLength(line);
      }
      written += lines.length;
      writeFileSync(join(home.logDir, name), lines.join(''));
    }
    const host = await HostApp.launch({ home });
    try {
      await click(host, '.login-support summary');
      await click(host, '#loginExportDiagnostics');
      const saved = await waitFor('the saved text', () => text(host, '.login-support [role="status"]'), 120_000);
      expect(saved).toContain('OSTREL-diagnostics');

      const downloads = join(home.home, 'Downloads');
      const [file] = readdirSync(downloads);
      const contents = readFileSync(join(downloads, file!)).subarray(3).toString('utf8');
      // Every line of the six files, whole.
      for (const name of files) expect(contents).toContain(`\r\n--- ${name} ---\r\n`);
      expect(contents.match(/\[fixture\] 接続しました \{"room":"r\d+","user":"\[email\]"\}\r\n/g)).toHaveLength(written);
      expect(contents).toContain('{"room":"r0","user":"[email]"}\r\n');
      expect(contents).not.toContain('someone@example.com');

      // The export's own limit still holds; every other command keeps the 1 MiB limit.
      expect(await hostInvoke(host.page, 'logs_export_diagnostics', { contents: 'a'.repeat(8_388_609) })).toEqual({
        ok: false,
        error: '診断情報が大きすぎます',
      });
      expect(await hostInvoke(host.page, 'log_write', { level: 'info', message: 'a'.repeat(1_048_576) })).toEqual({
        ok: false,
        error: 'invalid arguments of command log_write: longer than 1048576 bytes',
      });
      expect(readdirSync(downloads)).toHaveLength(1);
    } finally {
      await host.close();
      home.remove();
    }
  });

  test('a file manager on the session bus is asked to show the diagnostics file selected', async ({ host }) => {
    const fileManager = await FakeFileManager.start();
    try {
      expect(await hostInvoke(host.page, 'logs_export_diagnostics', { contents: 'x' })).toEqual({ ok: true, value: null });
      const downloads = join(host.home.home, 'Downloads');
      const [file] = readdirSync(downloads);
      const calls = await waitFor('ShowItems', () => (fileManager.calls().length > 0 ? fileManager.calls() : undefined));
      expect(calls).toEqual([{ uris: [pathToFileURL(join(downloads, file!)).href], startupId: '' }]);
      expect(host.home.opened()).toEqual([]);
      expect(host.home.readLog()).not.toContain('ファイルの選択表示に失敗しました');
    } finally {
      await fileManager.stop();
    }
  });

  test('notices open from the executable\u2019s folder; a build without a support address offers no mail', async ({ host }) => {
    const notices = join(dirname(APP), 'THIRD_PARTY_NOTICES.txt');
    expect(existsSync(notices)).toBe(true);
    expect(await hostInvoke(host.page, 'notices_open')).toEqual({ ok: true, value: null });
    await waitFor('the notices file opened', () => (host.home.opened().includes(notices) ? true : undefined));

    // This build has no support address: the support block offers saving only, and the host
    // refuses the mail as well.
    await click(host, '.login-support summary');
    const buttons = await host.page.evaluate(() => [...document.querySelectorAll('.login-support button')].map((b) => b.id));
    expect(buttons).toEqual(['loginExportDiagnostics']);
    expect(await text(host, '.login-support .support-address')).toBeUndefined();
    expect(await hostInvoke(host.page, 'logs_open_support_contact')).toEqual({
      ok: false,
      error: 'サポートの宛先が設定されていません',
    });
    expect(host.home.opened().filter((l) => l.startsWith('mailto:'))).toEqual([]);
  });

  test('an opener that fails makes the folder, notices, support mail and open-URL commands reject with their texts', async () => {
    const home = new HostHome();
    // xdg-open itself, found on PATH, records its argument and fails.
    const bin = join(home.root, 'bin');
    mkdirSync(bin);
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${home.openedFile}'\nexit 3\n`, { mode: 0o755 });
    const host = await HostApp.launch({
      home,
      env: { OSTREL_TEST_OPENER: '', PATH: `${bin}:${process.env['PATH'] ?? ''}`, OSTREL_TEST_SUPPORT_ADDRESS: 'help@ostrel.test' },
    });
    try {
      const notices = join(dirname(APP), 'THIRD_PARTY_NOTICES.txt');
      const signIn = 'https://auth.ostrel.test/oauth2/authorize?client_id=x';
      expect(await hostInvoke(host.page, 'logs_open_dir')).toEqual({
        ok: false,
        error: `cannot open ${home.logDir}: xdg-open exited with status 3`,
      });
      expect(await hostInvoke(host.page, 'notices_open')).toEqual({
        ok: false,
        error: `cannot open ${notices}: xdg-open exited with status 3`,
      });
      expect(await hostInvoke(host.page, 'logs_open_support_contact')).toEqual({ ok: false, error: 'メールアプリを開けませんでした' });
      expect(await hostInvoke(host.page, 'plugin:opener|open_url', { url: signIn })).toEqual({
        ok: false,
        error: `cannot open ${signIn}: xdg-open exited with status 3`,
      });
      // The page of this build has no support address and so no contact button: its failure text
      // is covered by the page's own tests.
      const mail = 'mailto:help@ostrel.test?subject=OSTREL%20support';
      expect(home.opened()).toEqual([home.logDir, notices, mail, signIn]);
    } finally {
      await host.close();
      home.remove();
    }
  });
});
