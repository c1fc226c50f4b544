// The language select of the sign-in form and the settings panel.
import { SUPPORTED_LANGUAGES, isSupportedLanguage, useTexts } from './texts';
import type { ViewStore } from './view-state';

export function LanguageSelect({ store, id }: { store: ViewStore; id: string }) {
  const { t, language } = useTexts();
  const onChange = (event: Event): void => {
    const code = (event.currentTarget as HTMLSelectElement).value;
    if (isSupportedLanguage(code)) store.handlers.onLanguageChange?.(code);
  };
  return (
    <label class="language-select">
      <span>{t('language.label')}</span>
      <select id={id} value={language} onChange={onChange}>
        {SUPPORTED_LANGUAGES.map((entry) => (
          <option key={entry.code} value={entry.code} lang={entry.code}>
            {entry.name}
          </option>
        ))}
      </select>
    </label>
  );
}
