// Screen sharing's entries in the bootstrap's factory record.
import type { BootstrapFactories } from '../app/factories';
import { screenCaptureFor } from './screen-capture';
import { setUpScreenShare } from './set-up';

export const SCREEN_FACTORIES: Pick<BootstrapFactories, 'screenCapture' | 'screenShare'> = {
  screenCapture: screenCaptureFor,
  screenShare: setUpScreenShare,
};
