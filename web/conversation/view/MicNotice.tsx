import { useTexts } from '../../shell/texts';
import type { ViewStore } from '../../shell/view-state';
import { ExternalLinkButton } from './ExternalLinkButton';

/** Where the voice goes; the microphone can be turned on only after this is accepted. */
export function MicNotice({ store }: { store: ViewStore }) {
  const { t } = useTexts();
  return (
    <section id="micNotice" class="notice-panel" aria-labelledby="micNoticeTitle">
      <h2 id="micNoticeTitle">{t('mic.notice.title')}</h2>
      <p>{t('mic.notice.body')}</p>
      <p id="micNoticeOthers">{t('mic.notice.others')}</p>
      <p id="micNoticeLater">{t('mic.notice.later')}</p>
      <ExternalLinkButton store={store} id="micNoticePrivacy" text="links.privacy" link="privacy" />
      <div class="notice-actions">
        <button type="button" id="micNoticeAccept" onClick={() => store.handlers.onMicNoticeAccept?.()}>
          {t('mic.notice.accept')}
        </button>
        <button type="button" id="micNoticeDecline" onClick={() => store.handlers.onMicNoticeDecline?.()}>
          {t('mic.notice.decline')}
        </button>
      </div>
    </section>
  );
}
