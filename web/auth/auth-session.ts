import { OstrelAuthError, isTransientAuthFailure } from './errors';
import type { AuthGateway, SignedInSession, TokenVault } from './types';

export type RestoreResult = 'restored' | 'unreachable' | 'none';

/**
 * The page's one record of who is signed in. One interactive sign-in runs at a time; restores and
 * refreshes are not serialised, but one that completes after a sign-out or after another sign-in
 * belongs to a session that no longer exists: its result is dropped and any refresh token it
 * received is revoked instead of stored. The generation counter tells them apart.
 */
export class AuthSession {
  private readonly gateway_: AuthGateway;
  private readonly tokenStore_: TokenVault;
  private session_: SignedInSession | null = null;
  private signingIn_ = false;
  private generation_ = 0;

  constructor(gateway: AuthGateway, tokenStore: TokenVault) {
    this.gateway_ = gateway;
    this.tokenStore_ = tokenStore;
  }

  signIn(email: string, password: string): Promise<void> {
    return this.interactive_(() => this.gateway_.signIn({ email, password }));
  }

  signInWithBrowser(): Promise<void> {
    return this.interactive_(() => this.gateway_.signInWithBrowser());
  }

  async tryRestoreSession(): Promise<RestoreResult> {
    const generation = this.generation_;
    let token: string | null;
    try {
      token = await this.tokenStore_.get();
    } catch (error) {
      console.error('[session] 保存されたトークンを読めませんでした', error);
      return 'none';
    }
    if (token === null) return 'none';
    let session: SignedInSession;
    try {
      session = await this.gateway_.refresh(token);
    } catch (error) {
      if (generation !== this.generation_) return 'none';
      if (isTransientAuthFailure(error)) return 'unreachable';
      await this.deleteStoredToken_();
      return 'none';
    }
    if (generation !== this.generation_) {
      this.discard_(session);
      return 'none';
    }
    await this.complete_(session);
    return 'restored';
  }

  async signOut(): Promise<void> {
    this.generation_ += 1;
    const session = this.session_;
    this.session_ = null;
    await this.deleteStoredToken_();
    await this.gateway_.signOut(session);
  }

  isSignedIn(): boolean {
    return this.session_ !== null;
  }

  isAuthenticated(): boolean {
    return this.session_ !== null && this.gateway_.isReal();
  }

  getDisplayName(): string {
    return this.session_?.displayName ?? '';
  }

  getAccessToken(): string | null {
    const token = this.session_?.accessToken;
    return token ? token : null;
  }

  getExpiresAt(): string | null {
    return this.session_?.expiresAt ?? null;
  }

  /** No safety margin: the token is valid up to the millisecond of its expiry. */
  isExpired(now: number = Date.now()): boolean {
    if (this.session_ === null) return true;
    const expiresAt = Date.parse(this.session_.expiresAt);
    return Number.isNaN(expiresAt) || expiresAt <= now;
  }

  getValidAccessToken(): Promise<string | null> {
    return this.isExpired() ? this.refreshAccessToken() : Promise.resolve(this.getAccessToken());
  }

  /** Null means signed out; a transient failure rejects and changes nothing. */
  async refreshAccessToken(): Promise<string | null> {
    const generation = this.generation_;
    const token = this.session_?.refreshToken ?? null;
    if (token !== null) {
      let session: SignedInSession;
      try {
        session = await this.gateway_.refresh(token);
      } catch (error) {
        if (isTransientAuthFailure(error)) throw error;
        // A refusal of a token that is no longer ours says nothing about the current session.
        if (generation !== this.generation_) return this.getAccessToken();
        return this.endForGood_();
      }
      if (generation !== this.generation_) {
        this.discard_(session);
        return this.getAccessToken();
      }
      await this.complete_(session);
      return session.accessToken !== '' ? session.accessToken : null;
    }
    return this.endForGood_();
  }

  private async interactive_(call: () => Promise<SignedInSession>): Promise<void> {
    if (this.signingIn_) throw new OstrelAuthError('invalidInput', 'ログインの処理中です', 'auth.error.busy');
    this.signingIn_ = true;
    let session: SignedInSession;
    try {
      session = await call();
    } finally {
      this.signingIn_ = false;
    }
    this.generation_ += 1;
    await this.complete_(session);
  }

  private async complete_(session: SignedInSession): Promise<void> {
    this.session_ = session;
    if (session.refreshToken === null) return;
    try {
      await this.tokenStore_.set(session.refreshToken);
    } catch (error) {
      console.error('[session] リフレッシュトークンを保存できませんでした', error);
    }
  }

  // A late result: never stored; its refresh token is revoked unless the current session holds it too.
  private discard_(session: SignedInSession): void {
    if (session.refreshToken === null || session.refreshToken === this.session_?.refreshToken) return;
    void this.gateway_.signOut(session).catch((error: unknown) => {
      console.error('[session] 古いリフレッシュトークンを失効できませんでした', error);
    });
  }

  private async endForGood_(): Promise<null> {
    this.session_ = null;
    await this.deleteStoredToken_();
    return null;
  }

  private async deleteStoredToken_(): Promise<void> {
    try {
      await this.tokenStore_.delete();
    } catch (error) {
      console.error('[session] 保存されたトークンを削除できませんでした', error);
    }
  }
}
