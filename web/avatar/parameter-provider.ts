import type { ICubismLipSyncParameterProvider } from './framework/cubism-updater';

/**
 * What the avatar needs of the voice-level provider: `update` (seconds since the last frame)
 * says whether there is a level this frame, `getParameter` gives it from 0 to 1.
 */
export type AvatarParameterProvider = ICubismLipSyncParameterProvider;

/** A provider with no voice: the mouth stays at rest. */
export const SILENT_PROVIDER: AvatarParameterProvider = {
  update: () => false,
  getParameter: () => 0,
};
