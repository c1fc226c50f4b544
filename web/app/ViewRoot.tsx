// Everything the view shows, in this order: the sign-in form, the conversation screen, the window chrome.
import { ConversationScreen } from './ConversationScreen';
import { LoginForm } from '../shell/LoginForm';
import { useViewState, type ViewStore } from '../shell/view-state';
import { WindowChrome } from '../shell/WindowChrome';

export function ViewRoot({ store }: { store: ViewStore }) {
  const { loginClearCount } = useViewState(store);
  return (
    <>
      <LoginForm key={loginClearCount} store={store} />
      <ConversationScreen store={store} />
      <WindowChrome store={store} />
    </>
  );
}
