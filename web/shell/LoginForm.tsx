// The sign-in screen. It keeps what the user typed across updates of the view; a new
// `loginClearCount` builds it afresh (ViewRoot keys it by that count), which empties both fields.
import { useState } from 'preact/hooks';

import { LanguageSelect } from './LanguageSelect';
import { SupportActions } from './SupportActions';
import { UpdateBanner } from './UpdateBanner';
import { VersionLine } from './VersionLine';
import { useTexts } from './texts';
import { useViewState, type ViewStore } from './view-state';

export function LoginForm({ store }: { store: ViewStore }) {
  const state = useViewState(store);
  const { t, render } = useTexts();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');

  // The browser's own validation (required fields, e-mail syntax) runs before this.
  const onSubmit = (event: Event): void => {
    event.preventDefault();
    const typedEmail = email;
    const typedPassword = password;
    setPassword('');
    const onLogin = store.handlers.onLogin;
    if (onLogin === undefined) return;
    store.update({ loginError: null });
    onLogin(typedEmail, typedPassword);
  };

  const onGoogle = (): void => {
    const onGoogleLogin = store.handlers.onGoogleLogin;
    if (onGoogleLogin === undefined) return;
    store.update({ loginError: null });
    onGoogleLogin();
  };

  return (
    <form
      id="loginForm"
      class={state.windowChrome ? 'login-form with-window-chrome' : 'login-form'}
      hidden={state.screen !== 'login'}
      onSubmit={onSubmit}
    >
      <div class="login-content">
        <p class="login-brand">OSTREL</p>
        <h1 class="login-title">{t('login.title')}</h1>
        <label class="login-field">
          <span>{t('login.email')}</span>
          <input
            id="emailInput"
            type="email"
            autocomplete="username"
            spellcheck={false}
            required
            value={email}
            onInput={(event) => setEmail(event.currentTarget.value)}
          />
        </label>
        <label class="login-field">
          <span>{t('login.password')}</span>
          <input
            id="passwordInput"
            type="password"
            autocomplete="current-password"
            required
            value={password}
            onInput={(event) => setPassword(event.currentTarget.value)}
          />
        </label>
        <p id="loginError" role="alert">
          {render(state.loginError)}
        </p>
        <button id="loginBtn" type="submit" class="login-btn login-btn-primary" disabled={state.loginBusy}>
          {t(state.loginBusy ? 'login.submitting' : 'login.submit')}
        </button>
        <div class="login-divider">
          <span>{t('login.or')}</span>
        </div>
        <button id="googleLoginBtn" type="button" class="login-btn" disabled={state.loginBusy} onClick={onGoogle}>
          {t('login.google')}
        </button>
        <p class="login-signup">
          {t('login.noAccount')}{' '}
          <button id="signupLink" type="button" class="login-link" onClick={() => store.handlers.onOpenLink?.('signup')}>
            {t('login.signup')}
          </button>
        </p>
        <p id="loginNotice">{render(state.loginNotice)}</p>
        <UpdateBanner store={store} />
        <LanguageSelect store={store} id="loginLanguage" />
        <p id="loginSafetyNotice" class="safety-notice">
          {t('safety.minorsNotice')}
        </p>
        {state.diagnosticsAvailable && (
          <details class="login-support">
            <summary>{t('support.title')}</summary>
            <SupportActions store={store} idPrefix="login" />
          </details>
        )}
        <VersionLine version={state.appVersion} className="login-version" />
      </div>
    </form>
  );
}
