// Opening outside addresses: the system's default handler through the host, or a new browser tab.
import { invokeCommand } from './bridge';

export interface LinkOpener {
  open(address: string): Promise<void>;
}

/** The host opens only addresses that its permission table admits; others reject. */
export class HostLinkOpener implements LinkOpener {
  async open(address: string): Promise<void> {
    await invokeCommand('plugin:opener|open_url', { url: address });
  }
}

/** A new tab that has no access to this page. */
export class BrowserLinkOpener implements LinkOpener {
  open(address: string): Promise<void> {
    window.open(address, '_blank', 'noopener,noreferrer');
    return Promise.resolve();
  }
}
