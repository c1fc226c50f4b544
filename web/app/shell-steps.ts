// The start's steps that connect the view to the shell: window and overlay mode, collapsed
// controls, links, support actions and the language switch.
import type { AvatarControls } from '../shell/contracts/avatar';
import type { HostLogs } from '../shell/host-logs';
import type { LinkOpener } from '../shell/link-opener';
import type { PreferenceStore } from '../shell/preference-store';
import { SITE_LINKS, type SiteLinkKey } from '../shell/site-links';
import { changeLanguage, isSupportedLanguage } from '../shell/texts';
import type { WindowControl } from '../shell/window-control';
import type { BootstrapFactories } from './factories';
import { logError, readOrNull } from './logged';
import type { MainView } from './main-view';

/** Only a supported stored code counts; anything else starts in English. */
export async function startLanguage(preferences: PreferenceStore): Promise<void> {
  const stored = await readOrNull(() => preferences.getLanguage(), '言語の設定を読めませんでした');
  await changeLanguage(isSupportedLanguage(stored) ? stored : 'en');
}

/** Overlay mode: transparent page and canvas, window above the others. */
function applyOverlay(flag: boolean, view: MainView, windowControl: WindowControl, avatar: AvatarControls): void {
  document.documentElement.classList.toggle('overlay', flag);
  avatar.setTransparentBackground(flag);
  windowControl.setAlwaysOnTop(flag).catch(logError('常に手前に表示を切り替えられませんでした'));
  view.setOverlay(flag);
}

/** Applied at every start, so the window's always-on-top state is set explicitly; then follows the switch. */
export async function startOverlay(
  view: MainView,
  windowControl: WindowControl,
  preferences: PreferenceStore,
  avatar: AvatarControls,
): Promise<void> {
  const stored = await readOrNull(() => preferences.getOverlay(), '重ね表示の設定を読めませんでした');
  applyOverlay(stored === true, view, windowControl, avatar);
  view.setOnOverlayChange((flag) => {
    applyOverlay(flag, view, windowControl, avatar);
    preferences.setOverlay(flag).catch(logError('重ね表示の設定を保存できませんでした'));
  });
}

/** The page draws the window's buttons, resize handles and drag area itself. */
export function wireWindowChrome(make: BootstrapFactories, view: MainView, windowControl: WindowControl): void {
  view.setWindowChrome(true);
  view.setOnWindowMinimize(() => {
    windowControl.minimize().catch(logError('ウィンドウを最小化できませんでした'));
  });
  view.setOnWindowClose(() => {
    windowControl.close().catch(logError('ウィンドウを閉じられませんでした'));
  });
  view.setOnWindowResize((direction) => {
    windowControl.startResizeDragging(direction).catch(logError('ウィンドウの大きさを変えられませんでした'));
  });
  make.installWindowDrag(document, () => windowControl.startDragging());
}

export async function startControlsCollapsed(view: MainView, preferences: PreferenceStore): Promise<void> {
  const stored = await readOrNull(() => preferences.getControlsCollapsed(), 'メニューの設定を読めませんでした');
  view.setControlsCollapsed(stored === true);
  view.setOnControlsCollapsedChange((flag) => {
    preferences.setControlsCollapsed(flag).catch(logError('メニューの設定を保存できませんでした'));
  });
}

/** The support block and the notices entry exist only with the host (null here without it). */
export function wireSupport(view: MainView, logs: HostLogs | null, openThirdPartyNotices: (() => Promise<void>) | null): void {
  if (logs !== null) {
    view.setSupportActions(
      () => logs.exportDiagnostics(),
      () => logs.openSupportContact(),
    );
  }
  if (openThirdPartyNotices !== null) {
    view.setOnOpenThirdPartyNotices(() => {
      openThirdPartyNotices().catch(logError('ライセンスの一覧を開けませんでした'));
    });
  }
}

export function wireLinks(view: MainView, linkOpener: LinkOpener): void {
  view.setOnOpenLink((key: SiteLinkKey) => {
    const address = SITE_LINKS[key];
    if (address === undefined) {
      logError('リンクを開けませんでした')(new Error(`リンク先が設定されていません: ${key}`));
      return;
    }
    linkOpener.open(address).catch(logError('リンクを開けませんでした'));
  });
}

/** The texts switch without waiting, while the choice is stored. */
export function wireLanguageSwitch(view: MainView, preferences: PreferenceStore): void {
  view.setOnLanguageChange((code) => {
    changeLanguage(code).catch(logError('言語を切り替えられませんでした'));
    preferences.setLanguage(code).catch(logError('言語の設定を保存できませんでした'));
  });
}
