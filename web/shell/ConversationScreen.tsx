// The conversation screen's panel: a minimal stand-in (status line, restart and sign-out) until
// the full conversation controls with their settings panel take its place in this file.
import { useTexts } from './texts';
import { useViewState, type ViewStore } from './view-state';

export function ConversationScreen({ store }: { store: ViewStore }) {
  const state = useViewState(store);
  const { t, render } = useTexts();
  return (
    <section id="controls" class="controls" hidden={state.screen !== 'conversation'}>
      <p id="authNotice" hidden={state.authNotice === null}>
        {render(state.authNotice)}
      </p>
      <p id="conversationStatus" aria-live="polite">
        {render(state.conversationStatus)}
      </p>
      {state.conversationRestart && (
        <button type="button" id="conversationRestart" onClick={() => store.handlers.onConversationRestart?.()}>
          {t('conversation.restart')}
        </button>
      )}
      <div id="topRow">
        <button type="button" id="signOutBtn" onClick={() => store.handlers.onSignOut?.()}>
          {t('conversation.signOut')}
        </button>
      </div>
    </section>
  );
}
