// What the page may not do leaves the page as it was and writes one log line, its address
// redacted: paths the application does not serve, addresses the page itself cancels, new windows
// and addresses outside the opener's scope.
import type { Page } from '@playwright/test';

import { expect, OWN_ORIGIN, test, type HostApp } from '../fixtures/host';

test.describe.configure({ timeout: 180_000 });

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
/** One warning line of the log under `target` whose message is `text`. */
const warning = (target: string, text: string) => new RegExp(`^\\[[^\\]]+\\]\\[[^\\]]+\\]\\[WARN\\]\\[${target}\\] ${escaped(text)}$`);

/** Marks the document; the mark survives only while the same document stays. */
const mark = (page: Page) => page.evaluate(() => ((window as unknown as { __stay: number }).__stay = 1));
const marked = (page: Page) => page.evaluate(() => (window as unknown as { __stay?: number }).__stay === 1);

/** How many lines of the log match, once at least one does. */
async function linesOf(host: HostApp, line: RegExp): Promise<number> {
  const count = () =>
    host.home
      .readLog()
      .split('\n')
      .filter((l) => line.test(l)).length;
  await expect.poll(count).toBeGreaterThan(0);
  return count();
}

test('paths the application does not serve are refused; a reload of a pushed path loads the page again', async ({ host }) => {
  const { page } = host;
  await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  await mark(page);
  await page.evaluate(() => {
    const link = document.createElement('a');
    link.href = '/nope';
    document.body.append(link);
    link.click();
    link.remove();
  });
  await page.evaluate(() => window.location.assign('/x/nope.html'));
  expect(await linesOf(host, warning('app_lib', `page navigation to ${OWN_ORIGIN}/nope refused`))).toBe(1);
  expect(await linesOf(host, warning('app_lib', `page navigation to ${OWN_ORIGIN}/x/nope.html refused`))).toBe(1);
  expect(page.url()).toBe(`${OWN_ORIGIN}/index.html`);
  expect(await marked(page)).toBe(true);
  // The bridge still answers.
  expect((await host.invokeCommand('preferences_get_overlay')).ok).toBe(true);

  await page.evaluate(() => history.pushState(null, '', '/pushed/path?code=s3cret'));
  await page.evaluate(() => setTimeout(() => window.location.reload(), 0));
  const reload = `page reload of ${OWN_ORIGIN}/pushed/path?code=[redacted] refused; loading ${OWN_ORIGIN}/index.html`;
  expect(await linesOf(host, warning('app_lib', reload))).toBe(1);
  await expect.poll(() => page.url()).toBe(`${OWN_ORIGIN}/index.html`);
  await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  expect(await marked(page)).toBe(false);
});

test('each refused navigation, new window and opener call writes one log line with its address redacted', async ({ host }) => {
  const { page } = host;
  await page.waitForFunction(() => document.querySelector('#loginForm') !== null);
  await mark(page);
  const inPage = ['about:blank', 'file:///etc/hostname', 'web+custom:thing', 'ostrel://other/?code=s3cret'];
  for (const address of [...inPage, 'data:text/html,x', 'javascript:void(0)']) {
    await page.evaluate((a) => window.location.assign(a), address);
  }
  // Cancelled inside the page, whose console capture redacts the address.
  for (const address of ['about:blank', 'file:///etc/hostname', 'web+custom:thing', 'ostrel://other/?code=[redacted]']) {
    expect(await linesOf(host, warning('webview', `page navigation to ${address} refused`)), address).toBe(1);
  }
  // Refused by the engine itself, and by the content security policy.
  expect(await linesOf(host, warning('app_lib', 'page navigation to data:text/html,x refused'))).toBe(1);
  expect(await linesOf(host, warning('webview', 'content security policy refused inline (script-src-elem)'))).toBe(1);

  // A connected Playwright client holds new windows for its debugger, which stalls window.open.
  await host.whileDisconnected(async () => {
    for (const address of ['https://evil.example/?token=t0k', 'about:blank', '/x/y']) {
      await host.evaluateBare(`void window.open(${JSON.stringify(address)})`);
    }
  });
  for (const address of ['https://evil.example/?token=[redacted]', 'about:blank', `${OWN_ORIGIN}/x/y`]) {
    expect(await linesOf(host, warning('app_lib', `page window for ${address} refused`)), address).toBe(1);
  }

  expect((await host.invokeCommand('plugin:opener|open_url', { url: 'https://evil.example/?code=abc' })).ok).toBe(false);
  const notOpened =
    'page address https://evil.example/?code=[redacted] not opened: plugin:opener|open_url not allowed: the address is outside the permitted scope';
  expect(await linesOf(host, warning('app_lib', notOpened))).toBe(1);

  // Connected again: a new page object for the same document.
  expect(host.page.url()).toBe(`${OWN_ORIGIN}/index.html`);
  expect(await marked(host.page)).toBe(true);
  expect(host.home.readLog()).not.toMatch(/s3cret|t0k|code=abc/);
});
