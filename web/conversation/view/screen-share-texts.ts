import type { ScreenShareSettingsView, ScreenShareStatus } from '../../shell/contracts/screen';

/** The texts of the screen-sharing group and the ask panel, already in the current language. */
export interface ScreenShareTexts {
  statusText: string;
  detail: ReadonlyArray<readonly [label: string, value: string]>;
  askNote: string;
  resultText: string;
}

export type DescribeScreenShare = (
  status: ScreenShareStatus | null,
  settings: ScreenShareSettingsView | null,
  debugUi: boolean,
) => ScreenShareTexts;

export const NO_SCREEN_SHARE_TEXTS: ScreenShareTexts = { statusText: '', detail: [], askNote: '', resultText: '' };

/** Until screen sharing supplies its own describer, the group shows no texts. */
export const describeNothing: DescribeScreenShare = () => NO_SCREEN_SHARE_TEXTS;
