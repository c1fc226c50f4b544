import { useRef, useState } from 'preact/hooks';
import type { DescribeScreenShare } from '../../shell/contracts/screen';
import { UpdateBanner } from '../../shell/UpdateBanner';
import { useTexts } from '../../shell/texts';
import { useViewState, type ViewStore } from '../../shell/view-state';
import { LINK_TEXT_KEYS } from './link-text-keys';
import { MicNotice } from './MicNotice';
import { ScreenAskPanel } from './ScreenAskPanel';
import { SettingsPanel } from './SettingsPanel';
import { useStuck } from './use-stuck';

export interface ConversationControlsProps {
  store: ViewStore;
  describeScreenShare: DescribeScreenShare;
}

/** The conversation screen: one panel over the avatar, rendering the view state and nothing more. */
export function ConversationControls({ store, describeScreenShare }: ConversationControlsProps) {
  const state = useViewState(store);
  const { t, render } = useTexts();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const panel = useRef<HTMLElement>(null);
  const opener = useRef<HTMLElement>(null);
  const openerStuck = useStuck(panel, opener);
  const collapsed = state.controlsCollapsed;
  const offersAction = state.conversationRestart || state.conversationLink !== null;
  const statusText = render(state.conversationStatus);
  const screenTexts = describeScreenShare(state.screenShare?.status ?? null, state.screenShare?.settings ?? null, state.debugUi);
  const link = state.conversationLink;
  const classes = ['controls', collapsed && 'collapsed', state.windowChrome && 'with-window-chrome'].filter(Boolean).join(' ');

  const toggleSettings = (): void => {
    const next = !settingsOpen;
    setSettingsOpen(next);
    if (next) store.handlers.onSettingsOpen?.();
  };
  const toggleCollapsed = (): void => {
    const next = !collapsed;
    store.update({ controlsCollapsed: next });
    store.handlers.onControlsCollapsedChange?.(next);
  };

  return (
    <section id="controls" ref={panel} class={classes} hidden={state.screen !== 'conversation'}>
      {state.authNotice !== null && <p id="authNotice">{render(state.authNotice)}</p>}
      <p id="conversationStatus" aria-live="polite" hidden={statusText === '' || (collapsed && !offersAction)}>
        {statusText}
      </p>
      {link !== null && (
        <button type="button" id="conversationLink" class="settings-link" onClick={() => store.handlers.onOpenLink?.(link)}>
          {t(LINK_TEXT_KEYS[link])}
        </button>
      )}
      {state.conversationRestart && (
        <button type="button" id="conversationRestart" onClick={() => store.handlers.onConversationRestart?.()}>
          {t('conversation.restart')}
        </button>
      )}
      {state.quotaWarning !== null && (
        <p id="quotaWarning">
          {t('conversation.quotaWarning', { remaining: state.quotaWarning })}{' '}
          <button type="button" class="settings-link" onClick={() => store.handlers.onOpenLink?.('pricing')}>
            {t('links.seePlans')}
          </button>
        </p>
      )}
      <UpdateBanner store={store} />
      {state.micNotice && <MicNotice store={store} />}
      <div id="topRow" hidden={collapsed}>
        <button type="button" id="micBtn" disabled={state.micButtonDisabled} onClick={() => store.handlers.onMicToggle?.()}>
          {render(state.micButtonText)}
        </button>
        <button type="button" id="signOutBtn" onClick={() => store.handlers.onSignOut?.()}>
          {t('conversation.signOut')}
        </button>
      </div>
      <section id="ssLive" ref={opener} class={openerStuck ? 'stuck' : undefined} hidden={collapsed}>
        <button type="button" id="ssOpen" aria-expanded={settingsOpen} aria-controls="ssSettings" onClick={toggleSettings}>
          {t('settings.open')}
        </button>
      </section>
      {/* Drawn above the settings, so it comes first for the keyboard too. */}
      {state.screenShare?.status.kind === 'asking' && <ScreenAskPanel store={store} askNote={screenTexts.askNote} />}
      <SettingsPanel store={store} open={settingsOpen} onClose={() => setSettingsOpen(false)} texts={screenTexts} />
      <div id="menuRow">
        <button
          type="button"
          id="menuBtn"
          aria-label={t(collapsed ? 'controls.expand' : 'controls.collapse')}
          title={t(collapsed ? 'controls.expand' : 'controls.collapse')}
          aria-expanded={!collapsed}
          onClick={toggleCollapsed}
        >
          {collapsed ? '☰' : '▾'}
        </button>
      </div>
    </section>
  );
}
