// The application's version line; nothing at all while the version is unknown.
import { useTexts } from './texts';

export function VersionLine({ version, id, className }: { version: string; id?: string; className?: string }) {
  const { t } = useTexts();
  if (version === '') return null;
  return (
    <p id={id} class={className}>
      {t('app.version', { version })}
    </p>
  );
}
