import { sendTimedRequest, type TimedReply } from '../shell/timed-request';
import { errorText, signInThroughBrowser } from './browser-sign-in';
import { OstrelAuthError } from './errors';
import type { OAuthFlow } from './oauth-flow';
import { normalizeEmail, sessionFromTokens } from './tokens';
import type { AuthGateway, SignedInSession } from './types';
import { serviceEndpoint, USER_POOL_TIMEOUT_MS, type UserPoolConfig } from './user-pool-config';

const REFUSED_TYPES = ['NotAuthorizedException', 'UserNotFoundException', 'UserNotConfirmedException'];

/** The user pool's identity service, called directly from the page. No client secret is ever sent. */
export class CognitoGateway implements AuthGateway {
  private readonly config_: UserPoolConfig;
  private readonly browserFlow_: OAuthFlow;
  private readonly fetch_: typeof fetch;

  constructor(config: UserPoolConfig, browserFlow: OAuthFlow, fetchImpl: typeof fetch = (...a) => fetch(...a)) {
    this.config_ = config;
    this.browserFlow_ = browserFlow;
    this.fetch_ = fetchImpl;
  }

  isReal(): boolean {
    return this.config_.region !== '' && this.config_.userPoolClientId !== '' && this.config_.domain !== '';
  }

  async signIn({ email, password }: { email: string; password: string }): Promise<SignedInSession> {
    this.requireConfig_();
    const reply = await this.idpRequest_('InitiateAuth', {
      AuthFlow: 'USER_PASSWORD_AUTH',
      ClientId: this.config_.userPoolClientId,
      AuthParameters: { USERNAME: normalizeEmail(email), PASSWORD: password },
    });
    return sessionFromTokens(authenticationResult(reply));
  }

  async signInWithBrowser(): Promise<SignedInSession> {
    this.requireConfig_();
    return signInThroughBrowser(this.config_, this.browserFlow_, this.fetch_);
  }

  /** The configuration is not checked first: a stored token is tried whatever the build says. */
  async refresh(refreshToken: string): Promise<SignedInSession> {
    const reply = await this.idpRequest_('InitiateAuth', {
      AuthFlow: 'REFRESH_TOKEN_AUTH',
      ClientId: this.config_.userPoolClientId,
      AuthParameters: { REFRESH_TOKEN: refreshToken },
    });
    const tokens = authenticationResult(reply);
    return sessionFromTokens({ ...tokens, refreshToken: tokens.refreshToken ?? refreshToken });
  }

  async signOut(session: SignedInSession | null): Promise<void> {
    if (session === null || session.refreshToken === null) return;
    try {
      await this.idpRequest_('RevokeToken', { Token: session.refreshToken, ClientId: this.config_.userPoolClientId });
    } catch (error) {
      console.error('[session] リフレッシュトークンを失効できませんでした', error);
    }
  }

  private requireConfig_(): void {
    if (!this.isReal()) throw new OstrelAuthError('notConfigured', 'Cognito の接続先が設定されていません');
  }

  private async idpRequest_(operation: string, body: Record<string, unknown>): Promise<unknown> {
    let reply: TimedReply;
    try {
      reply = await sendTimedRequest(
        serviceEndpoint(this.config_),
        {
          method: 'POST',
          headers: {
            'Content-Type': 'application/x-amz-json-1.1',
            'X-Amz-Target': `AWSCognitoIdentityProviderService.${operation}`,
          },
          body: JSON.stringify(body),
        },
        USER_POOL_TIMEOUT_MS,
        this.fetch_,
      );
    } catch (error) {
      throw new OstrelAuthError('unreachable', `認証サーバーに接続できません (${errorText(error)})`);
    }
    if (reply.status >= 200 && reply.status <= 299) return JSON.parse(reply.body) as unknown;
    const type = errorType(reply.body);
    if (REFUSED_TYPES.some((refused) => type.endsWith(refused))) {
      throw new OstrelAuthError('rejected', 'メールアドレスまたはパスワードが違います', 'auth.error.wrongCredentials');
    }
    throw new OstrelAuthError('unreachable', `認証サーバーが応答しません (${type !== '' ? type : reply.status})`);
  }
}

function errorType(body: string): string {
  try {
    const parsed: unknown = JSON.parse(body);
    const type = (parsed as { __type?: unknown } | null)?.__type;
    return typeof type === 'string' ? type : '';
  } catch {
    return '';
  }
}

function authenticationResult(reply: unknown): {
  accessToken: unknown;
  idToken: unknown;
  refreshToken: unknown;
  expiresIn: unknown;
} {
  const result = (reply as { AuthenticationResult?: unknown } | null)?.AuthenticationResult;
  if (typeof result !== 'object' || result === null) {
    throw new OstrelAuthError('unreachable', '認証サーバーが想定外の手順を要求しました');
  }
  const r = result as Record<string, unknown>;
  return { accessToken: r['AccessToken'], idToken: r['IdToken'], refreshToken: r['RefreshToken'], expiresIn: r['ExpiresIn'] };
}
