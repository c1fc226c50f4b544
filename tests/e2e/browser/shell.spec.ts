// The page alone in a plain browser: it runs on the browser fallbacks.
import { expect, test } from '../fixtures/browser';

test.describe('page shell in a plain browser', () => {
  test.beforeEach(async ({ page, pageUrl }) => {
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(pageUrl);
    await expect(page.locator('#loginForm')).toBeVisible();
    expect(errors).toEqual([]);
  });

  test('starts in English on the sign-in form', async ({ page }) => {
    await expect(page.locator('html')).toHaveAttribute('lang', 'en');
    await expect(page.locator('.login-brand')).toHaveText('OSTREL');
    await expect(page.locator('.login-title')).toHaveText('Sign in');
    await expect(page.locator('#loginBtn')).toHaveText('Sign in');
    await expect(page.locator('#loginLanguage')).toHaveValue('en');
    await expect(page.locator('#controls')).toBeHidden();
  });

  test('a language switch re-renders the texts already on screen and keeps what was typed', async ({ page }) => {
    await page.locator('#emailInput').fill('someone@example.com');
    await page.locator('#loginLanguage').selectOption('ja');

    await expect(page.locator('html')).toHaveAttribute('lang', 'ja');
    await expect(page.locator('.login-title')).toHaveText('ログイン');
    await expect(page.locator('#googleLoginBtn')).toHaveText('Google でログイン');
    await expect(page.locator('#loginForm .language-select span')).toHaveText('言語');
    await expect(page.locator('#emailInput')).toHaveValue('someone@example.com');

    await page.locator('#loginLanguage').selectOption('en');
    await expect(page.locator('.login-title')).toHaveText('Sign in');
  });

  test('lets the browser refuse a sign-in without an e-mail address', async ({ page }) => {
    await page.locator('#passwordInput').fill('secret');
    await page.locator('#passwordInput').press('Enter');
    expect(await page.locator('#emailInput').evaluate((input: HTMLInputElement) => input.validity.valueMissing)).toBe(true);
    // The form's own submit would have emptied the password.
    await expect(page.locator('#passwordInput')).toHaveValue('secret');
    await expect(page.locator('#loginError')).toBeEmpty();
  });

  test('has no window chrome, no overlay switch, no support block and no notices entry', async ({ page }) => {
    await expect(page.locator('#windowChrome')).toHaveCount(0);
    await expect(page.locator('.window-resize')).toHaveCount(0);
    await expect(page.locator('#settingsOverlay')).toHaveCount(0);
    await expect(page.locator('.login-support')).toHaveCount(0);
    await expect(page.locator('#openThirdPartyNotices')).toHaveCount(0);
    await expect(page.locator('html')).not.toHaveClass(/overlay/);
  });

  test('shows the version "Ostrel dev"', async ({ page }) => {
    await expect(page.locator('.login-version')).toHaveText('Ostrel dev');
  });

  test('opens links in a new tab without access to the page', async ({ page, context }) => {
    await context.route('https://site.ostrel.test/**', (route) =>
      route.fulfill({ status: 200, contentType: 'text/html', body: '<title>site</title>' }),
    );
    const popup = context.waitForEvent('page');
    await page.locator('#signupLink').click();
    const tab = await popup;
    await tab.waitForLoadState();
    expect(tab.url()).toBe('https://site.ostrel.test/signup?from=app');
    expect(await tab.evaluate(() => window.opener)).toBeNull();
    await expect(page.locator('#loginForm')).toBeVisible();
  });
});
