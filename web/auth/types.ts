/** What every sign-in and refresh yields. */
export interface SignedInSession {
  displayName: string;
  accessToken: string;
  /** ISO-8601 UTC with milliseconds, e.g. "2026-01-02T03:04:05.678Z". */
  expiresAt: string;
  refreshToken: string | null;
}

/** The identity service as the session sees it. */
export interface AuthGateway {
  isReal(): boolean;
  signIn(credentials: { email: string; password: string }): Promise<SignedInSession>;
  signInWithBrowser(): Promise<SignedInSession>;
  refresh(refreshToken: string): Promise<SignedInSession>;
  /** Ends the session at the service; never fails. */
  signOut(session: SignedInSession | null): Promise<void>;
}

/** Keeps the refresh token across restarts. */
export interface TokenVault {
  get(): Promise<string | null>;
  set(token: string): Promise<void>;
  delete(): Promise<void>;
}
