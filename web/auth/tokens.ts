import type { SignedInSession } from './types';

/** Tokens as the identity service hands them out; `expiresIn` in seconds. */
export interface TokenSet {
  accessToken: unknown;
  idToken?: unknown;
  refreshToken?: unknown;
  expiresIn: unknown;
}

/** Trimmed and lower-cased (Unicode default case mapping): the form the pool knows users by. */
export function normalizeEmail(text: string): string {
  return text.trim().toLowerCase();
}

/** base64url ("-" and "_", padding optional) decoded to bytes, read as UTF-8. */
function base64UrlDecodeText(text: string): string {
  const base64 = text.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

/** The `name` claim of the ID token, else its `email`, else "" (also for anything malformed). */
export function displayNameFromIdToken(idToken: unknown): string {
  if (typeof idToken !== 'string') return '';
  const payload = idToken.split('.')[1];
  if (payload === undefined) return '';
  try {
    const claims: unknown = JSON.parse(base64UrlDecodeText(payload));
    if (typeof claims !== 'object' || claims === null) return '';
    const { name, email } = claims as { name?: unknown; email?: unknown };
    if (typeof name === 'string' && name !== '') return name;
    if (typeof email === 'string') return email;
    return '';
  } catch {
    return '';
  }
}

/** The session for freshly issued tokens; the expiry counts from now. */
export function sessionFromTokens(tokens: TokenSet, now: number = Date.now()): SignedInSession {
  if (typeof tokens.accessToken !== 'string') throw new TypeError('アクセストークンが文字列ではありません');
  if (typeof tokens.expiresIn !== 'number' || !Number.isFinite(tokens.expiresIn)) {
    throw new TypeError('有効期限が数値ではありません');
  }
  return {
    displayName: displayNameFromIdToken(tokens.idToken),
    accessToken: tokens.accessToken,
    expiresAt: new Date(now + tokens.expiresIn * 1000).toISOString(),
    refreshToken: typeof tokens.refreshToken === 'string' ? tokens.refreshToken : null,
  };
}
