// The authorization-code exchange with PKCE against the pool's hosted sign-in domain.
import { sendTimedRequest, type TimedReply } from '../shell/timed-request';
import { OstrelAuthError } from './errors';
import type { OAuthFlow } from './oauth-flow';
import { sessionFromTokens } from './tokens';
import type { SignedInSession } from './types';
import { USER_POOL_TIMEOUT_MS, type UserPoolConfig } from './user-pool-config';

const PKCE_VERIFIER_BYTES = 32;
export const OAUTH_REDIRECT_URI = 'us.tamsor.desktop:/auth/callback';
const OAUTH_SCOPE = 'openid email profile';

function base64UrlEncode(bytes: Uint8Array): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// URLSearchParams serialises as an HTML form: spaces as "+", everything but [A-Za-z0-9*-._] encoded.
function formBody(pairs: readonly (readonly [string, string])[]): string {
  return new URLSearchParams(pairs as [string, string][]).toString();
}

export interface AuthorizeRequest {
  url: string;
  state: string;
  verifier: string;
}

export async function makeAuthorizeRequest(config: UserPoolConfig): Promise<AuthorizeRequest> {
  const verifier = base64UrlEncode(crypto.getRandomValues(new Uint8Array(PKCE_VERIFIER_BYTES)));
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  const challenge = base64UrlEncode(new Uint8Array(digest));
  const state = base64UrlEncode(crypto.getRandomValues(new Uint8Array(16)));
  const query = formBody([
    ['response_type', 'code'],
    ['identity_provider', 'Google'],
    ['client_id', config.userPoolClientId],
    ['redirect_uri', OAUTH_REDIRECT_URI],
    ['scope', OAUTH_SCOPE],
    ['state', state],
    ['code_challenge', challenge],
    ['code_challenge_method', 'S256'],
  ]);
  return { url: `https://${config.domain}/oauth2/authorize?${query}`, state, verifier };
}

export async function signInThroughBrowser(
  config: UserPoolConfig,
  flow: OAuthFlow,
  fetchImpl: typeof fetch,
): Promise<SignedInSession> {
  const request = await makeAuthorizeRequest(config);
  const code = await flow.run(request.url, request.state);
  let reply: TimedReply;
  try {
    reply = await sendTimedRequest(
      `https://${config.domain}/oauth2/token`,
      {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: formBody([
          ['grant_type', 'authorization_code'],
          ['client_id', config.userPoolClientId],
          ['code', code],
          ['redirect_uri', OAUTH_REDIRECT_URI],
          ['code_verifier', request.verifier],
        ]),
      },
      USER_POOL_TIMEOUT_MS,
      fetchImpl,
    );
  } catch (error) {
    throw new OstrelAuthError('unreachable', `認証サーバーに接続できません (${errorText(error)})`);
  }
  if (reply.status === 400 || reply.status === 401) {
    throw new OstrelAuthError('rejected', 'ログインが認められませんでした', 'auth.error.rejected');
  }
  if (reply.status < 200 || reply.status > 299) {
    throw new OstrelAuthError('unreachable', `認証サーバーが応答しません (${reply.status})`);
  }
  const body = JSON.parse(reply.body) as Record<string, unknown> | null;
  if (typeof body?.['access_token'] !== 'string' || typeof body['expires_in'] !== 'number') {
    throw new OstrelAuthError('unreachable', '認証サーバーの応答が想定と違います');
  }
  return sessionFromTokens({
    accessToken: body['access_token'],
    idToken: body['id_token'],
    refreshToken: body['refresh_token'],
    expiresIn: body['expires_in'],
  });
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
