// The page's composition root: creates every adapter, client and controller once, in a fixed
// order, wires them to the one view and finally tries to restore the previous sign-in.
// Every awaited step finishes before the next begins, so the order below is the order of events.
import type { AuthSessionLike, SignInControllerLike } from '../shell/contracts/auth';
import type { AvatarControls } from '../shell/contracts/avatar';
import {
  isIdleEnd,
  isInConversation,
  type ConversationLifecycleLike,
  type MicControllerLike,
  type RoomClientLike,
} from '../shell/contracts/conversation';
import type { ScreenShareControllerLike } from '../shell/contracts/screen';
import type { UpdateControllerLike } from '../shell/contracts/updates';
import { envOrDefault } from '../shell/deployment';
import { DEFAULT_FACTORIES, type BootstrapFactories } from './factories';
import type { HostLogs } from '../shell/host-logs';
import type { MainView } from './main-view';
import type { PreferenceStore } from '../shell/preference-store';
import { restoreSession } from '../auth/session-restore';
import { SITE_LINKS, type SiteLinkKey } from '../shell/site-links';
import { MIC_NOTICE_VERSION, changeLanguage, isDebugUi, isSupportedLanguage, textRef } from '../shell/texts';
import type { WindowControl } from '../shell/window-control';
import { isInteractiveTarget } from '../shell/window-drag';

/** Everything the bootstrap made, for the entry module and for tests. */
export interface Page {
  logs: HostLogs | null;
  version: string;
  preferences: PreferenceStore;
  view: MainView;
  windowControl: WindowControl;
  auth: AuthSessionLike;
  lifecycle: ConversationLifecycleLike;
  signIn: SignInControllerLike;
  mic: MicControllerLike;
  screenShare: ScreenShareControllerLike;
  updates: UpdateControllerLike;
  room: RoomClientLike;
}

function logError(message: string): (error: unknown) => void {
  return (error) => console.error(`[shell] ${message}`, error);
}

/** A host read at start-up: a failure is logged and read as null. */
async function readOrNull<T>(read: () => Promise<T | null>, message: string): Promise<T | null> {
  try {
    return await read();
  } catch (error) {
    logError(message)(error);
    return null;
  }
}

/** Overlay mode: transparent page and canvas, window above the others. */
function applyOverlay(flag: boolean, view: MainView, windowControl: WindowControl, avatar: AvatarControls): void {
  document.documentElement.classList.toggle('overlay', flag);
  avatar.setTransparentBackground(flag);
  windowControl.setAlwaysOnTop(flag).catch(logError('常に手前に表示を切り替えられませんでした'));
  view.setOverlay(flag);
}

export async function bootstrap(overrides: Partial<BootstrapFactories> = {}): Promise<Page> {
  const make: BootstrapFactories = { ...DEFAULT_FACTORIES, ...overrides };

  // 1. Console capture, only with the host.
  let logs: HostLogs | null = null;
  if (make.isHosted()) {
    logs = make.hostLogs();
    make.installConsoleCapture(logs);
  }

  // 2. Clients that need no view.
  const apiBaseUrl = envOrDefault(import.meta.env.VITE_BACKEND_API_BASE, '');
  const voice = make.voiceLevelProvider();
  const updateSource = make.updateSource(make.isHosted());
  let version = '';
  try {
    version = await updateSource.currentVersion();
  } catch (error) {
    logError('アプリの版を読めませんでした')(error);
  }
  const room = make.roomClient(apiBaseUrl, version);
  room.setOnAudioTrack((track) => {
    voice.setTrack(track).catch(logError('声の大きさを測れませんでした'));
  });

  // 3. Mount element.
  const mount = document.getElementById('app');
  if (mount === null) throw new Error('#appが見つかりません');

  // 4. Language: only a supported stored code counts.
  const preferences = make.preferenceStore(make.isHosted());
  const storedLanguage = await readOrNull(() => preferences.getLanguage(), '言語の設定を読めませんでした');
  await changeLanguage(isSupportedLanguage(storedLanguage) ? storedLanguage : 'en');

  // 5. View: from here on the page shows the sign-in screen.
  const view = make.mainView(mount);
  const avatar = make.avatar();
  make.preloadDeferred();

  // 6. Window control, overlay and chrome: only with the host.
  const windowControl = make.windowControl(make.isHosted());
  if (windowControl.isAvailable()) {
    const storedOverlay = await readOrNull(() => preferences.getOverlay(), '重ね表示の設定を読めませんでした');
    // Applied at every start, so the window's always-on-top state is set explicitly.
    applyOverlay(storedOverlay === true, view, windowControl, avatar);
    view.setOnOverlayChange((flag) => {
      applyOverlay(flag, view, windowControl, avatar);
      preferences.setOverlay(flag).catch(logError('重ね表示の設定を保存できませんでした'));
    });
    view.setWindowChrome(true);
    view.setOnWindowMinimize(() => {
      windowControl.minimize().catch(logError('ウィンドウを最小化できませんでした'));
    });
    view.setOnWindowClose(() => {
      windowControl.close().catch(logError('ウィンドウを閉じられませんでした'));
    });
    view.setOnWindowResize((direction) => {
      windowControl.startResizeDragging(direction).catch(logError('ウィンドウの大きさを変えられませんでした'));
    });
    make.installWindowDrag(document, () => windowControl.startDragging());
  }

  // 7. Collapsed controls.
  const storedCollapsed = await readOrNull(() => preferences.getControlsCollapsed(), 'メニューの設定を読めませんでした');
  view.setControlsCollapsed(storedCollapsed === true);
  view.setOnControlsCollapsedChange((flag) => {
    preferences.setControlsCollapsed(flag).catch(logError('メニューの設定を保存できませんでした'));
  });

  // 8. Links, support and the language switch.
  const linkOpener = make.linkOpener(make.isHosted());
  if (logs !== null) {
    const hostLogs = logs;
    view.setSupportActions(
      () => hostLogs.exportDiagnostics(),
      () => hostLogs.openSupportContact(),
    );
  }
  if (make.isHosted()) {
    view.setOnOpenThirdPartyNotices(() => {
      make.openThirdPartyNotices().catch(logError('ライセンスの一覧を開けませんでした'));
    });
  }
  view.setOnOpenLink((key: SiteLinkKey) => {
    const address = SITE_LINKS[key];
    if (address === undefined) {
      logError('リンクを開けませんでした')(new Error(`リンク先が設定されていません: ${key}`));
      return;
    }
    linkOpener.open(address).catch(logError('リンクを開けませんでした'));
  });
  view.setOnLanguageChange((code) => {
    changeLanguage(code).catch(logError('言語を切り替えられませんでした'));
    preferences.setLanguage(code).catch(logError('言語の設定を保存できませんでした'));
  });

  // 9. Sign-in back end.
  const screenCapture = make.screenCapture(make.isHosted());
  const oauthFlow = make.oauthFlow(make.isHosted());
  const tokenVault = make.tokenVault(make.isHosted());
  const gateway = make.signInGateway(oauthFlow);
  const auth = make.authSession(gateway, tokenVault);
  view.setLoginNotice(gateway.isReal() || !isDebugUi ? null : textRef('login.notice.noAuthServer'));

  // 10. Conversation lifecycle over the room client.
  const lifecycle = make.conversationLifecycle({
    connect: (key, signal) => make.connectWithToken(auth, room, key, signal),
    disconnect: () => room.disconnect(),
    hasAgent: () => room.hasAgent(),
  });
  room.setOnAgentJoined(() => lifecycle.notifyAgentJoined());
  room.setOnAgentLeft(() => lifecycle.notifyAgentLeft());
  room.setOnSessionEvent((event) => lifecycle.notifyEvent(event));
  room.setOnDisconnected((reason) => lifecycle.notifyDisconnected(reason));
  room.setOnReconnecting(() => lifecycle.notifyReconnecting());
  room.setOnReconnected(() => lifecycle.notifyReconnected());

  // 11. Controllers.
  const signIn = make.signInController(view, auth, lifecycle, voice);
  const storedNotice = await readOrNull(() => preferences.getMicNoticeAcceptance(), 'マイクの同意を読めませんでした');
  const mic = make.micController(view, room, {
    accepted: storedNotice?.version === MIC_NOTICE_VERSION,
    save: () => {
      preferences
        .setMicNoticeAcceptance({ version: MIC_NOTICE_VERSION, acceptedAt: new Date().toISOString() })
        .catch(logError('マイクの同意を保存できませんでした'));
    },
  });
  const screenShare = make.screenShare(view, room, screenCapture);
  // The update controller exists by the time a conversation can fail to start.
  let updates: UpdateControllerLike | null = null;
  const showStartFailure = (failure: unknown): void =>
    make.showStartFailure(view, failure, (text) => signIn.backToForm(text), () => updates?.requireUpdate() ?? Promise.resolve());

  // 12. Updates.
  let inConversationFlag = false;
  const updateController = make.updateController(updateSource);
  updates = updateController;
  updateController.setOnChange((update) => view.setUpdateView(update));
  view.setOnUpdateApply(() => {
    void updateController.apply(inConversationFlag, () => lifecycle.stop());
  });
  view.setOnUpdateDismiss(() => updateController.dismiss());
  view.setAppVersion(version);
  updateController.start();

  // 13. Lifecycle wiring.
  lifecycle.setOnChange((phase) => {
    const inSession = phase.kind === 'inSession';
    screenShare.setRoomConnected(inSession);
    mic.setInSession(inSession);
    inConversationFlag = isInConversation(phase);
    view.setUpdateInSession(inConversationFlag);
    avatar.setSleeping(isIdleEnd(phase));
    switch (phase.kind) {
      case 'idle':
        break;
      case 'entering':
        view.setConversationStatus(textRef('conversation.status.preparing'));
        view.setQuotaWarning(null);
        break;
      case 'inSession':
        view.setConversationStatus(textRef('conversation.status.ready'));
        break;
      case 'reconnecting':
        view.setConversationStatus(textRef('conversation.status.reconnecting'));
        break;
      case 'ended':
        if (phase.end !== undefined) {
          make.showConversationEnd(view, phase.end, showStartFailure, (text) => signIn.backToForm(text));
        }
        break;
    }
  });
  lifecycle.setOnQuotaWarning((remaining) => view.setQuotaWarning(remaining));
  view.setOnConversationRestart(() => lifecycle.start());

  // 14. Page events.
  window.addEventListener(
    'beforeunload',
    () => {
      room.disconnect().catch(() => undefined);
      avatar.releaseInstance();
    },
    { passive: true },
  );
  document.body.addEventListener('click', (event) => {
    room.ensureAudioPlayback().catch(logError('音声を再生できませんでした'));
    if (isIdleEnd(lifecycle.getPhase()) && !isInteractiveTarget(event.target)) lifecycle.start();
  });

  // 15. Session restore.
  await restoreSession(auth, signIn, view);

  return {
    logs,
    version,
    preferences,
    view,
    windowControl,
    auth,
    lifecycle,
    signIn,
    mic,
    screenShare,
    updates: updateController,
    room,
  };
}
