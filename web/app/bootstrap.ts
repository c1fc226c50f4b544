// The page's composition root: creates every adapter, client and controller once, in a fixed
// order, wires them to the one view and finally tries to restore the previous sign-in.
// Every awaited step finishes before the next begins, so the order below is the order of events.
import { restoreSession } from '../auth/session-restore';
import type { AuthSessionLike, SignInControllerLike } from '../shell/contracts/auth';
import type {
  ConversationLifecycleLike,
  MicControllerLike,
  RoomClientLike,
  VoiceLevelProviderLike,
} from '../shell/contracts/conversation';
import type { ScreenShareControllerLike } from '../shell/contracts/screen';
import type { UpdateControllerLike } from '../shell/contracts/updates';
import { envOrDefault } from '../shell/deployment';
import type { HostLogs } from '../shell/host-logs';
import type { PreferenceStore } from '../shell/preference-store';
import type { UpdateSource } from '../shell/update-source';
import type { WindowControl } from '../shell/window-control';
import {
  startAuth,
  startLifecycle,
  startMic,
  startUpdates,
  wirePageEvents,
  wirePhases,
  type InConversationFlag,
} from './conversation-steps';
import { DEFAULT_FACTORIES, type BootstrapFactories } from './factories';
import { chooseHostOrBrowser, type HostOrBrowser } from './host-or-browser';
import { logError, readOrNull } from './logged';
import type { MainView } from './main-view';
import {
  startControlsCollapsed,
  startLanguage,
  startOverlay,
  wireLanguageSwitch,
  wireLinks,
  wireSupport,
  wireWindowChrome,
} from './shell-steps';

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

export async function bootstrap(overrides: Partial<BootstrapFactories> = {}): Promise<Page> {
  const make: BootstrapFactories = { ...DEFAULT_FACTORIES, ...overrides };
  const side = chooseHostOrBrowser(make);

  const logs = captureConsole(make, side);
  const { voice, updateSource, version, room } = await startClients(make, side);
  const mount = findMount();

  const preferences = side.preferenceStore();
  await startLanguage(preferences);

  // From here on the page shows the sign-in screen.
  const view = make.mainView(mount);
  const avatar = make.avatar();
  make.preloadDeferred();

  const windowControl = side.windowControl();
  if (windowControl.isAvailable()) {
    await startOverlay(view, windowControl, preferences, avatar);
    wireWindowChrome(make, view, windowControl);
  }
  await startControlsCollapsed(view, preferences);

  const linkOpener = side.linkOpener();
  wireSupport(view, logs, side.openThirdPartyNotices);
  wireLinks(view, linkOpener);
  wireLanguageSwitch(view, preferences);

  const screenCapture = side.screenCapture();
  const auth = startAuth(make, side, view);
  const lifecycle = startLifecycle(make, auth, room);

  const signIn = make.signInController(view, auth, lifecycle, voice);
  const mic = await startMic(make, view, room, preferences);
  const screenShare = make.screenShare(view, room, screenCapture);

  const inConversation: InConversationFlag = { value: false };
  const updates = startUpdates(make, updateSource, view, version, lifecycle, inConversation);
  wirePhases(make, view, lifecycle, { signIn, mic, screenShare, updates, avatar }, inConversation);
  wirePageEvents(room, lifecycle, avatar);

  await restoreSession(auth, signIn, view);

  return { logs, version, preferences, view, windowControl, auth, lifecycle, signIn, mic, screenShare, updates, room };
}

/** With the host, console lines reach the host log from here on; a plain browser has no log. */
function captureConsole(make: BootstrapFactories, side: HostOrBrowser): HostLogs | null {
  const logs = side.hostLogs();
  if (logs !== null) make.installConsoleCapture(logs);
  return logs;
}

interface Clients {
  voice: VoiceLevelProviderLike;
  updateSource: UpdateSource;
  version: string;
  room: RoomClientLike;
}

/** The clients that need no view; the room client sends the application's version with each session request. */
async function startClients(make: BootstrapFactories, side: HostOrBrowser): Promise<Clients> {
  const apiBaseUrl = envOrDefault(import.meta.env.VITE_BACKEND_API_BASE, '');
  const voice = make.voiceLevelProvider();
  const updateSource = side.updateSource();
  const version = (await readOrNull(() => updateSource.currentVersion(), 'アプリの版を読めませんでした')) ?? '';
  const room = make.roomClient(apiBaseUrl, version);
  room.setOnAudioTrack((track) => {
    voice.setTrack(track).catch(logError('声の大きさを測れませんでした'));
  });
  return { voice, updateSource, version, room };
}

function findMount(): HTMLElement {
  const mount = document.getElementById('app');
  if (mount === null) throw new Error('#appが見つかりません');
  return mount;
}
