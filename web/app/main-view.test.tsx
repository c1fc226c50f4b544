import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { MainView } from './main-view';
import { changeLanguage, textRef } from '../shell/texts';

let mount: HTMLElement;
let view: MainView;

beforeEach(() => {
  mount = document.createElement('div');
  mount.innerHTML = '<p>old</p>';
  document.body.append(mount);
  act(() => {
    view = new MainView(mount);
  });
});

afterEach(async () => {
  mount.remove();
  await changeLanguage('en');
});

const $ = <T extends Element = HTMLElement>(selector: string): T => {
  const element = mount.querySelector<T>(selector);
  if (element === null) throw new Error(`no ${selector}`);
  return element;
};

function type(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

describe('MainView', () => {
  it('replaces the mount element\u2019s children with the stage and the interface', () => {
    expect(mount.children).toHaveLength(2);
    expect(mount.children[0]).toBe(view.getStage());
    expect(view.getStage().id).toBe('stage');
    expect(view.getStage().childNodes).toHaveLength(0);
    expect($('#loginForm').hidden).toBe(false);
  });

  it('sets status, link and restart at once; a status alone clears the other two', () => {
    const store = view.getStore();
    view.setConversationStatus(textRef('conversation.status.planRequired'), 'planSignup', true);
    view.setConversationStatus(textRef('conversation.status.ready'));
    expect(store.getState()).toMatchObject({
      conversationStatus: textRef('conversation.status.ready'),
      conversationLink: null,
      conversationRestart: false,
    });
  });

  it('marks the log folder, the notices and the support actions available when registered', () => {
    const store = view.getStore();
    const exportDiagnostics = (): Promise<void> => Promise.resolve();
    const contact = (): Promise<void> => Promise.resolve();
    view.setOnOpenLogFolder(() => undefined);
    view.setOnOpenThirdPartyNotices(() => undefined);
    view.setSupportActions(exportDiagnostics, contact);
    expect(store.getState()).toMatchObject({
      logFolderAvailable: true,
      thirdPartyNoticesAvailable: true,
      diagnosticsAvailable: true,
    });
    expect(store.handlers.onExportDiagnostics).toBe(exportDiagnostics);
    expect(store.handlers.onOpenSupportContact).toBe(contact);
  });

  it('switches screens and keeps every other field', () => {
    view.setConversationStatus(textRef('conversation.status.standby'));
    act(() => view.showControls());
    expect($('#loginForm').hidden).toBe(true);
    expect($('#controls').hidden).toBe(false);
    act(() => view.showForm());
    expect($('#loginForm').hidden).toBe(false);
    expect(view.getStore().getState().conversationStatus).toEqual(textRef('conversation.status.standby'));
  });

  it('re-renders texts already on screen when the language changes', async () => {
    act(() => view.setLoginError(textRef('auth.error.wrongCredentials')));
    expect($('#loginError').textContent).toBe('Incorrect email or password.');
    await act(() => changeLanguage('ja'));
    expect($('#loginError').textContent).toBe('メールアドレスまたはパスワードが違います');
    expect($('.login-title').textContent).toBe('ログイン');
  });
});

describe('sign-in form', () => {
  it('keeps typed input across updates and is rebuilt empty by clearLoginInputs', () => {
    act(() => {
      type($('#emailInput'), 'a@example.com');
      type($('#passwordInput'), 'secret');
    });
    act(() => {
      view.setLoginBusy(true);
      view.setLoginError(textRef('auth.error.rejected'));
      view.setLoginNotice(textRef('login.notice.noAuthServer'));
      view.setAppVersion('1.2.3');
    });
    expect($<HTMLInputElement>('#emailInput').value).toBe('a@example.com');
    expect($<HTMLInputElement>('#passwordInput').value).toBe('secret');
    expect($<HTMLButtonElement>('#loginBtn').disabled).toBe(true);
    expect($('#loginBtn').textContent).toBe('Signing in…');
    expect($<HTMLButtonElement>('#googleLoginBtn').disabled).toBe(true);

    act(() => view.clearLoginInputs());
    expect($<HTMLInputElement>('#emailInput').value).toBe('');
    expect($<HTMLInputElement>('#passwordInput').value).toBe('');
    expect($('#loginError').textContent).toBe('');
    expect(view.getStore().getState()).toMatchObject({ loginClearCount: 1, loginBusy: true, loginNotice: textRef('login.notice.noAuthServer') });
  });

  it('submits the typed e-mail and password, empties the password and clears the error', () => {
    const onLogin = vi.fn();
    view.setOnLogin(onLogin);
    act(() => {
      view.setLoginError(textRef('auth.error.rejected'));
      type($('#emailInput'), 'a@example.com');
      type($('#passwordInput'), 'secret');
    });
    act(() => {
      $<HTMLFormElement>('#loginForm').dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
    expect(onLogin).toHaveBeenCalledWith('a@example.com', 'secret');
    expect($<HTMLInputElement>('#emailInput').value).toBe('a@example.com');
    expect($<HTMLInputElement>('#passwordInput').value).toBe('');
    expect(view.getStore().getState().loginError).toBeNull();
  });

  it('empties the password even when no sign-in handler is set, and keeps the error', () => {
    act(() => {
      view.setLoginError(textRef('auth.error.rejected'));
      type($('#passwordInput'), 'secret');
    });
    act(() => {
      $<HTMLFormElement>('#loginForm').dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
    expect($<HTMLInputElement>('#passwordInput').value).toBe('');
    expect(view.getStore().getState().loginError).toEqual(textRef('auth.error.rejected'));
  });

  it('resets its own support block when rebuilt', async () => {
    view.setSupportActions(
      () => Promise.reject(new Error('disk full')),
      () => Promise.resolve(),
    );
    act(() => view.setAppVersion('1.0.0'));
    await act(async () => {
      $<HTMLButtonElement>('#loginExportDiagnostics').click();
    });
    expect($('.login-support [role="alert"]').textContent).toBe('Could not save diagnostic information. Please try again or contact support.');
    act(() => view.clearLoginInputs());
    expect(mount.querySelector('.login-support [role="alert"]')).toBeNull();
    expect($('.login-version').textContent).toBe('Ostrel 1.0.0');
  });
});
