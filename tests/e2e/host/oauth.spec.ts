// Google sign-in on the real application: the authorize page goes to the opener (recorded, played
// by the hosted-domain stand-in as the browser would), the redirect comes back as a second start
// of the application, and the page exchanges the code at the stand-in's token endpoint. The tokens
// are the user-pool stand-in's own, so the next start restores the session from the keyring.
// The application must be built with the stand-ins' deployment values (tests/standins/test-build.env).
import { execFileSync, spawnSync } from 'node:child_process';

import { expect, test, type Page } from '@playwright/test';

import { HostApp, HostHome, runToExit, shown, textOf, waitFor } from '../fixtures/host';
import { startHostedOAuthStandin, type HostedOAuthStandin, type OAuthTokens } from '../../standins/hosted-oauth/hosted-oauth-standin';
import {
  TEST_BUILD_VALUES,
  TEST_CLIENT_ID,
  TEST_USER,
  TEST_USER_POOL_PORT,
  startUserPoolStandin,
  type UserPoolStandin,
} from '../../standins/user-pool/user-pool-standin';

const VAULT = ['service', 'us.tamsor.desktop', 'user', 'refresh_token'];
const AUTHORIZE = `https://${TEST_BUILD_VALUES.VITE_COGNITO_DOMAIN}/oauth2/authorize?`;

function storedToken(): string | null {
  try {
    return execFileSync('secret-tool', ['lookup', ...VAULT], { encoding: 'utf8' });
  } catch {
    return null;
  }
}

const disabled = (page: Page, selector: string) =>
  page.evaluate((sel) => document.querySelector<HTMLButtonElement>(sel)?.disabled ?? null, selector);

let pool: UserPoolStandin;
let hosted: HostedOAuthStandin;
let home: HostHome;
/** Refresh tokens the user pool handed out for "Google" sign-ins. */
const issued: string[] = [];

/** The user pool's own tokens for the test user, in the token endpoint's form. */
async function poolTokens(): Promise<OAuthTokens> {
  const response = await fetch(pool.url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.InitiateAuth' },
    body: JSON.stringify({
      AuthFlow: 'USER_PASSWORD_AUTH',
      ClientId: TEST_CLIENT_ID,
      AuthParameters: { USERNAME: TEST_USER.email, PASSWORD: TEST_USER.password },
    }),
  });
  const result = ((await response.json()) as {
    AuthenticationResult: { AccessToken: string; ExpiresIn: number; IdToken: string; RefreshToken: string };
  }).AuthenticationResult;
  issued.push(result.RefreshToken);
  return {
    access_token: result.AccessToken,
    expires_in: result.ExpiresIn,
    id_token: result.IdToken,
    refresh_token: result.RefreshToken,
  };
}

async function launch(): Promise<HostApp> {
  const app = await HostApp.launch({
    home,
    env: { QTWEBENGINE_CHROMIUM_FLAGS: hosted.chromiumFlags },
  });
  await app.page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  return app;
}

/** Presses the Google button and returns the address that went to the system browser. */
async function startGoogleSignIn(app: HostApp): Promise<string> {
  await app.page.locator('#googleLoginBtn').click({ force: true });
  try {
    return await waitFor('the authorize address at the opener', () => home.opened().find((line) => line.startsWith(AUTHORIZE)));
  } catch (error) {
    throw new Error(`${String(error)}; the form says ${JSON.stringify(await textOf(app.page, '#loginError'))}, busy ${String(await disabled(app.page, '#googleLoginBtn'))}`);
  }
}

/** The browser's redirect, started as the system would start the application with it. */
async function handBack(link: string): Promise<void> {
  const second = await runToExit(home, [link]);
  expect(second.code, second.stderr).toBe(0);
}

test.describe.configure({ timeout: 180_000 });
test.skip(process.env['OSTREL_IN_DBUS'] !== '1', 'needs the private keyring of scripts/with-test-env');

test.beforeAll(async () => {
  pool = await startUserPoolStandin({ port: TEST_USER_POOL_PORT });
  hosted = await startHostedOAuthStandin({ domain: TEST_BUILD_VALUES.VITE_COGNITO_DOMAIN, clientId: TEST_CLIENT_ID, issueTokens: poolTokens });
});
test.afterAll(async () => {
  await hosted?.close();
  await pool?.close();
});
test.beforeEach(() => {
  home = new HostHome();
  spawnSync('secret-tool', ['clear', ...VAULT]);
  hosted.tokenRequests.length = 0;
});
test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus) {
    await testInfo.attach('ostrel.log', { body: home.readLog() });
    await testInfo.attach('opened', { body: home.opened().join('\n') });
  }
  home.remove();
});

test('the redirect handed over by a second start signs in; a forged callback is ignored', async () => {
  let app = await launch();
  try {
    const address = await startGoogleSignIn(app);
    const state = new URL(address).searchParams.get('state');
    expect(await disabled(app.page, '#googleLoginBtn')).toBe(true);

    // A callback of no attempt of ours changes nothing: no exchange, still waiting.
    await handBack('us.tamsor.desktop:/auth/callback?code=forged&state=not-ours');
    const redirect = await hosted.authorize(address);
    expect(new URL(redirect).searchParams.get('state')).toBe(state);
    expect(hosted.tokenRequests).toEqual([]);
    expect(await disabled(app.page, '#googleLoginBtn')).toBe(true);

    await handBack(redirect);
    await expect.poll(() => shown(app.page, '#controls')).toBe(true);
    expect(hosted.tokenRequests.map((r) => [r.status, r.pairs.map(([k]) => k)])).toEqual([
      [200, ['grant_type', 'client_id', 'code', 'redirect_uri', 'code_verifier']],
    ]);
    expect(hosted.tokenRequests[0]!.contentType).toBe('application/x-www-form-urlencoded');
    await expect.poll(storedToken).toBe(issued.at(-1));
    // Neither the code nor the tokens reach the log.
    const code = new URL(redirect).searchParams.get('code')!;
    await app.invokeCommand('log_write', { level: 'info', message: 'flush' });
    expect(home.readLog()).not.toContain(code);
    expect(home.readLog()).not.toContain(issued.at(-1)!);
  } finally {
    await app.close();
  }

  // The next start signs in again from the keyring, without the browser.
  app = await launch();
  try {
    await expect.poll(() => shown(app.page, '#controls')).toBe(true);
    expect(home.opened().filter((line) => line.startsWith(AUTHORIZE))).toHaveLength(1);
  } finally {
    await app.close();
  }
});

test('a refusal at Google shows its text and leaves the form usable', async () => {
  const app = await launch();
  try {
    const address = await startGoogleSignIn(app);
    await handBack(await hosted.authorize(address, { deny: true }));
    await expect.poll(() => textOf(app.page, '#loginError')).toBe('Google did not allow the sign-in.');
    expect(await shown(app.page, '#loginForm')).toBe(true);
    expect(await disabled(app.page, '#googleLoginBtn')).toBe(false);
    expect(hosted.tokenRequests).toEqual([]);
    expect(storedToken()).toBeNull();
  } finally {
    await app.close();
  }
});
