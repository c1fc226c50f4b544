// Screen sharing's entries in the page's factory record, in screen sharing's own types.
import type { ScreenCapture } from '../shell/contracts/screen';
import { screenCaptureFor } from './screen-capture';
import { setUpScreenShare } from './set-up';

export interface ScreenFactories {
  screenCapture(hosted: boolean): ScreenCapture;
  screenShare: typeof setUpScreenShare;
}

export const SCREEN_FACTORIES: ScreenFactories = {
  screenCapture: screenCaptureFor,
  screenShare: setUpScreenShare,
};
