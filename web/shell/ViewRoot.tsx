// Everything the view shows, in this order: the sign-in form, the conversation screen, the window chrome.
import { ConversationScreen } from './ConversationScreen';
import { LoginForm } from './LoginForm';
import { useViewState, type ViewStore } from './view-state';
import { WindowChrome } from './WindowChrome';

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
