// The page's one view object. Controllers call its setters and register their callbacks here;
// they never touch the page's elements. No setter checks or transforms what it is given.
import { render } from 'preact';

import type { ScreenShareSettingsView, ScreenShareStatus, TargetListItem, TargetRef } from '../shell/contracts/screen';
import type { UpdateView } from '../shell/contracts/updates';
import type { SiteLinkKey } from '../shell/site-links';
import { isDebugUi, type LanguageCode, type TextRef } from '../shell/texts';
import { ViewRoot } from './ViewRoot';
import { ViewStore } from '../shell/view-state';
import type { ResizeDirection } from '../shell/contracts/commands';

export interface MainViewOptions {
  debugUi?: boolean;
}

export class MainView {
  private readonly store_: ViewStore;
  private readonly stage_: HTMLDivElement;

  constructor(mount: HTMLElement, options: MainViewOptions = {}) {
    this.store_ = new ViewStore(options.debugUi ?? isDebugUi);
    const document = mount.ownerDocument;
    this.stage_ = document.createElement('div');
    this.stage_.id = 'stage';
    const ui = document.createElement('div');
    mount.replaceChildren(this.stage_, ui);
    render(<ViewRoot store={this.store_} />, ui);
  }

  /** The store behind the view; for components and tests, not for controllers. */
  getStore(): ViewStore {
    return this.store_;
  }

  getStage(): HTMLElement {
    return this.stage_;
  }

  setLoginError(text: TextRef | null): void {
    this.store_.update({ loginError: text });
  }
  setLoginBusy(busy: boolean): void {
    this.store_.update({ loginBusy: busy });
  }
  setLoginNotice(text: TextRef | null): void {
    this.store_.update({ loginNotice: text });
  }
  setAuthNotice(text: TextRef | null): void {
    this.store_.update({ authNotice: text });
  }
  /** Sets all three at once: a status alone clears any link and hides the restart button. */
  setConversationStatus(status: TextRef | null, link: SiteLinkKey | null = null, restart = false): void {
    this.store_.update({ conversationStatus: status, conversationLink: link, conversationRestart: restart });
  }
  setQuotaWarning(remaining: number | null): void {
    this.store_.update({ quotaWarning: remaining });
  }
  /** A new count builds the sign-in form afresh, which empties both fields. */
  clearLoginInputs(): void {
    this.store_.update({ loginClearCount: this.store_.getState().loginClearCount + 1, loginError: null });
  }
  setMicNoticeVisible(visible: boolean): void {
    this.store_.update({ micNotice: visible });
  }
  showControls(): void {
    this.store_.update({ screen: 'conversation' });
  }
  showForm(): void {
    this.store_.update({ screen: 'login' });
  }
  setMicButtonText(text: TextRef): void {
    this.store_.update({ micButtonText: text });
  }
  setMicButtonDisabled(disabled: boolean): void {
    this.store_.update({ micButtonDisabled: disabled });
  }
  renderScreenShare(status: ScreenShareStatus, settings: ScreenShareSettingsView | null, available: boolean): void {
    this.store_.update({ screenShare: { status, settings, available } });
  }
  setScreenTargets(targets: readonly TargetListItem[]): void {
    this.store_.update({ screenTargets: targets });
  }
  setUpdateView(view: UpdateView | null): void {
    this.store_.update({ update: view });
  }
  setUpdateInSession(inSession: boolean): void {
    this.store_.update({ updateInSession: inSession });
  }
  setAppVersion(version: string): void {
    this.store_.update({ appVersion: version });
  }
  setOverlay(overlay: boolean): void {
    this.store_.update({ overlay });
  }
  setWindowChrome(shown: boolean): void {
    this.store_.update({ windowChrome: shown });
  }
  setControlsCollapsed(collapsed: boolean): void {
    this.store_.update({ controlsCollapsed: collapsed });
  }

  setOnLogin(handler: (email: string, password: string) => void): void {
    this.store_.handlers.onLogin = handler;
  }
  setOnGoogleLogin(handler: () => void): void {
    this.store_.handlers.onGoogleLogin = handler;
  }
  setOnConversationRestart(handler: () => void): void {
    this.store_.handlers.onConversationRestart = handler;
  }
  setOnSignOut(handler: () => void): void {
    this.store_.handlers.onSignOut = handler;
  }
  setOnMicToggle(handler: () => void): void {
    this.store_.handlers.onMicToggle = handler;
  }
  setOnMicNoticeAccept(handler: () => void): void {
    this.store_.handlers.onMicNoticeAccept = handler;
  }
  setOnMicNoticeDecline(handler: () => void): void {
    this.store_.handlers.onMicNoticeDecline = handler;
  }
  setOnSettingsOpen(handler: () => void): void {
    this.store_.handlers.onSettingsOpen = handler;
  }
  setOnScreenAccept(handler: (target: TargetRef) => void): void {
    this.store_.handlers.onScreenAccept = handler;
  }
  setOnScreenDecline(handler: () => void): void {
    this.store_.handlers.onScreenDecline = handler;
  }
  setOnScreenToggle(handler: () => void): void {
    this.store_.handlers.onScreenToggle = handler;
  }
  setOnScreenChangeTarget(handler: (target: TargetRef) => void): void {
    this.store_.handlers.onScreenChangeTarget = handler;
  }
  setOnUpdateApply(handler: () => void): void {
    this.store_.handlers.onUpdateApply = handler;
  }
  setOnUpdateDismiss(handler: () => void): void {
    this.store_.handlers.onUpdateDismiss = handler;
  }
  setOnOpenLogFolder(handler: () => void): void {
    this.store_.handlers.onOpenLogFolder = handler;
    this.store_.update({ logFolderAvailable: true });
  }
  setOnOpenThirdPartyNotices(handler: () => void): void {
    this.store_.handlers.onOpenThirdPartyNotices = handler;
    this.store_.update({ thirdPartyNoticesAvailable: true });
  }
  setSupportActions(exportDiagnostics: () => Promise<void>, openSupportContact: () => Promise<void>): void {
    this.store_.handlers.onExportDiagnostics = exportDiagnostics;
    this.store_.handlers.onOpenSupportContact = openSupportContact;
    this.store_.update({ diagnosticsAvailable: true });
  }
  setOnWindowMinimize(handler: () => void): void {
    this.store_.handlers.onWindowMinimize = handler;
  }
  setOnWindowClose(handler: () => void): void {
    this.store_.handlers.onWindowClose = handler;
  }
  setOnWindowResize(handler: (direction: ResizeDirection) => void): void {
    this.store_.handlers.onWindowResize = handler;
  }
  setOnOverlayChange(handler: (flag: boolean) => void): void {
    this.store_.handlers.onOverlayChange = handler;
  }
  setOnControlsCollapsedChange(handler: (flag: boolean) => void): void {
    this.store_.handlers.onControlsCollapsedChange = handler;
  }
  setOnOpenLink(handler: (key: SiteLinkKey) => void): void {
    this.store_.handlers.onOpenLink = handler;
  }
  setOnLanguageChange(handler: (code: LanguageCode) => void): void {
    this.store_.handlers.onLanguageChange = handler;
  }
}
