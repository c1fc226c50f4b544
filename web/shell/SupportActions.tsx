// A support block: save a diagnostics file, or open a support e-mail. Each block keeps its own state.
// Without a configured support address there is nobody to write to: the block offers saving only.
import { useRef, useState } from 'preact/hooks';

import { SUPPORT_ADDRESS } from './deployment';
import { useTexts } from './texts';
import type { ViewStore } from './view-state';

type SavePhase = 'idle' | 'saving' | 'saved' | 'failed';

export interface SupportActionsProps {
  store: ViewStore;
  idPrefix: string;
  /** The deployment's support address; empty when none is configured. */
  supportAddress?: string;
}

export function SupportActions({ store, idPrefix, supportAddress = SUPPORT_ADDRESS }: SupportActionsProps) {
  const { t } = useTexts();
  const [phase, setPhase] = useState<SavePhase>('idle');
  const [contactFailed, setContactFailed] = useState(false);
  // Guards a second press that arrives before the disabled button is rendered.
  const saving = useRef(false);

  const save = async (): Promise<void> => {
    const exportDiagnostics = store.handlers.onExportDiagnostics;
    if (saving.current || exportDiagnostics === undefined) return;
    saving.current = true;
    setPhase('saving');
    try {
      await exportDiagnostics();
      setPhase('saved');
    } catch {
      // The host's message is neither shown nor logged here; the text says what to do.
      setPhase('failed');
    } finally {
      saving.current = false;
    }
  };

  const contact = async (): Promise<void> => {
    setContactFailed(false);
    try {
      await store.handlers.onOpenSupportContact?.();
    } catch {
      setContactFailed(true);
    }
  };

  return (
    <div class="support-actions">
      <p>{t('support.explanation')}</p>
      <button type="button" id={`${idPrefix}ExportDiagnostics`} disabled={phase === 'saving'} onClick={() => void save()}>
        {t(phase === 'saving' ? 'support.saving' : 'support.export')}
      </button>
      {phase === 'saved' && <p role="status">{t('support.saved')}</p>}
      {phase === 'failed' && <p role="alert">{t('support.saveFailed')}</p>}
      {supportAddress !== '' && (
        <>
          <button type="button" id={`${idPrefix}OpenSupportContact`} onClick={() => void contact()}>
            {t('support.contact')}
          </button>
          <p class="support-address">{supportAddress}</p>
          {contactFailed && <p role="alert">{t('support.contactFailed')}</p>}
        </>
      )}
    </div>
  );
}
