// Google sign-in inside the host: the authorize page opens in the system browser, and the hosted
// domain's redirect comes back as a deep link of our own scheme that the host hands to the page.
import { invokeCommand, isHosted, listenEvent, type UnlistenFn } from '../shell/bridge';
import { HostLinkOpener } from '../shell/link-opener';
import { OAUTH_REDIRECT_URI } from './browser-sign-in';
import { OstrelAuthError } from './errors';
import type { OAuthFlow } from './oauth-flow';

export const OAUTH_TIMEOUT_MS = 300_000;

const CALLBACK_SCHEME = OAUTH_REDIRECT_URI.slice(0, OAUTH_REDIRECT_URI.indexOf(':') + 1);
const CALLBACK_PATH = OAUTH_REDIRECT_URI.slice(CALLBACK_SCHEME.length);

/** Opens the address in the system's default browser; fails with the shell's error when refused. */
function openUrl(url: string): Promise<void> {
  return new HostLinkOpener().open(url);
}

/** The URL texts of a deep-link payload, read as outside data: anything that is not a list of texts carries none. */
function urlTexts(payload: unknown): string[] {
  return Array.isArray(payload) ? payload.filter((item): item is string => typeof item === 'string') : [];
}

/** Deep links that reach the running application, a second start's included. */
function onDeepLink(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listenEvent('deep-link://new-url', (event) => handler(urlTexts(event.payload)));
}

/** The last deep link the host has seen, as a list (empty when there is none). */
async function currentDeepLink(): Promise<string[]> {
  return urlTexts(await invokeCommand('plugin:deep-link|get_current'));
}

export type CallbackOutcome = { code: string } | { error: OstrelAuthError };

/** The one value of a query parameter; null when it is absent or given more than once. */
function single(params: URLSearchParams, name: string): string | null {
  const values = params.getAll(name);
  return values.length === 1 ? values[0]! : null;
}

/**
 * What a deep link means to the attempt that waits for `expectedState`: null for a link that is
 * not its callback (another address, another attempt's state), else the code or the failure.
 * The link's text is never logged: it carries the authorization code.
 */
export function readCallback(text: string, expectedState: string): CallbackOutcome | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  // Our redirect has no authority; "scheme://host/auth/callback" is not it.
  if (url.protocol !== CALLBACK_SCHEME || url.host !== '' || url.pathname !== CALLBACK_PATH) return null;
  const params = url.searchParams;
  if (expectedState === '' || single(params, 'state') !== expectedState) return null;
  if (params.has('error')) {
    const error = params.getAll('error').join(', ');
    return { error: new OstrelAuthError('rejected', `Google 側で認められませんでした: ${error}`, 'auth.error.googleRejected') };
  }
  const code = single(params, 'code');
  if (code === null || code === '') {
    return { error: new OstrelAuthError('unreachable', 'コールバックに認可コードがありません') };
  }
  return { code };
}

type Outcome = CallbackOutcome | { failure: unknown };

/** Waits for the browser's hand-back through the host's deep links. */
export class HostOAuthFlow implements OAuthFlow {
  static isHosted(): boolean {
    return isHosted();
  }

  async run(authorizeUrl: string, expectedState: string): Promise<string> {
    let settle!: (outcome: Outcome) => void;
    let settled = false;
    const outcome = new Promise<Outcome>((resolve) => {
      settle = (value) => {
        if (settled) return;
        settled = true;
        resolve(value);
      };
    });
    // The first matching callback settles the attempt; later ones change nothing.
    const deliver = (urls: readonly string[]): void => {
      for (const text of urls) {
        if (settled) return;
        const result = readCallback(text, expectedState);
        if (result !== null) settle(result);
      }
    };

    // Listening stands before anything opens, so a quick hand-back cannot be missed.
    const unlisten = await onDeepLink(deliver);
    const timer = setTimeout(
      () => settle({ error: new OstrelAuthError('rejected', 'ログインが完了しませんでした（時間切れ）', 'auth.error.timeout') }),
      OAUTH_TIMEOUT_MS,
    );
    try {
      void openUrl(authorizeUrl).then(
        // A link the host took while the event was on its way is still its current link.
        () =>
          currentDeepLink().then(deliver, (error: unknown) =>
            console.warn('[session] 受け取ったリンクを確かめられませんでした', error),
          ),
        (error: unknown) => settle({ failure: error }),
      );
      const result = await outcome;
      if ('code' in result) return result.code;
      throw 'error' in result ? result.error : result.failure;
    } finally {
      clearTimeout(timer);
      unlisten();
    }
  }
}
