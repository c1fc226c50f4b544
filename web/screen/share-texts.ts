// The texts of the screen-sharing group and the ask panel, in the current language.
import type { ScreenShareSettingsView, ScreenShareStatus, ScreenShareTexts } from '../shell/contracts/screen';
import { formatTime, translate } from '../shell/texts';

type StatusTexts = Omit<ScreenShareTexts, 'resultText'>;

/** Status text, detail rows (debug UI only) and ask note. */
function describeScreenStatus(
  status: ScreenShareStatus,
  settings: ScreenShareSettingsView | null,
  debugUi: boolean,
): StatusTexts {
  const configuredTarget = (): Array<readonly [string, string]> => [
    [translate('screen.detail.configuredTarget'), settings?.targetLabel ?? translate('screen.detail.notSelected')],
  ];
  switch (status.kind) {
    case 'streaming': {
      const target = status.targetLabel ?? translate('screen.unknownTarget');
      const lastSuccess = status.lastSuccessAt === null ? translate('screen.detail.none') : formatTime(status.lastSuccessAt);
      return {
        statusText: translate('screen.status.streaming', { target }),
        detail: debugUi
          ? [
              [translate('screen.detail.capturing'), target],
              [translate('screen.detail.lastSuccess'), lastSuccess],
            ]
          : [],
        askNote: '',
      };
    }
    case 'asking':
      return {
        statusText: translate('screen.status.asking'),
        detail: [],
        askNote: status.waitingForRoom ? translate('screen.ask.waitingForRoom') : '',
      };
    case 'disabled':
      return { statusText: translate('screen.status.disabled'), detail: debugUi ? configuredTarget() : [], askNote: '' };
    case 'targetUnavailable': {
      const reasonText = translate(status.reason);
      const reason =
        debugUi && status.cause !== null
          ? translate('common.withDetail', { message: reasonText, detail: status.cause })
          : reasonText;
      return { statusText: translate('screen.status.unavailable', { reason }), detail: [], askNote: '' };
    }
    case 'notConnected':
      return { statusText: translate('screen.status.notConnected'), detail: debugUi ? configuredTarget() : [], askNote: '' };
  }
}

/** Everything empty without a status; the result text shows a failure, or the developer text in the debug UI. */
export function describeScreenShare(
  status: ScreenShareStatus | null,
  settings: ScreenShareSettingsView | null,
  debugUi: boolean,
): ScreenShareTexts {
  if (status === null) return { statusText: '', detail: [], askNote: '', resultText: '' };
  const result = status.lastResult;
  let resultText = '';
  if (result !== null) {
    if (debugUi) resultText = result.debugText;
    else if (result.failed && result.message !== null) resultText = translate(result.message);
  }
  return { ...describeScreenStatus(status, settings, debugUi), resultText };
}
