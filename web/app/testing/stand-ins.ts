// Minimal stand-ins for the clients and controllers whose real versions live in other modules.
// Each has the interface the bootstrap relies on and does nothing visible: the page still starts,
// shows the sign-in form and stays usable. The default factories replace them one by one.
import type { AuthSessionLike, OAuthFlowLike, SignInControllerLike, SignInGatewayLike, TokenVaultLike } from '../../shell/contracts/auth';
import type { AvatarControls } from '../../shell/contracts/avatar';
import type {
  ConversationLifecycleLike,
  ConversationPhaseLike,
  MicControllerLike,
  RoomClientLike,
  VoiceLevelProviderLike,
} from '../../shell/contracts/conversation';

export class StandInVoiceLevel implements VoiceLevelProviderLike {
  setTrack(_track: unknown): Promise<void> {
    return Promise.resolve();
  }
}

export class StandInRoomClient implements RoomClientLike {
  setOnAudioTrack(): void {}
  setOnAgentJoined(): void {}
  setOnAgentLeft(): void {}
  setOnSessionEvent(): void {}
  setOnDisconnected(): void {}
  setOnReconnecting(): void {}
  setOnReconnected(): void {}
  connect(): Promise<void> {
    return Promise.reject(new Error('会話の接続はまだ使えません'));
  }
  disconnect(): Promise<void> {
    return Promise.resolve();
  }
  hasAgent(): boolean {
    return false;
  }
  ensureAudioPlayback(): Promise<void> {
    return Promise.resolve();
  }
  getIsMicrophoneEnabled(): boolean {
    return false;
  }
  setMicrophoneEnabled(): Promise<void> {
    return Promise.reject(new Error('マイクはまだ使えません'));
  }
  sendBytes(): Promise<void> {
    return Promise.reject(new Error('会話の部屋がありません'));
  }
}

export class StandInTokenVault implements TokenVaultLike {
  get(): Promise<string | null> {
    return Promise.resolve(null);
  }
  set(_token: string): Promise<void> {
    return Promise.resolve();
  }
  delete(): Promise<void> {
    return Promise.resolve();
  }
}

export class StandInOAuthFlow implements OAuthFlowLike {
  run(): Promise<string> {
    return Promise.reject(new Error('ブラウザでのログインはまだ使えません'));
  }
}

export class StandInGateway implements SignInGatewayLike {
  isReal(): boolean {
    return false;
  }
}

export class StandInAuthSession implements AuthSessionLike {
  isSignedIn(): boolean {
    return false;
  }
  tryRestoreSession(): Promise<'none'> {
    return Promise.resolve('none');
  }
  getValidAccessToken(): Promise<string | null> {
    return Promise.resolve(null);
  }
  refreshAccessToken(): Promise<string | null> {
    return Promise.resolve(null);
  }
}

export class StandInLifecycle implements ConversationLifecycleLike {
  private readonly phase_: ConversationPhaseLike = { kind: 'idle' };
  start(): void {}
  stop(): Promise<void> {
    return Promise.resolve();
  }
  getPhase(): ConversationPhaseLike {
    return this.phase_;
  }
  setOnChange(): void {}
  setOnQuotaWarning(): void {}
  notifyAgentJoined(): void {}
  notifyAgentLeft(): void {}
  notifyEvent(): void {}
  notifyDisconnected(): void {}
  notifyReconnecting(): void {}
  notifyReconnected(): void {}
}

export class StandInSignInController implements SignInControllerLike {
  afterSignIn(): Promise<void> {
    return Promise.resolve();
  }
  backToForm(): void {}
}

export class StandInMicController implements MicControllerLike {
  setInSession(): void {}
}

export const STAND_IN_AVATAR: AvatarControls = {
  setSleeping(): void {},
  releaseInstance(): void {},
  setTransparentBackground(): void {},
};
