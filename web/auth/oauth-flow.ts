import { OstrelAuthError } from './errors';

/** Hands the authorize page to a browser and waits for the callback; resolves with the code. */
export interface OAuthFlow {
  run(authorizeUrl: string, state: string): Promise<string>;
}

/** A plain browser page cannot receive the callback. */
export class BrowserOAuthFlow implements OAuthFlow {
  async run(_authorizeUrl: string, _state: string): Promise<string> {
    throw new OstrelAuthError('unreachable', 'ブラウザ経由のログインはデスクトップアプリでのみ使えます');
  }
}
