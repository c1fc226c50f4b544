// Creates the screen-share controller and wires it to the view: the sharing switch, the target
// selects, the ask panel and the reloading of the target list.
import type {
  ScreenCapture,
  ScreenShareSettingsView,
  ScreenShareStatus,
  TargetListItem,
  TargetRef,
} from '../shell/contracts/screen';
import { ScreenFramePublisher, type FrameRoom } from './frame-publisher';
import { ScreenShareController, errorText } from './share-controller';

/** The part of the main view that screen sharing drives. */
export interface ScreenShareView {
  renderScreenShare(status: ScreenShareStatus, settings: ScreenShareSettingsView | null, available: boolean): void;
  setScreenTargets(targets: readonly TargetListItem[]): void;
  setOnSettingsOpen(handler: () => void): void;
  setOnScreenAccept(handler: (target: TargetRef) => void): void;
  setOnScreenDecline(handler: () => void): void;
  setOnScreenToggle(handler: () => void): void;
  setOnScreenChangeTarget(handler: (target: TargetRef) => void): void;
}

export function setUpScreenShare(view: ScreenShareView, room: FrameRoom, capture: ScreenCapture): ScreenShareController {
  const controller = new ScreenShareController(capture, new ScreenFramePublisher(room));

  let wasAsking = false;
  // Only the newest reload may set the list: an older answer that comes late is dropped.
  let reloads = 0;
  const reloadTargets = async (): Promise<void> => {
    const reload = ++reloads;
    let targets: TargetListItem[];
    try {
      targets = await controller.listTargets();
    } catch (error) {
      console.warn('[screen] 対象の一覧を取得できません:', error);
      targets = [];
    }
    if (reload !== reloads) return;
    view.setScreenTargets(targets);
    render();
  };
  const render = (): void => {
    const status = controller.getStatus();
    const asking = status.kind === 'asking';
    const startedAsking = asking && !wasAsking;
    wasAsking = asking;
    view.renderScreenShare(status, controller.getSettings(), controller.isAvailable());
    if (startedAsking) void reloadTargets();
  };
  controller.setOnChange(render);

  const run = (operation: () => Promise<void>): void => {
    operation().catch((error: unknown) => {
      console.error('[screen] 操作できませんでした', error);
      controller.reportFailure(errorText(error));
    });
  };
  view.setOnSettingsOpen(() => void reloadTargets());
  view.setOnScreenAccept((target) => run(() => controller.acceptTarget(target)));
  view.setOnScreenDecline(() => run(() => controller.declineAsk()));
  view.setOnScreenToggle(() => run(() => controller.setEnabled(!(controller.getSettings()?.enabled ?? false))));
  view.setOnScreenChangeTarget((target) => run(() => controller.changeTarget(target)));

  controller
    .refresh()
    .then(() => reloadTargets())
    .catch((error: unknown) => console.error('[screen] 画面共有の設定を読めませんでした', error));

  return controller;
}
