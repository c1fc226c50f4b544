// Start-up of the real application: embedded page, bridge, log, single instance, failing
// configuration, window settings, and the page staying on its own origin.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { expect, HostApp, HostHome, OWN_ORIGIN, runToExit, test, waitFor } from '../fixtures/host';

const START_LINE = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[app_lib\] Ostrel 0\.1\.1 を起動しました$/;

test.describe.configure({ timeout: 180_000 });

test.describe('start-up', () => {
  test('serves the page from the embedded assets as a secure origin', async ({ host }) => {
    const { page } = host;
    expect(page.url()).toBe(`${OWN_ORIGIN}/index.html`);
    const facts = await page.evaluate(async () => {
      const load = (path: string) =>
        new Promise<{ status: number; type: string | null } | 'error'>((resolve) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', path);
          xhr.onload = () => resolve({ status: xhr.status, type: xhr.getResponseHeader('content-type') });
          xhr.onerror = () => resolve('error');
          xhr.send();
        });
      const script = document.querySelector<HTMLScriptElement>('script[src]');
      const style = document.querySelector<HTMLLinkElement>('link[rel="stylesheet"]');
      return {
        secure: window.isSecureContext,
        marker: (window as unknown as { __OSTREL_HOST__?: { label: string } }).__OSTREL_HOST__ ?? null,
        resources: performance.getEntriesByType('resource').map((entry) => entry.name),
        root: await load('/'),
        script: script ? await load(script.src) : null,
        style: style ? await load(style.href) : null,
        missing: await load('/no-such-file.js'),
      };
    });
    expect(facts.secure).toBe(true);
    expect(facts.marker).toEqual({ label: 'main' });
    for (const url of facts.resources) expect(url.startsWith(`${OWN_ORIGIN}/`)).toBe(true);
    expect(facts.root).toEqual({ status: 200, type: 'text/html' });
    if (facts.script) expect(facts.script).toEqual({ status: 200, type: 'text/javascript' });
    if (facts.style) expect(facts.style).toEqual({ status: 200, type: 'text/css' });
    expect(facts.missing).toBe('error');
  });

  test('the first log line is the start line, and page console output reaches the log only redacted', async ({ host }) => {
    // The page sends its own redacted line; the host's console hook writes nothing of its own.
    await host.page.evaluate(() => console.error('console text for must-not-log@example.com'));
    const log = await waitFor('the page line', () => (host.home.readLog().includes('[webview]') ? host.home.readLog() : undefined));
    const lines = log.split('\n');
    expect(lines[0]).toMatch(START_LINE);
    expect(log).not.toContain('must-not-log@example.com');
    expect(lines.filter((line) => line.includes('console text for'))).toEqual([
      expect.stringMatching(/\[ERROR\]\[webview\] console text for \[email\]$/),
    ]);
  });

  test("Qt's own messages reach the same log with their category as the target", async ({ host }) => {
    // Enabling the DevTools endpoint makes Qt warn once, in its default category.
    const log = await waitFor('the warning', () => (host.home.readLog().includes('Remote debugging') ? host.home.readLog() : undefined));
    expect(log).toMatch(/\n\[[^\]]+\]\[[^\]]+\]\[WARN\]\[default\] Remote debugging server started/);
  });

  test('preference commands round-trip through invokeCommand and the file is byte-exact', async ({ host }) => {
    const calls: Array<[string, Record<string, unknown>, unknown]> = [
      ['preferences_set_language', { language: 'ja' }, null],
      ['preferences_set_overlay', { overlay: true }, null],
      ['preferences_set_controls_collapsed', { collapsed: false }, null],
      ['preferences_set_mic_notice', { version: '2', acceptedAt: '2026-01-02T03:04:05.678+09:00' }, null],
      ['preferences_get_language', {}, 'ja'],
      ['preferences_get_overlay', {}, true],
      ['preferences_get_controls_collapsed', {}, false],
      ['preferences_get_mic_notice', {}, { version: '2', acceptedAt: '2026-01-02T03:04:05.678+09:00' }],
    ];
    for (const [name, args, value] of calls) {
      expect(await host.invokeCommand(name, args), name).toEqual({ ok: true, value });
    }
    const file = readFileSync(join(host.home.configDir, 'preferences.json'), 'utf8');
    expect(file).toBe(
      '{\n' +
        '  "language": "ja",\n' +
        '  "overlay": true,\n' +
        '  "controlsCollapsed": false,\n' +
        '  "micNoticeAccepted": null,\n' +
        '  "micNotice": {\n' +
        '    "version": "2",\n' +
        '    "acceptedAt": "2026-01-02T03:04:05.678+09:00"\n' +
        '  }\n' +
        '}',
    );
  });

  test('names nobody handles and unreadable arguments are rejected by the host', async ({ host }) => {
    expect(await host.invokeCommand('preferences_get_Language')).toEqual({
      ok: false,
      error: 'command preferences_get_Language not found',
    });
    expect(await host.invokeCommand('plugin:nothing|here')).toMatchObject({ ok: false });
    const missing = await host.invokeCommand('preferences_set_overlay', { overlay: 1 });
    expect(missing.ok).toBe(false);
    expect(String((missing as { error: unknown }).error)).toContain('overlay');
    expect(await host.invokeCommand('preferences_get_overlay')).toEqual({ ok: true, value: null });
  });

  test('a second start hands its arguments over, exits 0 and opens no window', async ({ host }) => {
    // Other applications' windows may share the display: compare against what was there before.
    const visibleWindows = () =>
      execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Ostrel$'], { encoding: 'utf8' }).trim().split('\n').sort();
    const windowsBefore = visibleWindows();
    await host.collectEvents('deep-link://new-url');
    const link = 'us.tamsor.desktop:/auth/callback?code=abc&state=xyz';
    const cases: Array<{ args: string[]; events: unknown[] }> = [
      // The scheme is handed on in lower case.
      { args: ['US.Tamsor.DESKTOP:/auth/callback?code=Up'], events: [['us.tamsor.desktop:/auth/callback?code=Up']] },
      { args: [link], events: [[link]] },
      { args: [], events: [] },
      { args: [link, 'extra'], events: [] },
      { args: ['https://example.com/'], events: [] },
    ];
    for (const { args, events } of cases) {
      await host.events('deep-link://new-url', true);
      const second = await runToExit(host.home, args);
      expect(second.code, `second start with ${JSON.stringify(args)}\n${second.stderr}`).toBe(0);
      // The hand-over is acknowledged only after the running instance emitted its events.
      await expect.poll(() => host.events('deep-link://new-url')).toEqual(events);
    }
    // Arguments beyond the hand-over limit (1 MiB) are not sent at all; the start fails and says why.
    const large = await runToExit(host.home, Array.from({ length: 10 }, () => 'a'.repeat(120_000)));
    expect(large.code).toBe(101);
    expect(large.stderr).toContain('cannot hand over to the running instance: the arguments are too large (');
    expect(await host.invokeCommand('plugin:deep-link|get_current')).toEqual({ ok: true, value: [link] });
    expect(visibleWindows()).toEqual(windowsBefore);
    const startLines = host.home.readLog().split('\n').filter((line) => START_LINE.test(line));
    expect(startLines).toHaveLength(1);
  });

  test('the window is frameless, titled "Ostrel", 800 x 600, and no smaller than 400 x 360', async ({ host }) => {
    expect(host.xprop('_NET_FRAME_EXTENTS')).toBe('_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0');
    expect(host.xprop('_NET_WM_NAME')).toBe('_NET_WM_NAME(UTF8_STRING) = "Ostrel"');
    expect(host.windowSize()).toEqual({ width: 800, height: 600 });
    execFileSync('xdotool', ['windowsize', host.windowId(), '100', '100']);
    await expect.poll(() => host.windowSize()).toEqual({ width: 400, height: 360 });
    expect(await host.page.evaluate(() => [window.innerWidth, window.innerHeight])).toEqual([400, 360]);
  });

  test('on a screen too small for 800 x 600 (QT_SCALE_FACTOR=2 on 1920 x 1080) the window lies inside it', async () => {
    const host = await HostApp.launch({ env: { QT_SCALE_FACTOR: '2' } });
    try {
      const geometry = (...window: string[]) => {
        const info = execFileSync('xwininfo', window, { encoding: 'utf8' });
        const field = (name: string) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)?.[1]);
        return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
      };
      const screen = geometry('-root');
      const window = geometry('-id', host.windowId());
      expect(screen).toMatchObject({ width: 1920, height: 1080 });
      // The width fits as configured (800 logical pixels); the height is cut to the screen.
      expect(window.width).toBe(1600);
      expect(window.x).toBeGreaterThanOrEqual(0);
      expect(window.y).toBeGreaterThanOrEqual(0);
      expect(window.x + window.width).toBeLessThanOrEqual(screen.width);
      expect(window.y + window.height).toBeLessThanOrEqual(screen.height);
    } finally {
      await host.close();
      host.home.remove();
    }
  });

  test('zoom keys and Ctrl+wheel do not zoom the page', async ({ host }) => {
    const id = host.windowId();
    execFileSync('xdotool', ['windowactivate', '--sync', id]);
    execFileSync('xdotool', ['mousemove', '--window', id, '200', '200']);
    await host.page.evaluate(() => {
      const keys: string[] = ((window as unknown as { seenKeys: string[] }).seenKeys = []);
      window.addEventListener('keydown', (event) => keys.push(event.key), true);
    });
    // Shift comes last: once the page has it, the engine has handled every key and wheel step before it.
    execFileSync('xdotool', ['keydown', 'ctrl', 'click', '--repeat', '3', '4', 'key', 'plus', 'key', 'equal', 'keyup', 'ctrl', 'key', 'shift']);
    await expect.poll(() => host.page.evaluate(() => (window as unknown as { seenKeys: string[] }).seenKeys.at(-1))).toBe('Shift');
    expect(await host.page.evaluate(() => window.devicePixelRatio)).toBe(1);
  });

  test('the page never leaves its origin; only addresses within the opener scope go to the opener', async ({ host }) => {
    const { page } = host;
    // Survives only while the document stays the same.
    await page.evaluate(() => ((window as unknown as { __stay: number }).__stay = 1));
    const allowed = 'https://auth.ostrel.test/oauth2/authorize?from=link';
    await page.evaluate((inScope) => {
      const click = (href: string, target?: string) => {
        const link = document.createElement('a');
        link.href = href;
        if (target !== undefined) link.target = target;
        document.body.append(link);
        link.click();
        link.remove();
      };
      for (const address of ['about:blank', 'https://evil.example/x', 'mailto:someone@example.com', 'tel:+123', 'file:///etc/passwd']) {
        click(address, '_blank');
        click(address);
      }
      click(inScope, '_blank');
    }, allowed);
    for (const address of ['about:blank', 'https://evil.example/assigned', 'mailto:someone@example.com']) {
      await page.evaluate((a) => window.location.assign(a), address);
    }
    await page.evaluate(() => {
      window.location.href = 'about:blank';
    });
    // The one address within the scope arrives; everything before it was refused.
    await expect.poll(() => host.home.opened()).toEqual([allowed]);
    await page.waitForTimeout(500);
    expect(host.home.opened()).toEqual([allowed]);
    expect(page.url()).toBe(`${OWN_ORIGIN}/index.html`);
    expect(await page.evaluate(() => (window as unknown as { __stay?: number }).__stay)).toBe(1);
    expect(host.browser.contexts().flatMap((c) => c.pages())).toHaveLength(1);
    await expect
      .poll(() => host.home.readLog())
      .toContain(
        '[WARN][app_lib] page address https://evil.example/assigned not opened: plugin:opener|open_url not allowed: the address is outside the permitted scope',
      );
  });
});

test.describe('panics after start-up', () => {
  test('a panic on a pool thread is logged once by the hook, written to stderr, and the program goes on', async () => {
    const host = await HostApp.launch({ env: { OSTREL_TEST_PANIC: 'pool' } });
    try {
      const log = await waitFor('the panic record', () => (host.home.readLog().includes('panic: ') ? host.home.readLog() : undefined));
      const records = log.split(/\n(?=\[)/).filter((record) => record.includes('panic: '));
      expect(records).toHaveLength(1);
      expect(records[0]).toMatch(/^\[[^\]]+\]\[[^\]]+\]\[ERROR\]\[app_lib::logs\] panic: panicked at pool task:\ntest panic on a pool thread/);
      await expect.poll(() => host.process.stderr).toContain('test panic on a pool thread');
      expect(await host.invokeCommand('preferences_get_language')).toEqual({ ok: true, value: null });
    } finally {
      await host.close();
      host.home.remove();
    }
  });

  test('a panic on the main thread is logged and ends the process with status 101', async () => {
    const home = new HostHome();
    try {
      const run = await runToExit(home, [], { OSTREL_TEST_PANIC: 'main' });
      expect(run.code).toBe(101);
      expect(home.readLog()).toContain('[ERROR][app_lib::logs] panic: panicked at setup:\ntest panic on the main thread');
      expect(run.stderr).toContain('test panic on the main thread');
    } finally {
      home.remove();
    }
  });
});

test.describe('failing starts', () => {
  test('a configuration that fails while it is built ends with status 101 before anything exists', async () => {
    const home = new HostHome();
    try {
      const run = await runToExit(home, [], { OSTREL_TEST_FAIL_CONFIG: '1' });
      expect(run.code).toBe(101);
      expect(run.stderr).toContain('the generated configuration panicked during its creation');
      expect(existsSync(home.logDir)).toBe(false);
    } finally {
      home.remove();
    }
  });

  test('a log folder that cannot be created fails the start as a whole', async () => {
    const home = new HostHome();
    try {
      // The data folder is a file, so the log folder beneath it cannot exist.
      writeFileSync(join(home.root, 'not-a-folder'), '');
      const run = await runToExit(home, [], { XDG_DATA_HOME: join(home.root, 'not-a-folder') });
      expect(run.code).toBe(101);
      expect(run.stderr).toContain('error while running setup');
    } finally {
      home.remove();
    }
  });
});
