// The start's steps from sign-in on: the sign-in back end, the conversation lifecycle over the
// room client, the controllers and updates that follow its phase, and the page's own events.
import type { AuthSessionLike, SignInControllerLike } from '../shell/contracts/auth';
import type { AvatarControls } from '../shell/contracts/avatar';
import {
  isIdleEnd,
  isInConversation,
  type ConversationLifecycleLike,
  type ConversationPhaseLike,
  type MicControllerLike,
  type RoomClientLike,
} from '../shell/contracts/conversation';
import type { ScreenShareControllerLike } from '../shell/contracts/screen';
import type { UpdateControllerLike } from '../shell/contracts/updates';
import type { PreferenceStore } from '../shell/preference-store';
import { MIC_NOTICE_VERSION, isDebugUi, textRef } from '../shell/texts';
import type { UpdateSource } from '../shell/update-source';
import { isInteractiveTarget } from '../shell/window-drag';
import type { BootstrapFactories } from './factories';
import type { HostOrBrowser } from './host-or-browser';
import { logError, readOrNull } from './logged';
import type { MainView } from './main-view';

/** The in-conversation flag: the phase handler keeps it, the update button reads it. */
export interface InConversationFlag {
  value: boolean;
}

/** The sign-in gateway over the browser sign-in flow, and the session over it and the token vault. */
export function startAuth(make: BootstrapFactories, side: HostOrBrowser, view: MainView): AuthSessionLike {
  const flow = side.oauthFlow();
  const vault = side.tokenVault();
  const gateway = make.signInGateway(flow);
  const auth = make.authSession(gateway, vault);
  view.setLoginNotice(gateway.isReal() || !isDebugUi ? null : textRef('login.notice.noAuthServer'));
  return auth;
}

/** The lifecycle joins and leaves through the room client, and hears from it what happens in the room. */
export function startLifecycle(make: BootstrapFactories, auth: AuthSessionLike, room: RoomClientLike): ConversationLifecycleLike {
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
  return lifecycle;
}

/** A stored microphone notice counts only for the current notice's version. */
export async function startMic(
  make: BootstrapFactories,
  view: MainView,
  room: RoomClientLike,
  preferences: PreferenceStore,
): Promise<MicControllerLike> {
  const stored = await readOrNull(() => preferences.getMicNoticeAcceptance(), 'マイクの同意を読めませんでした');
  return make.micController(view, room, {
    accepted: stored?.version === MIC_NOTICE_VERSION,
    save: () => {
      preferences
        .setMicNoticeAcceptance({ version: MIC_NOTICE_VERSION, acceptedAt: new Date().toISOString() })
        .catch(logError('マイクの同意を保存できませんでした'));
    },
  });
}

/** The update banner and its buttons; installing during a conversation stops it first. */
export function startUpdates(
  make: BootstrapFactories,
  source: UpdateSource,
  view: MainView,
  version: string,
  lifecycle: ConversationLifecycleLike,
  inConversation: InConversationFlag,
): UpdateControllerLike {
  const updates = make.updateController(source);
  updates.setOnChange((update) => view.setUpdateView(update));
  view.setOnUpdateApply(() => {
    void updates.apply(inConversation.value, () => lifecycle.stop());
  });
  view.setOnUpdateDismiss(() => updates.dismiss());
  view.setAppVersion(version);
  updates.start();
  return updates;
}

/** What follows the conversation's phase besides the view. */
export interface PhaseFollowers {
  signIn: SignInControllerLike;
  mic: MicControllerLike;
  screenShare: ScreenShareControllerLike;
  updates: UpdateControllerLike;
  avatar: AvatarControls;
}

/** Every phase change reaches the controllers, the update button, the avatar's sleep and the view. */
export function wirePhases(
  make: BootstrapFactories,
  view: MainView,
  lifecycle: ConversationLifecycleLike,
  followers: PhaseFollowers,
  inConversation: InConversationFlag,
): void {
  const { signIn, mic, screenShare, updates, avatar } = followers;
  const backToForm: SignInControllerLike['backToForm'] = (text) => signIn.backToForm(text);
  const showStartFailure = (failure: unknown): void =>
    make.showStartFailure(view, failure, backToForm, () => updates.requireUpdate());
  lifecycle.setOnChange((phase) => {
    const inSession = phase.kind === 'inSession';
    screenShare.setRoomConnected(inSession);
    mic.setInSession(inSession);
    inConversation.value = isInConversation(phase);
    view.setUpdateInSession(inConversation.value);
    avatar.setSleeping(isIdleEnd(phase));
    showPhase(view, phase, (end) => make.showConversationEnd(view, end, showStartFailure, backToForm));
  });
  lifecycle.setOnQuotaWarning((remaining) => view.setQuotaWarning(remaining));
  view.setOnConversationRestart(() => lifecycle.start());
}

type ConversationEnd = NonNullable<ConversationPhaseLike['end']>;

function showPhase(view: MainView, phase: ConversationPhaseLike, showEnd: (end: ConversationEnd) => void): void {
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
      if (phase.end !== undefined) showEnd(phase.end);
      break;
  }
}

/** Leaving the page leaves the room; a click resumes audio and restarts a conversation ended by idling. */
export function wirePageEvents(room: RoomClientLike, lifecycle: ConversationLifecycleLike, avatar: AvatarControls): void {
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
}
