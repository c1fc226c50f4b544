import type { SiteLinkKey } from '../../shell/site-links';
import { useTexts, type TextKey } from '../../shell/texts';
import type { ViewStore } from '../../shell/view-state';

/** A button that opens one of the maker's pages; the style sheet marks it as leaving the app. */
export function ExternalLinkButton(props: { store: ViewStore; id: string; text: TextKey; link: SiteLinkKey }) {
  const { t } = useTexts();
  return (
    <button
      type="button"
      id={props.id}
      class="settings-link settings-link-external"
      onClick={() => props.store.handlers.onOpenLink?.(props.link)}
    >
      {t(props.text)}
    </button>
  );
}
