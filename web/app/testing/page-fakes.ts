// The edges of a whole page under test: an identity service that accepts everyone, preferences
// kept in memory, and the real auth session and sign-in controller on top of them.
import { AuthSession } from '../../auth/auth-session';
import { createSignInController, type AvatarEntry } from '../../auth/sign-in-controller';
import type { AuthGateway, SignedInSession, TokenVault } from '../../auth/types';
import type { BootstrapFactories } from '../factories';
import type { VoiceLevelProviderLike } from '../../shell/contracts/conversation';
import type { MicNoticeAcceptance } from '../../shell/contracts/commands';
import type { PreferenceStore } from '../../shell/preference-store';

class AcceptingGateway implements AuthGateway {
  issued = 0;
  isReal(): boolean {
    return true;
  }
  private session_(): SignedInSession {
    this.issued += 1;
    const expiresAt = new Date(Date.now() + 3_600_000).toISOString();
    return { displayName: 'Test User', accessToken: `access-${this.issued}`, expiresAt, refreshToken: 'refresh-1' };
  }
  async signIn(): Promise<SignedInSession> {
    return this.session_();
  }
  async signInWithBrowser(): Promise<SignedInSession> {
    return this.session_();
  }
  async refresh(): Promise<SignedInSession> {
    return this.session_();
  }
  async signOut(): Promise<void> {}
}

export class MemoryVault implements TokenVault {
  token: string | null = null;
  async get(): Promise<string | null> {
    return this.token;
  }
  async set(token: string): Promise<void> {
    this.token = token;
  }
  async delete(): Promise<void> {
    this.token = null;
  }
}

export class MemoryPreferences implements PreferenceStore {
  language: string | null = null;
  overlay: boolean | null = null;
  collapsed: boolean | null = null;
  micNotice: MicNoticeAcceptance | null = null;
  async getLanguage() {
    return this.language;
  }
  async setLanguage(code: string) {
    this.language = code;
  }
  async getOverlay() {
    return this.overlay;
  }
  async setOverlay(flag: boolean) {
    this.overlay = flag;
  }
  async getControlsCollapsed() {
    return this.collapsed;
  }
  async setControlsCollapsed(flag: boolean) {
    this.collapsed = flag;
  }
  async getMicNoticeAcceptance() {
    return this.micNotice;
  }
  async setMicNoticeAcceptance(acceptance: MicNoticeAcceptance) {
    this.micNotice = acceptance;
  }
}

/** Sign-in over the accepting gateway, with the real session and controller (and the avatar, when given). */
export function signInOverrides(
  preferences: PreferenceStore = new MemoryPreferences(),
  avatar: AvatarEntry<VoiceLevelProviderLike> | null = null,
): Pick<BootstrapFactories, 'signInGateway' | 'tokenVault' | 'authSession' | 'signInController' | 'preferenceStore'> {
  const gateway = new AcceptingGateway();
  const auth = new AuthSession(gateway, new MemoryVault());
  return {
    preferenceStore: () => preferences,
    signInGateway: () => gateway,
    tokenVault: () => new MemoryVault(),
    authSession: () => auth,
    signInController: (view, _auth, lifecycle, voice) => createSignInController(view, auth, lifecycle, voice, avatar),
  };
}
