// What a user sees at the window's smallest and usual sizes, in both languages: the sign-in form
// with the window chrome, the update banner and the support block open, and the conversation
// screen. Screenshots go to the test's output folder; the geometry that shows a fault is asserted.
import type { Page, TestInfo } from '@playwright/test';

import { control, expect, signIn, test } from '../fixtures/conversation';

const SIZES = [
  { width: 400, height: 360 },
  { width: 800, height: 600 },
] as const;
const LANGUAGES = ['en', 'ja'] as const;

/** Inverted and plain buttons alike: one height per kind, wherever they stand. */
const SIGN_IN_BUTTON_HEIGHT = 38;
const BUTTON_HEIGHT = 34;

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Runs `action` on the page's view (the test page exposes it). */
async function onView(page: Page, action: string, ...args: unknown[]): Promise<void> {
  await page.waitForFunction(() => (window as unknown as { ostrelTest: { view: unknown } }).ostrelTest.view !== null);
  await page.evaluate(
    ([name, rest]) => {
      const view = (window as unknown as { ostrelTest: { view: Record<string, (...a: unknown[]) => void> } }).ostrelTest.view;
      view[name as string]!(...(rest as unknown[]));
    },
    [action, args] as const,
  );
}

/** The states only the host brings: the window chrome, an update on offer and the support actions. */
async function showHostParts(page: Page): Promise<void> {
  await onView(page, 'setWindowChrome', true);
  await onView(page, 'setUpdateView', { phase: 'ready', version: '9.0.0' });
  await page.evaluate(() => {
    type SupportView = { setSupportActions(save: () => Promise<void>, contact: () => Promise<void>): void };
    const view = (window as unknown as { ostrelTest: { view: SupportView } }).ostrelTest.view;
    view.setSupportActions(
      () => Promise.resolve(),
      () => Promise.resolve(),
    );
  });
  // The window buttons show while the pointer is over the page.
  await page.mouse.move(100, 100);
}

async function shoot(page: Page, testInfo: TestInfo, name: string): Promise<void> {
  const path = testInfo.outputPath(`${name}.png`);
  await page.screenshot({ path });
  await testInfo.attach(name, { path, contentType: 'image/png' });
}

/** Heights of the matching buttons, by id or class. */
function buttonHeights(page: Page, selector: string): Promise<Record<string, number>> {
  return page.locator(selector).evaluateAll((buttons) =>
    Object.fromEntries(buttons.map((b) => [b.id || b.className, Math.round(b.getBoundingClientRect().height)])),
  );
}

/** The scroll container's scrollport and scroll bar, in window coordinates. */
function scrollBoxes(page: Page, selector: string): Promise<{ scrollport: Box; scrollbar: Box; scrolls: boolean }> {
  return page.locator(selector).evaluate((element: HTMLElement) => {
    const rect = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    const top = rect.top + parseFloat(style.borderTopWidth);
    const left = rect.left + parseFloat(style.borderLeftWidth);
    const scrollbarWidth =
      element.offsetWidth - element.clientWidth - parseFloat(style.borderLeftWidth) - parseFloat(style.borderRightWidth);
    return {
      scrollport: { x: left, y: top, width: element.clientWidth, height: element.clientHeight },
      scrollbar: { x: left + element.clientWidth, y: top, width: scrollbarWidth, height: element.clientHeight },
      scrolls: element.scrollHeight > element.clientHeight,
    };
  });
}

function chromeBoxes(page: Page): Promise<Box[]> {
  return page.locator('.window-resize, #windowButtons').evaluateAll((elements) =>
    elements.map((e) => {
      const { x, y, width, height } = e.getBoundingClientRect();
      return { x, y, width, height };
    }),
  );
}

const overlaps = (a: Box, b: Box): boolean =>
  a.width > 0 && a.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Neither the content nor the scroll bar of the scroll container lies under the chrome. */
async function expectClearOfChrome(page: Page, selector: string): Promise<void> {
  const { scrollport, scrollbar, scrolls } = await scrollBoxes(page, selector);
  const chrome = await chromeBoxes(page);
  expect(chrome).toHaveLength(9);
  if (scrolls) expect(scrollbar.width).toBeGreaterThan(0);
  for (const box of chrome) {
    expect(overlaps(scrollport, box), `${selector} content under ${JSON.stringify(box)}`).toBe(false);
    expect(overlaps(scrollbar, box), `${selector} scroll bar under ${JSON.stringify(box)}`).toBe(false);
  }
}

/** Focus as a keyboard user would bring it, so that `:focus-visible` applies. */
async function keyboardFocus(page: Page, selector: string): Promise<void> {
  await page.keyboard.press('Shift');
  await page.locator(selector).focus();
}

interface Ring {
  visible: boolean;
  ring: string;
  control: string;
  offset: number;
}

async function focusRing(page: Page, selector: string): Promise<Ring> {
  await keyboardFocus(page, selector);
  return page.locator(selector).evaluate((element) => {
    const style = getComputedStyle(element);
    return {
      visible: element.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
      ring: style.outlineColor,
      control: style.backgroundColor,
      offset: parseFloat(style.outlineOffset),
    };
  });
}

const PAGE_BACKGROUND = 'rgb(11, 11, 11)';

test.describe('layout', () => {
  for (const size of SIZES) {
    for (const language of LANGUAGES) {
      const name = `${size.width}x${size.height}-${language}`;

      test(`sign-in form at ${name}`, async ({ openPage }, testInfo) => {
        const page = await openPage();
        await page.setViewportSize(size);
        await page.locator('#loginLanguage').selectOption(language);
        await showHostParts(page);
        await page.locator('.login-support summary').click();
        await expect(page.locator('#loginOpenSupportContact')).toBeVisible();
        await shoot(page, testInfo, `sign-in-${name}`);

        expect(await buttonHeights(page, '#loginForm button:not(.login-link)')).toEqual({
          loginBtn: SIGN_IN_BUTTON_HEIGHT,
          googleLoginBtn: SIGN_IN_BUTTON_HEIGHT,
          'update-apply': BUTTON_HEIGHT,
          'update-later': BUTTON_HEIGHT,
          loginExportDiagnostics: BUTTON_HEIGHT,
          loginOpenSupportContact: BUTTON_HEIGHT,
        });

        // The ring differs from the control and from the page behind it, on plain and inverted buttons.
        for (const selector of ['#emailInput', '#loginBtn', '#googleLoginBtn', '#signupLink', '#loginForm .update-apply', '#loginForm .update-later',
          '#loginLanguage', '.login-support summary', '#loginExportDiagnostics', '#windowClose']) {
          const ring = await focusRing(page, selector);
          expect(ring.visible, selector).toBe(true);
          expect(ring.ring, selector).not.toBe(ring.control);
          expect(ring.ring, selector).not.toBe(PAGE_BACKGROUND);
          expect(ring.offset, selector).toBeGreaterThan(0);
        }
        await keyboardFocus(page, '#loginBtn');
        await shoot(page, testInfo, `sign-in-focus-${name}`);

        // The chrome keeps its sizes and places.
        expect(await page.locator('.window-resize-e').boundingBox()).toEqual({ x: size.width - 5, y: 8, width: 5, height: size.height - 16 });
        expect(await page.locator('#windowMinimize').boundingBox()).toMatchObject({ y: 8, width: 28, height: 28 });
        expect(await page.locator('#windowClose').boundingBox()).toEqual({ x: size.width - 36, y: 8, width: 28, height: 28 });
        // At the top of the form and scrolled to its end alike.
        await expectClearOfChrome(page, '#loginForm');
        await page.locator('#loginForm').evaluate((form) => form.scrollTo(0, form.scrollHeight));
        await expectClearOfChrome(page, '#loginForm');
        await shoot(page, testInfo, `sign-in-end-${name}`);
      });

      test(`conversation screen at ${name}`, async ({ openPage }, testInfo) => {
        const page = await openPage();
        await page.setViewportSize(size);
        await page.locator('#loginLanguage').selectOption(language);
        await signIn(page);
        await control(page, 'joinAgent');
        await expect(page.locator('#conversationStatus')).toHaveText(language === 'en' ? 'Ready to talk' : '会話できます');
        await showHostParts(page);
        await shoot(page, testInfo, `conversation-${name}`);

        // The rows of buttons paint nothing of their own beside their buttons.
        for (const row of ['#topRow', '#ssLive', '#menuRow']) {
          expect(await page.locator(row).evaluate((e) => getComputedStyle(e).backgroundColor), row).toBe('rgba(0, 0, 0, 0)');
        }

        await page.locator('#ssOpen').click();
        await expect(page.locator('#settingsOpenSupportContact')).toBeVisible();
        await shoot(page, testInfo, `conversation-settings-${name}`);
        const heights = await buttonHeights(page, '#controls button:not(.settings-link):not(.login-link)');
        expect(new Set(Object.values(heights)), JSON.stringify(heights)).toEqual(new Set([BUTTON_HEIGHT]));
        expect(heights['update-apply']).toBe(BUTTON_HEIGHT);
        await expectClearOfChrome(page, '#controls');
        await page.locator('#controls').evaluate((panel) => panel.scrollTo(0, panel.scrollHeight));
        await expectClearOfChrome(page, '#controls');
        await shoot(page, testInfo, `conversation-settings-end-${name}`);
      });
    }
  }
});
