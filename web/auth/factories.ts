// Sign-in's entries in the page's factory record, in sign-in's own types: the composition root
// hands what one entry made to the next.
import type { VoiceLevelProviderLike } from '../shell/contracts/conversation';
import { AuthSession } from './auth-session';
import { CognitoGateway } from './cognito-gateway';
import { HostOAuthFlow } from './host-oauth-flow';
import { BrowserOAuthFlow, type OAuthFlow } from './oauth-flow';
import {
  createSignInController,
  type AvatarEntry,
  type ConversationControl,
  type SignInController,
  type SignInView,
} from './sign-in-controller';
import { BrowserTokenVault, HostTokenVault } from './token-vault';
import type { AuthGateway, TokenVault } from './types';
import { userPoolConfigFromEnv } from './user-pool-config';

export interface AuthFactories {
  oauthFlow(hosted: boolean): OAuthFlow;
  tokenVault(hosted: boolean): TokenVault;
  signInGateway(flow: OAuthFlow): AuthGateway;
  authSession(gateway: AuthGateway, vault: TokenVault): AuthSession;
  signInController(
    view: SignInView,
    auth: AuthSession,
    lifecycle: ConversationControl,
    voice: VoiceLevelProviderLike,
  ): SignInController;
}

/** `avatar`: the avatar's entry point, or null to open the conversation screen without one. */
export function authFactories(avatar: AvatarEntry<VoiceLevelProviderLike> | null): AuthFactories {
  return {
    oauthFlow: (hosted) => (hosted ? new HostOAuthFlow() : new BrowserOAuthFlow()),
    tokenVault: (hosted) => (hosted ? new HostTokenVault() : new BrowserTokenVault()),
    signInGateway: (flow) => new CognitoGateway(userPoolConfigFromEnv(), flow),
    authSession: (gateway, vault) => new AuthSession(gateway, vault),
    signInController: (view, auth, lifecycle, voice) => createSignInController(view, auth, lifecycle, voice, avatar),
  };
}
