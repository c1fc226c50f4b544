import type { ScreenShareTexts } from '../../shell/contracts/screen';
import { LanguageSelect } from '../../shell/LanguageSelect';
import { SupportActions } from '../../shell/SupportActions';
import { useTexts } from '../../shell/texts';
import { VersionLine } from '../../shell/VersionLine';
import { useViewState, type ViewStore } from '../../shell/view-state';
import { ExternalLinkButton } from './ExternalLinkButton';
import { Switch } from './Switch';
import { TargetSelect } from './TargetSelect';
import { useTargetChoice } from './use-target-choice';

function ScreenShareGroup({ store, texts }: { store: ViewStore; texts: ScreenShareTexts }) {
  const { screenShare, screenTargets } = useViewState(store);
  const { t } = useTexts();
  const enabled = screenShare?.settings?.enabled ?? false;
  const available = screenShare?.available ?? false;
  const choice = useTargetChoice(screenTargets, screenShare?.settings?.targetLabel ?? null);
  const showStatus = enabled || !available || screenShare?.status.kind === 'targetUnavailable';
  return (
    <section class="settings-group" aria-labelledby="ssScreenTitle">
      <h3 id="ssScreenTitle">{t('screen.title')}</h3>
      <label class="settings-row">
        <span>{t('screen.share')}</span>
        <Switch id="ssToggle" checked={enabled} disabled={!available} onToggle={() => store.handlers.onScreenToggle?.()} />
      </label>
      {enabled && (
        <label class="settings-row settings-row-stacked">
          <span>{t('screen.target')}</span>
          <TargetSelect
            id="ssTarget"
            targets={screenTargets}
            choice={choice}
            placeholder={t('screen.targetPlaceholder')}
            disabled={!available || screenTargets.length === 0}
            onPick={(target) => store.handlers.onScreenChangeTarget?.(target)}
          />
        </label>
      )}
      {showStatus && (
        <p id="ssStatus" aria-live="polite" hidden={texts.statusText === ''}>
          {texts.statusText}
        </p>
      )}
      {enabled && (
        <dl id="ssDetail">
          {texts.detail.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      )}
      <p id="ssResult" hidden={texts.resultText === ''}>
        {texts.resultText}
      </p>
    </section>
  );
}

function DisplayGroup({ store }: { store: ViewStore }) {
  const { overlay } = useViewState(store);
  const { t } = useTexts();
  return (
    <section class="settings-group" aria-labelledby="settingsDisplayTitle">
      <h3 id="settingsDisplayTitle">{t('settings.display')}</h3>
      <LanguageSelect store={store} id="settingsLanguage" />
      {overlay !== null && (
        <label class="settings-row">
          <span>{t('settings.overlay')}</span>
          <Switch id="settingsOverlay" checked={overlay} onToggle={(next) => store.handlers.onOverlayChange?.(next)} />
        </label>
      )}
    </section>
  );
}

function AccountGroup({ store }: { store: ViewStore }) {
  const { t } = useTexts();
  return (
    <section class="settings-group" aria-labelledby="settingsAccountTitle">
      <h3 id="settingsAccountTitle">{t('settings.account')}</h3>
      <ExternalLinkButton store={store} id="openPlans" text="links.plans" link="pricing" />
      <ExternalLinkButton store={store} id="openAccount" text="links.account" link="account" />
    </section>
  );
}

function SupportGroup({ store }: { store: ViewStore }) {
  const { diagnosticsAvailable, logFolderAvailable, thirdPartyNoticesAvailable } = useViewState(store);
  const { t } = useTexts();
  return (
    <section class="settings-group" aria-labelledby="settingsSupportTitle">
      <h3 id="settingsSupportTitle">{t('settings.support')}</h3>
      {diagnosticsAvailable && <SupportActions store={store} idPrefix="settings" />}
      {logFolderAvailable && !diagnosticsAvailable && (
        <button type="button" id="openLogFolder" class="settings-link" onClick={() => store.handlers.onOpenLogFolder?.()}>
          {t('settings.openLogFolder')}
        </button>
      )}
      <ExternalLinkButton store={store} id="openSafety" text="links.safety" link="safety" />
      <ExternalLinkButton store={store} id="openPrivacy" text="links.privacy" link="privacy" />
      <ExternalLinkButton store={store} id="openTerms" text="links.terms" link="terms" />
      <ExternalLinkButton store={store} id="openHealthData" text="links.healthData" link="healthData" />
      <ExternalLinkButton store={store} id="openReport" text="links.report" link="report" />
      {thirdPartyNoticesAvailable && (
        <button
          type="button"
          id="openThirdPartyNotices"
          class="settings-link"
          onClick={() => store.handlers.onOpenThirdPartyNotices?.()}
        >
          {t('settings.thirdPartyNotices')}
        </button>
      )}
    </section>
  );
}

/** The settings panel; the open flag lives in the controls, so collapsing keeps it. */
export function SettingsPanel(props: { store: ViewStore; open: boolean; onClose: () => void; texts: ScreenShareTexts }) {
  const { controlsCollapsed, appVersion } = useViewState(props.store);
  const { t } = useTexts();
  return (
    <section id="ssSettings" class="settings-panel" aria-labelledby="ssSettingsTitle" hidden={controlsCollapsed || !props.open}>
      <header class="settings-header">
        <h2 id="ssSettingsTitle">{t('settings.open')}</h2>
        <button type="button" id="ssClose" aria-label={t('settings.close')} title={t('settings.close')} onClick={props.onClose}>
          {t('settings.closeShort')}
        </button>
      </header>
      <ScreenShareGroup store={props.store} texts={props.texts} />
      <DisplayGroup store={props.store} />
      <AccountGroup store={props.store} />
      <SupportGroup store={props.store} />
      <footer class="settings-footer">
        <p id="settingsSafetyNotice">{t('safety.minorsNotice')}</p>
        <VersionLine version={appVersion} id="appVersion" />
      </footer>
    </section>
  );
}
