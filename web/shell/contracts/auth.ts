// What the bootstrap needs of sign-in (built in web/auth).

export type RestoreResult = 'restored' | 'unreachable' | 'none';

/** The refresh-token store: the host's vault, or a browser stand-in that keeps nothing. */
export interface TokenVaultLike {
  get(): Promise<string | null>;
  set(token: string): Promise<void>;
  delete(): Promise<void>;
}

/** Sign-in through the system browser; resolves with the authorization code. */
export interface OAuthFlowLike {
  run(authorizeUrl: string, state: string): Promise<string>;
}

export interface SignInGatewayLike {
  isReal(): boolean;
}

export interface AuthSessionLike {
  isSignedIn(): boolean;
  tryRestoreSession(): Promise<RestoreResult>;
  /** A token for the session request; refreshes an expired one itself. Null: signed out. */
  getValidAccessToken(): Promise<string | null>;
  /** A fresh token after the backend refused one. Null: signed out. */
  refreshAccessToken(): Promise<string | null>;
}

export interface SignInControllerLike {
  afterSignIn(): Promise<void>;
  backToForm(error?: import('../texts').TextRef | null): void;
}
