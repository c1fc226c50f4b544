// The update banner, on the sign-in form and in the conversation controls.
import { useTexts } from './texts';
import { useViewState, type ViewStore } from './view-state';

export function UpdateBanner({ store }: { store: ViewStore }) {
  const { update, updateInSession } = useViewState(store);
  const { t } = useTexts();
  if (update === null) return null;
  if (update.phase === 'installing') {
    return (
      <div class="update-notice" role="status">
        <p>{t('update.installing')}</p>
      </div>
    );
  }
  const text = update.phase === 'ready' ? t('update.ready', { version: update.version }) : t('update.failed');
  return (
    <div class="update-notice" role="status">
      <p>{text}</p>
      <div class="update-actions">
        <button type="button" class="update-apply" onClick={() => store.handlers.onUpdateApply?.()}>
          {t(updateInSession ? 'update.applyInSession' : 'update.applyRestart')}
        </button>
        <button type="button" class="update-later" onClick={() => store.handlers.onUpdateDismiss?.()}>
          {t('update.later')}
        </button>
      </div>
    </div>
  );
}
