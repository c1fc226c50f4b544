import { useTexts } from '../../shell/texts';
import { useViewState, type ViewStore } from '../../shell/view-state';
import { ExternalLinkButton } from './ExternalLinkButton';
import { TargetSelect } from './TargetSelect';
import { useTargetChoice } from './use-target-choice';

/** Asks whether the agent may see a window or monitor, and which one. */
export function ScreenAskPanel({ store, askNote }: { store: ViewStore; askNote: string }) {
  const { screenTargets } = useViewState(store);
  const { t } = useTexts();
  const choice = useTargetChoice(screenTargets);
  const accept = (): void => {
    if (choice.picked !== null) store.handlers.onScreenAccept?.(choice.picked);
  };
  return (
    <section id="ssAsk" class="notice-panel" aria-labelledby="ssAskTitle">
      <h2 id="ssAskTitle">{t('screen.ask.title')}</h2>
      <p>{t('screen.ask.body')}</p>
      <p id="ssAskData">{t('screen.ask.data')}</p>
      <p id="ssAskOthers">{t('screen.ask.others')}</p>
      <p id="ssAskLater">{t('screen.ask.later')}</p>
      <ExternalLinkButton store={store} id="ssAskPrivacy" text="links.privacy" link="privacy" />
      {askNote !== '' && <p id="ssAskNote">{askNote}</p>}
      <TargetSelect id="ssAskTarget" targets={screenTargets} choice={choice} />
      <div class="notice-actions">
        <button type="button" id="ssAccept" disabled={screenTargets.length === 0} onClick={accept}>
          {t('screen.ask.accept')}
        </button>
        <button type="button" id="ssDecline" onClick={() => store.handlers.onScreenDecline?.()}>
          {t('screen.ask.decline')}
        </button>
      </div>
    </section>
  );
}
