// The view's one observable record and its holder. Controllers write it through `MainView`;
// components render it and call the callbacks registered in `handlers`.
import { useSyncExternalStore } from 'preact/compat';

import type { ScreenShareSettingsView, ScreenShareStatus, TargetListItem, TargetRef } from './contracts/screen';
import type { UpdateView } from './contracts/updates';
import type { SiteLinkKey } from './site-links';
import { textRef, type LanguageCode, type TextRef } from './texts';
import type { ResizeDirection } from './contracts/commands';

export interface ScreenShareViewRecord {
  status: ScreenShareStatus;
  settings: ScreenShareSettingsView | null;
  available: boolean;
}

export interface ViewState {
  screen: 'login' | 'conversation';
  loginBusy: boolean;
  loginError: TextRef | null;
  loginNotice: TextRef | null;
  loginClearCount: number;
  authNotice: TextRef | null;
  conversationStatus: TextRef | null;
  conversationLink: SiteLinkKey | null;
  conversationRestart: boolean;
  quotaWarning: number | null;
  micButtonText: TextRef;
  micButtonDisabled: boolean;
  micNotice: boolean;
  screenShare: ScreenShareViewRecord | null;
  screenTargets: readonly TargetListItem[];
  update: UpdateView | null;
  updateInSession: boolean;
  appVersion: string;
  logFolderAvailable: boolean;
  thirdPartyNoticesAvailable: boolean;
  diagnosticsAvailable: boolean;
  overlay: boolean | null;
  windowChrome: boolean;
  controlsCollapsed: boolean;
  debugUi: boolean;
}

export const INITIAL_VIEW_STATE: Readonly<ViewState> = Object.freeze({
  screen: 'login',
  loginBusy: false,
  loginError: null,
  loginNotice: null,
  loginClearCount: 0,
  authNotice: null,
  conversationStatus: null,
  conversationLink: null,
  conversationRestart: false,
  quotaWarning: null,
  micButtonText: textRef('conversation.mic.turnOn'),
  micButtonDisabled: false,
  micNotice: false,
  screenShare: null,
  screenTargets: [],
  update: null,
  updateInSession: false,
  appVersion: '',
  logFolderAvailable: false,
  thirdPartyNoticesAvailable: false,
  diagnosticsAvailable: false,
  overlay: null,
  windowChrome: false,
  controlsCollapsed: false,
  debugUi: false,
});

/** The callback record; a control whose member is not set does nothing. */
export interface ViewHandlers {
  onLogin?: (email: string, password: string) => void;
  onGoogleLogin?: () => void;
  onConversationRestart?: () => void;
  onSignOut?: () => void;
  onMicToggle?: () => void;
  onMicNoticeAccept?: () => void;
  onMicNoticeDecline?: () => void;
  onSettingsOpen?: () => void;
  onScreenAccept?: (target: TargetRef) => void;
  onScreenDecline?: () => void;
  onScreenToggle?: () => void;
  onScreenChangeTarget?: (target: TargetRef) => void;
  onUpdateApply?: () => void;
  onUpdateDismiss?: () => void;
  onOpenLogFolder?: () => void;
  onOpenThirdPartyNotices?: () => void;
  onExportDiagnostics?: () => Promise<void>;
  onOpenSupportContact?: () => Promise<void>;
  onWindowMinimize?: () => void;
  onWindowClose?: () => void;
  onWindowResize?: (direction: ResizeDirection) => void;
  onOverlayChange?: (flag: boolean) => void;
  onControlsCollapsedChange?: (flag: boolean) => void;
  onOpenLink?: (key: SiteLinkKey) => void;
  onLanguageChange?: (code: LanguageCode) => void;
}

export type ViewListener = () => void;

export class ViewStore {
  private state_: Readonly<ViewState>;
  /** Components read a member at the moment of the user's action. */
  readonly handlers: ViewHandlers = {};
  private readonly listeners_ = new Set<ViewListener>();

  constructor(debugUi: boolean) {
    this.state_ = { ...INITIAL_VIEW_STATE, debugUi };
  }

  getState = (): Readonly<ViewState> => this.state_;

  subscribe = (listener: ViewListener): (() => void) => {
    // A wrapper per subscription, so that subscribing one function twice notifies it twice.
    const entry: ViewListener = () => listener();
    this.listeners_.add(entry);
    return () => {
      this.listeners_.delete(entry);
    };
  };

  /** A shallow merge into a new record, then every listener once, in subscription order. */
  update(patch: Partial<ViewState>): void {
    this.state_ = { ...this.state_, ...patch };
    for (const listener of [...this.listeners_]) listener();
  }
}

/** Renders the component again on every update of the store. */
export function useViewState(store: ViewStore): Readonly<ViewState> {
  return useSyncExternalStore(store.subscribe, store.getState);
}
