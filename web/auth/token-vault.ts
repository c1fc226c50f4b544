import { invokeCommand, isHosted } from '../shell/bridge';
import type { TokenVault } from './types';

/** The host's credential store; each call fails with the host's own message. */
export class HostTokenVault implements TokenVault {
  static isHosted(): boolean {
    return isHosted();
  }

  async get(): Promise<string | null> {
    const token = await invokeCommand('secure_token_get');
    return typeof token === 'string' ? token : null;
  }

  async set(token: string): Promise<void> {
    await invokeCommand('secure_token_set', { token });
  }

  async delete(): Promise<void> {
    await invokeCommand('secure_token_delete');
  }
}

/** Without a host nothing is kept: a sign-in lasts as long as the page. */
export class BrowserTokenVault implements TokenVault {
  async get(): Promise<string | null> {
    return null;
  }

  async set(_token: string): Promise<void> {}

  async delete(): Promise<void> {}
}
