// The per-user install: the installed program handles the sign-in link scheme, so a link opened
// with xdg-open reaches the running instance; the uninstall takes the registration away again.
import { execFileSync, spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { HostApp, HostHome, REPO, expect, test, waitFor } from '../fixtures/host';
import { TEST_BUILD, installForUser, installed, schemeHandler, uninstallForUser } from '../fixtures/install';

test.describe.configure({ timeout: 180_000 });

test('the installed program receives a sign-in link opened with xdg-open, once', async () => {
  const home = new HostHome();
  const files = installForUser(home);
  let app: HostApp | undefined;
  try {
    accessSync(files.executable, constants.X_OK);
    expect(existsSync(files.notices)).toBe(true);
    expect(existsSync(files.icon)).toBe(true);
    execFileSync('desktop-file-validate', [files.desktopEntry]);
    const entry = readFileSync(files.desktopEntry, 'utf8');
    expect(entry).toContain(`\nExec=${files.executable} %u\n`);
    expect(entry).toContain('\nMimeType=x-scheme-handler/us.tamsor.desktop;\n');
    expect(schemeHandler(home)).toBe('us.tamsor.desktop.desktop');

    app = await HostApp.launch({ home, executable: files.executable });
    // The desktop matches the window to its entry by the window's class.
    const windowClass = /, "([^"]+)"$/.exec(app.xprop('WM_CLASS'))?.[1];
    expect(entry).toContain(`\nStartupWMClass=${windowClass}\n`);

    await app.collectEvents('deep-link://new-url');
    const link = 'us.tamsor.desktop:/auth/callback?state=x&code=y';
    // Were the scheme not ours, xdg-open would fall back to a browser: make that fail instead.
    execFileSync('xdg-open', [link], { env: home.env({ BROWSER: 'false' }), stdio: 'pipe', timeout: 60_000 });
    await waitFor('the deep link', async () => ((await app!.events('deep-link://new-url')).length > 0 ? true : undefined));
    // Events and replies arrive in order: after this reply, a second delivery would have shown.
    await app.invokeCommand('plugin:deep-link|get_current');
    expect(await app.events('deep-link://new-url')).toEqual([[link]]);

    await app.close();
    app = undefined;
    uninstallForUser(home);
    expect(existsSync(files.executable)).toBe(false);
    expect(existsSync(files.desktopEntry)).toBe(false);
    expect(schemeHandler(home)).toBe('');
    // The user's own data stays.
    expect(existsSync(home.logFile)).toBe(true);
  } finally {
    await app?.close();
    home.remove();
  }
});

test('a build with test seams is not installed unless the caller names it a test build', () => {
  const home = new HostHome();
  try {
    const run = spawnSync(join(REPO, 'scripts', 'install-user'), [TEST_BUILD], { env: home.env(), encoding: 'utf8' });
    expect(run.status).not.toBe(0);
    expect(run.stderr).toContain('This build has test seams (OSTREL_TEST_HOOKS=ON) and is not installed');
    const files = installed(home);
    expect(existsSync(files.executable)).toBe(false);
    expect(existsSync(files.desktopEntry)).toBe(false);
  } finally {
    home.remove();
  }
});
