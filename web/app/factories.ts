// Everything the bootstrap creates, made through one record of factories. The bootstrap fixes the
// order; a test replaces single entries without touching it. Each feature states its entries in
// its own types; the record below needs of them only what the bootstrap uses.
import { authFactories } from '../auth/factories';
import { avatarControls, avatarEntry, preloadAvatar } from '../avatar/entry';
import { preloadRoomLibrary } from '../conversation/deferred-room';
import { CONVERSATION_FACTORIES } from '../conversation/factories';
import { SCREEN_FACTORIES } from '../screen/factories';
import { isHosted } from '../shell/bridge';
import { installConsoleCapture } from '../shell/console-capture';
import type {
  AuthSessionLike,
  OAuthFlowLike,
  SignInControllerLike,
  SignInGatewayLike,
  TokenVaultLike,
} from '../shell/contracts/auth';
import type { AvatarControls } from '../shell/contracts/avatar';
import type {
  ConversationLifecycleLike,
  ConversationPhaseLike,
  MicControllerLike,
  MicNoticeRecord,
  RoomClientLike,
  RoomPort,
  VoiceLevelProviderLike,
} from '../shell/contracts/conversation';
import type { ScreenCapture, ScreenShareControllerLike } from '../shell/contracts/screen';
import type { UpdateControllerLike } from '../shell/contracts/updates';
import { HostLogs, openThirdPartyNotices } from '../shell/host-logs';
import { BrowserLinkOpener, HostLinkOpener, type LinkOpener } from '../shell/link-opener';
import { MainView } from './main-view';
import { BrowserPreferenceStore, HostPreferenceStore, type PreferenceStore } from '../shell/preference-store';
import { UpdateController } from '../shell/update-controller';
import { BrowserUpdateSource, HostUpdateSource, type UpdateSource } from '../shell/update-source';
import { BrowserWindowControl, HostWindowControl, type WindowControl } from '../shell/window-control';
import { installWindowDrag } from '../shell/window-drag';

export interface BootstrapFactories {
  /** Asked once, at the start: the answer cannot change while the page lives. */
  isHosted(): boolean;

  // Console capture with redaction (web/shell, console capture).
  hostLogs(): HostLogs;
  installConsoleCapture(logs: HostLogs): void;

  // Shell adapters (web/shell).
  updateSource(hosted: boolean): UpdateSource;
  preferenceStore(hosted: boolean): PreferenceStore;
  mainView(mount: HTMLElement): MainView;
  windowControl(hosted: boolean): WindowControl;
  installWindowDrag(document: Document, startDragging: () => Promise<void>): () => void;
  linkOpener(hosted: boolean): LinkOpener;
  openThirdPartyNotices(): Promise<void>;

  // Room client and voice level (web/conversation).
  voiceLevelProvider(): VoiceLevelProviderLike;
  roomClient(apiBaseUrl: string, version: string): RoomClientLike;

  // Sign-in (web/auth): browser flow, token vault, user-pool gateway, session, controller.
  screenCapture(hosted: boolean): ScreenCapture;
  oauthFlow(hosted: boolean): OAuthFlowLike;
  tokenVault(hosted: boolean): TokenVaultLike;
  signInGateway(flow: OAuthFlowLike): SignInGatewayLike;
  authSession(gateway: SignInGatewayLike, vault: TokenVaultLike): AuthSessionLike;
  signInController(
    view: MainView,
    auth: AuthSessionLike,
    lifecycle: ConversationLifecycleLike,
    voice: VoiceLevelProviderLike,
  ): SignInControllerLike;

  // Conversation lifecycle, its outcomes in the view and the microphone (web/conversation).
  conversationLifecycle(port: RoomPort): ConversationLifecycleLike;
  connectWithToken(auth: AuthSessionLike, room: RoomClientLike, idempotencyKey: string, signal?: AbortSignal): Promise<void>;
  showStartFailure(
    view: MainView,
    failure: unknown,
    backToForm: SignInControllerLike['backToForm'],
    requireUpdate: () => Promise<void>,
  ): void;
  showConversationEnd(
    view: MainView,
    end: NonNullable<ConversationPhaseLike['end']>,
    showStartFailure: (failure: unknown) => void,
    backToForm: SignInControllerLike['backToForm'],
  ): void;
  micController(view: MainView, room: RoomClientLike, notice: MicNoticeRecord): MicControllerLike;

  // Screen sharing (web/screen).
  screenShare(view: MainView, room: RoomClientLike, capture: ScreenCapture): ScreenShareControllerLike;

  // Updates (update controller).
  updateController(source: UpdateSource): UpdateControllerLike;

  // The avatar (web/avatar).
  avatar(): AvatarControls;

  /** Starts loading, in the background, what the page split off its first chunk (avatar renderer, room library). */
  preloadDeferred(): void;
}

/** Runs the task once the next frame has been produced (a task queued from a frame callback). */
function afterNextFrame(task: () => void): void {
  requestAnimationFrame(() => setTimeout(task, 0));
}

export const DEFAULT_FACTORIES: BootstrapFactories = {
  isHosted,

  hostLogs: () => new HostLogs(),
  installConsoleCapture: (logs) => installConsoleCapture(logs),

  updateSource: (hosted) => (hosted ? new HostUpdateSource() : new BrowserUpdateSource()),
  preferenceStore: (hosted) => (hosted ? new HostPreferenceStore() : new BrowserPreferenceStore()),
  mainView: (mount) => new MainView(mount),
  windowControl: (hosted) => (hosted ? new HostWindowControl() : new BrowserWindowControl()),
  installWindowDrag,
  linkOpener: (hosted) => (hosted ? new HostLinkOpener() : new BrowserLinkOpener()),
  openThirdPartyNotices,

  // Room client, voice level, lifecycle, outcomes and microphone (web/conversation).
  ...CONVERSATION_FACTORIES,

  // Browser flow, token vault, user-pool gateway, session and sign-in controller (web/auth).
  ...authFactories(avatarEntry),

  // Screen capture client and screen-share controller (web/screen).
  ...SCREEN_FACTORIES,

  // Checks, downloads and installs over the update source; never starts without one.
  updateController: (source) => new UpdateController(source),

  // The avatar manager and graphics context (web/avatar).
  avatar: () => avatarControls,

  // After the sign-in form has been painted, so that it never waits for these.
  preloadDeferred: () =>
    afterNextFrame(() => {
      preloadAvatar();
      preloadRoomLibrary();
    }),
};
