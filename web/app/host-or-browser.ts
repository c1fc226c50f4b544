// Whether the page runs in the host is asked once, at the start; every adapter comes from the side
// that answer picked, the host's or the browser fallback.
import type { OAuthFlowLike, TokenVaultLike } from '../shell/contracts/auth';
import type { ScreenCapture } from '../shell/contracts/screen';
import type { HostLogs } from '../shell/host-logs';
import type { LinkOpener } from '../shell/link-opener';
import type { PreferenceStore } from '../shell/preference-store';
import type { UpdateSource } from '../shell/update-source';
import type { WindowControl } from '../shell/window-control';
import type { BootstrapFactories } from './factories';

/** The factories of one side. Each makes its adapter when called, so the start keeps its order. */
export interface HostOrBrowser {
  /** The logs client; null in a plain browser, which has none. */
  hostLogs(): HostLogs | null;
  /** Opens the third-party notices; null in a plain browser, which has no notices to open. */
  readonly openThirdPartyNotices: (() => Promise<void>) | null;
  updateSource(): UpdateSource;
  preferenceStore(): PreferenceStore;
  windowControl(): WindowControl;
  linkOpener(): LinkOpener;
  screenCapture(): ScreenCapture;
  oauthFlow(): OAuthFlowLike;
  tokenVault(): TokenVaultLike;
}

export function chooseHostOrBrowser(make: BootstrapFactories): HostOrBrowser {
  const hosted = make.isHosted();
  return {
    hostLogs: () => (hosted ? make.hostLogs() : null),
    openThirdPartyNotices: hosted ? () => make.openThirdPartyNotices() : null,
    updateSource: () => make.updateSource(hosted),
    preferenceStore: () => make.preferenceStore(hosted),
    windowControl: () => make.windowControl(hosted),
    linkOpener: () => make.linkOpener(hosted),
    screenCapture: () => make.screenCapture(hosted),
    oauthFlow: () => make.oauthFlow(hosted),
    tokenVault: () => make.tokenVault(hosted),
  };
}
