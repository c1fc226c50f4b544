// Signing in again at start from the refresh token the host keeps.
import type { AuthSessionLike, SignInControllerLike } from '../shell/contracts/auth';
import { textRef } from '../shell/texts';
import type { SignInView } from './sign-in-controller';

/**
 * Does nothing while a session is held. When the server cannot be reached, shows the offline text
 * and tries again at the window's next "online" event, as often as it stays unreachable.
 */
export async function restoreSession(
  auth: AuthSessionLike,
  signIn: SignInControllerLike,
  view: Pick<SignInView, 'setLoginError'>,
  target: Window = window,
): Promise<void> {
  if (auth.isSignedIn()) return;
  try {
    const result = await auth.tryRestoreSession();
    if (result === 'restored') {
      view.setLoginError(null);
      await signIn.afterSignIn();
    } else if (result === 'unreachable') {
      view.setLoginError(textRef('login.error.offlineRestore'));
      target.addEventListener('online', () => void restoreSession(auth, signIn, view, target), { once: true });
    }
  } catch (error) {
    console.error('[session] ログインを復元できませんでした', error);
  }
}
