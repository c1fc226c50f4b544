// Sign-in on the real application against the user-pool stand-in; the refresh token lives in the
// test session's keyring. The application must be built with the stand-in's deployment values
// (TEST_BUILD_VALUES in tests/standins/user-pool).
import { execFileSync, spawnSync } from 'node:child_process';

import { expect, test, type Page } from '@playwright/test';

import { HostApp, HostHome, shown, textOf } from '../fixtures/host';
import {
  TEST_USER,
  TEST_USER_POOL_PORT,
  startUserPoolStandin,
  type UserPoolStandin,
} from '../../standins/user-pool/user-pool-standin';

const VAULT = ['service', 'us.tamsor.desktop', 'user', 'refresh_token'];

/** The stored refresh token as `secret-tool` sees it, or null. */
function storedToken(): string | null {
  try {
    return execFileSync('secret-tool', ['lookup', ...VAULT], { encoding: 'utf8' });
  } catch {
    return null;
  }
}

/** The application on the folders of `home`, once its page has built the sign-in form. */
async function launch(home: HostHome): Promise<HostApp> {
  const app = await HostApp.launch({ home });
  await app.page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  return app;
}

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
let home: HostHome;

// Each test starts the application up to three times.
test.describe.configure({ timeout: 180_000 });
// The tests empty the keyring entry: only ever the private one of scripts/with-test-env.
test.skip(process.env['OSTREL_IN_DBUS'] !== '1', 'needs the private keyring of scripts/with-test-env');

test.beforeAll(async () => {
  pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
});
test.afterAll(async () => {
  await pool?.close();
});
test.beforeEach(() => {
  home = new HostHome();
  // Exits non-zero when there is nothing to clear.
  spawnSync('secret-tool', ['clear', ...VAULT]);
  pool.setFailure(null);
  pool.calls.length = 0;
});
test.afterEach(() => {
  home.remove();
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

  // Nothing left to restore: the page starts (its version line is shown) and asks the pool nothing.
  const callsBefore = pool.calls.length;
  app = await launch(home);
  await expect.poll(() => textOf(app.page, '.login-version')).toMatch(/^Ostrel \d/);
  await expectScreen(app.page, 'login');
  expect(pool.calls.slice(callsBefore)).toEqual([]);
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
