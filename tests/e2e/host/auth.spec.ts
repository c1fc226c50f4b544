// Sign-in on the real application against the user-pool stand-in; the refresh token lives in the
// test session's keyring. The application must be built with the stand-in's deployment values
// (TEST_BUILD_VALUES in tests/standins/user-pool).
import { execFileSync, spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium, expect, test, type Browser, type Page } from '@playwright/test';

import {
  TEST_USER,
  TEST_USER_POOL_PORT,
  startUserPoolStandin,
  type UserPoolStandin,
} from '../../standins/user-pool/user-pool-standin';

const APP = process.env['OSTREL_APP'] ?? join(__dirname, '..', '..', '..', 'build', 'test', 'src', 'app', 'ostrel');
const VAULT = ['service', 'us.tamsor.desktop', 'user', 'refresh_token'];

/** The stored refresh token as `secret-tool` sees it, or null. */
function storedToken(): string | null {
  try {
    return execFileSync('secret-tool', ['lookup', ...VAULT], { encoding: 'utf8' });
  } catch {
    return null;
  }
}

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise((resolve) => server.close(resolve));
  return port;
}

interface RunningApp {
  page: Page;
  close(): Promise<void>;
}

/** Starts the application with its folders under `home` and connects over the DevTools protocol. */
async function launch(home: string): Promise<RunningApp> {
  const port = await freePort();
  const runtime = mkdtempSync(join(tmpdir(), 'ostrel-run-'));
  const child: ChildProcess = spawn(APP, [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_RUNTIME_DIR: runtime,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: '--ignore-gpu-blocklist',
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
  let browser: Browser | null = null;
  for (let i = 0; i < 300 && browser === null; i++) {
    if (child.exitCode !== null) throw new Error(`the application ended with ${child.exitCode}: ${stderr}`);
    try {
      browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true } as never);
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  if (browser === null) throw new Error(`no DevTools endpoint: ${stderr}`);
  let page: Page | undefined;
  for (let i = 0; i < 300 && page === undefined; i++) {
    page = browser.contexts().flatMap((c) => c.pages()).find((p) => !p.url().startsWith('about:') && p.url() !== '');
    if (page === undefined) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  if (page === undefined) throw new Error('the application shows no page');
  await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  return {
    page,
    async close() {
      await browser?.close().catch(() => undefined);
      const exited = new Promise((resolve) => child.once('exit', resolve));
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
      rmSync(runtime, { recursive: true, force: true });
    },
  };
}

// Chromium 102 lacks what Playwright's own visibility and text checks call, so the page is asked
// directly.
const shown = (page: Page, selector: string) =>
  page.evaluate((sel) => {
    const el = document.querySelector<HTMLElement>(sel);
    return el !== null && !el.hidden && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  }, selector);
const textOf = (page: Page, selector: string) =>
  page.evaluate((sel) => document.querySelector(sel)?.textContent ?? null, selector);
const valueOf = (page: Page, selector: string) =>
  page.evaluate((sel) => document.querySelector<HTMLInputElement>(sel)?.value ?? null, selector);

async function expectScreen(page: Page, screen: 'login' | 'conversation'): Promise<void> {
  await expect.poll(() => shown(page, screen === 'login' ? '#loginForm' : '#controls')).toBe(true);
  expect(await shown(page, screen === 'login' ? '#controls' : '#loginForm')).toBe(false);
}

async function signIn(page: Page, email: string, password: string): Promise<void> {
  await page.locator('#emailInput').fill(email, { force: true });
  await page.locator('#passwordInput').fill(password, { force: true });
  await page.locator('#loginBtn').click({ force: true });
}

let pool: UserPoolStandin;
let home: string;

test.beforeAll(async () => {
  pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
});
test.afterAll(async () => {
  await pool?.close();
});
test.beforeEach(() => {
  home = mkdtempSync(join(tmpdir(), 'ostrel-home-'));
  // Exits non-zero when there is nothing to clear.
  spawnSync('secret-tool', ['clear', ...VAULT]);
  pool.setFailure(null);
  pool.calls.length = 0;
});
test.afterEach(() => {
  rmSync(home, { recursive: true, force: true });
});

test('signs in, keeps the refresh token in the keyring, restores after a restart, signs out with revocation', async () => {
  let app = await launch(home);
  await expectScreen(app.page, 'login');
  await signIn(app.page, `  ${TEST_USER.email.toUpperCase()} `, TEST_USER.password);
  await expectScreen(app.page, 'conversation');
  expect(pool.calls[0]?.body['AuthParameters']).toEqual({ USERNAME: TEST_USER.email, PASSWORD: TEST_USER.password });
  await expect.poll(storedToken).not.toBeNull();
  const token = storedToken()!;
  expect(token.length).toBeGreaterThan(20);
  await app.close();

  app = await launch(home);
  await expectScreen(app.page, 'conversation');
  expect(pool.calls.some((c) => c.body['AuthFlow'] === 'REFRESH_TOKEN_AUTH' && (c.body['AuthParameters'] as Record<string, unknown>)['REFRESH_TOKEN'] === token)).toBe(true);

  await app.page.locator('#signOutBtn').click({ force: true });
  await expectScreen(app.page, 'login');
  await expect.poll(storedToken).toBeNull();
  await expect.poll(() => pool.revoked).toContain(token);
  await app.close();

  // Nothing left to restore.
  app = await launch(home);
  await app.page.waitForTimeout(1000);
  await expectScreen(app.page, 'login');
  await app.close();
});

test('a wrong password shows its text and keeps the e-mail address', async () => {
  const app = await launch(home);
  await signIn(app.page, TEST_USER.email, 'not-the-password');
  await expect.poll(() => textOf(app.page, '#loginError')).toBe('Incorrect email or password.');
  expect(await valueOf(app.page, '#emailInput')).toBe(TEST_USER.email);
  expect(await valueOf(app.page, '#passwordInput')).toBe('');
  await expectScreen(app.page, 'login');
  expect(storedToken()).toBeNull();
  await app.close();
});

test('an unreachable pool shows the offline text on restore and signs in again when back online', async () => {
  let app = await launch(home);
  await signIn(app.page, TEST_USER.email, TEST_USER.password);
  await expectScreen(app.page, 'conversation');
  await expect.poll(storedToken).not.toBeNull();
  const token = storedToken();
  await app.close();

  pool.setFailure('noAnswer');
  app = await launch(home);
  await expect
    .poll(() => textOf(app.page, '#loginError'))
    .toBe('Cannot reach the server. You will be signed in again automatically when the connection is back.');
  await expectScreen(app.page, 'login');
  expect(storedToken()).toBe(token);

  pool.setFailure(null);
  await app.page.evaluate(() => window.dispatchEvent(new Event('online')));
  await expectScreen(app.page, 'conversation');
  expect(await textOf(app.page, '#loginError')).toBe('');
  await app.close();
});
