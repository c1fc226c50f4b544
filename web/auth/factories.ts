// Sign-in's entries in the bootstrap's factory record.
import type { BootstrapFactories } from '../app/factories';
import type { VoiceLevelProviderLike } from '../shell/contracts/conversation';
import { AuthSession } from './auth-session';
import { CognitoGateway } from './cognito-gateway';
import { HostOAuthFlow } from './host-oauth-flow';
import { BrowserOAuthFlow } from './oauth-flow';
import { createSignInController, type AvatarEntry } from './sign-in-controller';
import { BrowserTokenVault, HostTokenVault } from './token-vault';
import type { AuthGateway } from './types';
import { userPoolConfigFromEnv } from './user-pool-config';

export type AuthFactories = Pick<
  BootstrapFactories,
  'oauthFlow' | 'tokenVault' | 'signInGateway' | 'authSession' | 'signInController'
>;

/** `avatar`: the avatar's entry point, or null to open the conversation screen without one. */
export function authFactories(avatar: AvatarEntry<VoiceLevelProviderLike> | null): AuthFactories {
  return {
    oauthFlow: (hosted) => (hosted ? new HostOAuthFlow() : new BrowserOAuthFlow()),
    tokenVault: (hosted) => (hosted ? new HostTokenVault() : new BrowserTokenVault()),
    signInGateway: (flow) => new CognitoGateway(userPoolConfigFromEnv(), flow),
    // The bootstrap hands back what signInGateway and tokenVault made.
    authSession: (gateway, vault) => new AuthSession(gateway as AuthGateway, vault),
    signInController: (view, auth, lifecycle, voice) =>
      createSignInController(view, auth as AuthSession, lifecycle, voice, avatar),
  };
}
