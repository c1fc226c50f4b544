import { envOrDefault } from '../shell/deployment';

/** The user pool's deployment values; empty texts mean "not configured". */
export interface UserPoolConfig {
  region: string;
  userPoolClientId: string;
  /** Host name of the hosted sign-in domain (Google sign-in only). */
  domain: string;
  /** The identity service's address; empty means the public endpoint of `region`. */
  endpoint: string;
}

const DEFAULT_REGION = 'ap-northeast-1';

/** Each request to the user pool; a service that accepts the connection and never answers must not keep the sign-in busy. */
export const USER_POOL_TIMEOUT_MS = 20_000;

export function userPoolConfigFromEnv(env: Partial<ImportMetaEnv> = import.meta.env): UserPoolConfig {
  return {
    region: envOrDefault(env.VITE_COGNITO_REGION, DEFAULT_REGION).trim(),
    userPoolClientId: envOrDefault(env.VITE_COGNITO_CLIENT_ID, '').trim(),
    domain: envOrDefault(env.VITE_COGNITO_DOMAIN, '').trim(),
    endpoint: envOrDefault(env.VITE_COGNITO_ENDPOINT, '').trim(),
  };
}

/** Where the identity service's requests go: the configured endpoint, else the region's public one. */
export function serviceEndpoint(config: UserPoolConfig): string {
  if (config.endpoint !== '') return config.endpoint;
  return `https://cognito-idp.${config.region}.amazonaws.com/`;
}
