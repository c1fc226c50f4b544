import { afterEach, describe, expect, it, vi } from 'vitest';

import { EN_TEXTS, JA_TEXTS } from './text-tables';
import { changeLanguage, currentLanguage, formatTime, isSupportedLanguage, renderText, textRef, translate, withDetail } from './texts';

const placeholders = (text: string): string[] => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]!).sort();

afterEach(async () => {
  await changeLanguage('en');
  vi.restoreAllMocks();
});

describe('text tables', () => {
  it('hold the same keys in the same order in both languages, none empty', () => {
    expect(Object.keys(EN_TEXTS)).toHaveLength(125);
    expect(Object.keys(JA_TEXTS)).toEqual(Object.keys(EN_TEXTS));
    for (const [key, text] of Object.entries(EN_TEXTS)) {
      expect(text.trim(), key).not.toBe('');
      expect(JA_TEXTS[key as keyof typeof EN_TEXTS].trim(), key).not.toBe('');
    }
  });

  it('use the same placeholders in both languages, each a known name', () => {
    const known = new Set(['message', 'detail', 'version', 'remaining', 'target', 'reason']);
    for (const key of Object.keys(EN_TEXTS) as (keyof typeof EN_TEXTS)[]) {
      expect(placeholders(JA_TEXTS[key]), key).toEqual(placeholders(EN_TEXTS[key]));
      for (const name of placeholders(EN_TEXTS[key])) expect(known.has(name), `${key}: ${name}`).toBe(true);
    }
  });

  it('keep their typographic characters', () => {
    expect(EN_TEXTS['login.submitting']).toBe('Signing in\u2026');
    expect(EN_TEXTS['screen.status.streaming']).toBe('Sharing \u2014 {{target}}');
    expect(EN_TEXTS['conversation.status.sessionEnded']).toContain('\u201cTalk again\u201d');
    expect(JA_TEXTS['common.withDetail']).toBe('{{message}}\uff08{{detail}}\uff09');
    expect(JA_TEXTS['mic.notice.title'].endsWith('\uff1f')).toBe(true);
    expect(JA_TEXTS['safety.minorsNotice']).toBe(EN_TEXTS['safety.minorsNotice']);
  });
});

describe('text functions', () => {
  it('fill placeholders in one pass: a value is never read as a placeholder, option or pattern', () => {
    expect(translate('screen.status.streaming', { target: 'Window {{reason}}' })).toBe('Sharing \u2014 Window {{reason}}');
    expect(translate('screen.status.streaming', { target: '$& $t(login.title) <b>' })).toBe('Sharing \u2014 $& $t(login.title) <b>');
    expect(translate('conversation.quotaWarning', { remaining: 3 })).toBe('Only 3 credits left.');
    expect(translate('screen.status.unavailable', { reason: 'x', lng: 'ja' })).toBe('Not sharing \u2014 x');
  });

  it('render references in the current language, with the detail in that language\u2019s parentheses', async () => {
    const ref = { ...textRef('login.error.network'), detail: 'timeout' };
    expect(renderText(null)).toBe('');
    expect(renderText(ref)).toBe('Could not sign in. Check your network connection and try again. (timeout)');
    await changeLanguage('ja');
    expect(renderText(ref)).toBe('ログインできませんでした。ネットワークを確かめて、もう一度お試しください\uff08timeout\uff09');
    expect(renderText(textRef('app.version', { version: '1.0.0' }))).toBe('Ostrel 1.0.0');
  });

  it('switch the language and the root element\u2019s lang together', async () => {
    await changeLanguage('ja');
    expect(currentLanguage()).toBe('ja');
    expect(document.documentElement.lang).toBe('ja');
    expect(translate('login.title')).toBe('ログイン');
    await changeLanguage('en');
    expect(document.documentElement.lang).toBe('en');
  });

  it.each([
    ['en', true],
    ['ja', true],
    ['EN', false],
    ['', false],
    ['fr', false],
    [null, false],
    [undefined, false],
  ])('accept only supported codes: %s', (value, expected) => {
    expect(isSupportedLanguage(value)).toBe(expected);
  });

  it('log the error and add it as the detail only in the debug UI', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const ref = textRef('conversation.status.failed');
    expect(withDetail(ref, new Error('boom'))).toBe(ref);
    expect(withDetail(ref, new Error('boom'), true)).toEqual({ key: 'conversation.status.failed', detail: 'boom' });
    expect(withDetail(ref, 42, true).detail).toBe('42');
    expect(log).toHaveBeenCalledTimes(3);
  });

  it('format an instant as a 24-hour local time and leave other texts alone', () => {
    expect(formatTime('not a time')).toBe('not a time');
    const instant = new Date(2026, 11, 1, 21, 5, 9).toISOString();
    expect(formatTime(instant, 'en')).toBe('21:05:09');
    expect(formatTime(instant, 'ja')).toBe('21:05:09');
  });
});
