import { AvatarManager } from './avatar-manager';
import { FrameClock } from './frame-clock';
import { OstrelGraphicsContext } from './graphics-context';
import { SILENT_PROVIDER, type AvatarParameterProvider } from './parameter-provider';

function isParameterProvider(provider: object): provider is AvatarParameterProvider {
  const p = provider as Partial<AvatarParameterProvider>;
  return typeof p.update === 'function' && typeof p.getParameter === 'function';
}

/** A voice-level provider without a level (a stand-in) leaves the mouth at rest. */
function parameterProviderOf(provider: object): AvatarParameterProvider {
  if (isParameterProvider(provider)) return provider;
  FrameClock.printMessage('[avatar] voice-level provider gives no level; the mouth stays at rest');
  return SILENT_PROVIDER;
}

/** The avatar's entry point as the sign-in controller starts and releases it. */
export const avatarEntry = {
  getInstance() {
    const manager = AvatarManager.getInstance();
    return {
      initialize: (provider: object, stage: HTMLElement): boolean => manager.initialize(parameterProviderOf(provider), stage),
      run: (): void => manager.run(),
    };
  },
  releaseInstance: (): void => AvatarManager.releaseInstance(),
};

/** What the bootstrap switches: sleep, release on unload, and the overlay background. */
export const avatarControls = {
  setSleeping: (flag: boolean): void => AvatarManager.setSleeping(flag),
  releaseInstance: (): void => AvatarManager.releaseInstance(),
  setTransparentBackground: (flag: boolean): void => {
    OstrelGraphicsContext.transparentBackground = flag;
  },
};
