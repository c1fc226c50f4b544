import { isDebugUi, textRef, withDetail, type TextRef } from '../shell/texts';
import type { AuthSession } from './auth-session';
import { OstrelAuthError } from './errors';

/** What the controller asks of the view (MainView). */
export interface SignInView {
  setLoginBusy(busy: boolean): void;
  setLoginError(text: TextRef | null): void;
  setAuthNotice(text: TextRef | null): void;
  setConversationStatus(status: TextRef | null, link?: null, restart?: boolean): void;
  setQuotaWarning(remaining: number | null): void;
  clearLoginInputs(): void;
  showControls(): void;
  showForm(): void;
  getStage(): HTMLElement;
  setOnLogin(handler: (email: string, password: string) => void): void;
  setOnGoogleLogin(handler: () => void): void;
  setOnSignOut(handler: () => void): void;
}

/** The conversation's start and stop (ConversationLifecycle). */
export interface ConversationControl {
  start(): void;
  stop(): Promise<void>;
}

/** The avatar's single entry point (AvatarManager's statics). */
export interface AvatarEntry<Provider> {
  getInstance(): {
    initialize(provider: Provider, stage: HTMLElement): Promise<boolean> | boolean;
    run(): void;
  };
  releaseInstance(): void;
}

export interface SignInController {
  /** Never rejects: a failure after the conversation screen is shown goes back to the form with its text. */
  afterSignIn(): Promise<void>;
  backToForm(error?: TextRef | null): void;
}

/** The text of a sign-in failure; error details go to the console only. */
export function signInFailureText(error: unknown, debugUi: boolean = isDebugUi): TextRef {
  if (error instanceof OstrelAuthError) {
    if (error.kind === 'rejected' || error.kind === 'invalidInput') {
      console.error(error);
      return textRef(error.textKey ?? 'auth.error.rejected');
    }
    if (error.kind === 'notConfigured') return withDetail(textRef('login.error.notConfigured'), error, debugUi);
  }
  return withDetail(textRef('login.error.network'), error, debugUi);
}

export interface SignInControllerOptions {
  debugUi?: boolean;
}

/**
 * Moves the user between the sign-in form and the conversation screen. The conversation and the
 * avatar are optional until their modules are wired: without them the conversation screen opens alone.
 *
 * One sign-in is in effect at a time: a second afterSignIn (a restore finishing while a sign-in by
 * hand was under way) starts nothing, and an afterSignIn overtaken by backToForm stops where it is.
 */
export function createSignInController<Provider>(
  view: SignInView,
  auth: AuthSession,
  lifecycle: ConversationControl | null,
  voiceLevelProvider: Provider,
  avatar: AvatarEntry<Provider> | null = null,
  options: SignInControllerOptions = {},
): SignInController {
  const debugUi = options.debugUi ?? isDebugUi;
  // The afterSignIn in effect, if any; backToForm ends it.
  let current: object | null = null;

  async function enterConversation(): Promise<void> {
    if (current !== null) return;
    const run = {};
    current = run;
    const stale = () => current !== run;

    view.showControls();
    if (avatar !== null) {
      const started = await avatar.getInstance().initialize(voiceLevelProvider, view.getStage());
      if (stale()) return;
      if (!started) {
        backToForm(null);
        return;
      }
      avatar.getInstance().run();
    }
    view.setAuthNotice(debugUi && !auth.isAuthenticated() ? textRef('conversation.notAuthenticated') : null);

    let token: string | null;
    try {
      token = await auth.getValidAccessToken();
    } catch (error) {
      if (stale()) return;
      console.error('[session] アクセストークンを更新できませんでした', error);
      view.setConversationStatus(withDetail(textRef('conversation.status.connectFailed'), error, debugUi), null, true);
      return;
    }
    if (stale()) return;
    if (token === null) {
      backToForm(textRef('login.error.sessionExpired'));
      return;
    }
    lifecycle?.start();
  }

  function backToForm(error: TextRef | null = null): void {
    current = null;
    if (lifecycle !== null) {
      lifecycle.stop().catch((e: unknown) => console.error('[session] 会話を止められませんでした', e));
    }
    avatar?.releaseInstance();
    view.setAuthNotice(null);
    view.setConversationStatus(null, null, false);
    view.setQuotaWarning(null);
    auth.signOut().catch((e: unknown) => console.error('[session] ログアウトに失敗しました', e));
    view.clearLoginInputs();
    view.showForm();
    view.setLoginError(error);
  }

  // A failure after the conversation screen is shown goes back to the form with its text, so that
  // it is never shown on a hidden form.
  async function afterSignIn(): Promise<void> {
    try {
      await enterConversation();
    } catch (error) {
      // Already back on the form (signed out meanwhile): nothing left to undo or to show.
      if (current === null) console.error('[session] ログイン後の処理に失敗しました', error);
      else backToForm(signInFailureText(error, debugUi));
    }
  }

  async function signInWith(operation: () => Promise<void>): Promise<void> {
    view.setLoginBusy(true);
    try {
      try {
        await operation();
      } catch (error) {
        const text = signInFailureText(error, debugUi);
        // A restore may have opened the conversation meanwhile: the form is hidden, keep it quiet.
        if (current === null) view.setLoginError(text);
        return;
      }
      await afterSignIn();
    } finally {
      view.setLoginBusy(false);
    }
  }

  view.setOnLogin((email, password) => void signInWith(() => auth.signIn(email, password)));
  view.setOnGoogleLogin(() => void signInWith(() => auth.signInWithBrowser()));
  view.setOnSignOut(() => backToForm(null));

  return { afterSignIn, backToForm };
}
