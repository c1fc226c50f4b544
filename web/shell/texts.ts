// Texts and languages. Every visible text is looked up by its dotted key in the current language;
// controllers hand `TextRef` records to the view so that a shown text follows a language switch.
import i18next from 'i18next';
import { useEffect, useState } from 'preact/hooks';

import { EN_TEXTS, JA_TEXTS, type TextKey } from './text-tables';

export type { TextKey } from './text-tables';

export const SUPPORTED_LANGUAGES = [
  { code: 'en', name: 'English' },
  { code: 'ja', name: '日本語' },
] as const;

export type LanguageCode = (typeof SUPPORTED_LANGUAGES)[number]['code'];

/** The build's debug-UI switch: off, so error details never reach the view. */
export const isDebugUi = false;

/** The microphone notice's version; a stored acceptance counts only for this version. */
export const MIC_NOTICE_VERSION = '2026-11-15';

export type TextParams = Readonly<Record<string, string | number>>;

/** A text named by its key, rendered in the current language when shown. */
export interface TextRef {
  readonly key: TextKey;
  readonly params?: TextParams;
  readonly detail?: string;
}

// The tables are part of the page: initialisation is synchronous and loads nothing. Keys are flat
// (their dots are part of the name), and values are not escaped because the view renders text,
// never HTML. Placeholders are filled in one pass: a value that itself holds "{{x}}" stays literal.
void i18next.init({
  resources: { en: { translation: EN_TEXTS }, ja: { translation: JA_TEXTS } },
  lng: 'en',
  fallbackLng: 'en',
  keySeparator: false,
  nsSeparator: false,
  interpolation: { escapeValue: false, skipOnVariables: true },
  initAsync: false,
});
if (typeof document !== 'undefined') document.documentElement.lang = 'en';

export function isSupportedLanguage(value: unknown): value is LanguageCode {
  return SUPPORTED_LANGUAGES.some((language) => language.code === value);
}

export function currentLanguage(): LanguageCode {
  const resolved = i18next.resolvedLanguage;
  return isSupportedLanguage(resolved) ? resolved : 'en';
}

/** Switches the language (every subscribed component renders again), then the root's `lang`. */
export async function changeLanguage(code: LanguageCode): Promise<void> {
  await i18next.changeLanguage(code);
  document.documentElement.lang = code;
}

export function textRef(key: TextKey, params?: TextParams): TextRef {
  return params === undefined ? { key } : { key, params };
}

export function translate(key: TextKey, params?: TextParams): string {
  // Values travel under `replace`, so that a placeholder name can never be read as an option.
  return i18next.t(key, { replace: { ...(params ?? {}) } });
}

/** The reference's text, with its detail appended through "common.withDetail"; null is empty. */
export function renderText(ref: TextRef | null): string {
  if (ref === null) return '';
  const message = translate(ref.key, ref.params);
  if (ref.detail === undefined) return message;
  return translate('common.withDetail', { message, detail: ref.detail });
}

/** Logs the error; in the debug UI the reference also carries the error's message as its detail. */
export function withDetail(ref: TextRef, error: unknown, debugUi: boolean = isDebugUi): TextRef {
  console.error(error);
  if (!debugUi) return ref;
  const detail = error instanceof Error ? error.message : String(error);
  return { ...ref, detail };
}

/** The time of day of an instant, in local time, on a 24-hour clock; other texts unchanged. */
export function formatTime(text: string, language: LanguageCode = currentLanguage()): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return text;
  return new Date(time).toLocaleTimeString(language, {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  });
}

export interface Texts {
  t: typeof translate;
  render: typeof renderText;
  language: LanguageCode;
}

/** Subscribes the component to language changes. */
export function useTexts(): Texts {
  const [language, setLanguage] = useState<LanguageCode>(currentLanguage);
  useEffect(() => {
    const onChange = (): void => setLanguage(currentLanguage());
    i18next.on('languageChanged', onChange);
    // A switch between the first render and this subscription is not missed.
    onChange();
    return () => i18next.off('languageChanged', onChange);
  }, []);
  return { t: translate, render: renderText, language };
}
