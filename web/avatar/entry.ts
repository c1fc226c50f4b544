// The avatar as the rest of the page sees it. The renderer loads lazily, in the background once the
// sign-in form is shown or when the avatar first starts; until then there is no avatar to switch.
import { FrameClock } from './frame-clock';
import { SILENT_PROVIDER, type AvatarParameterProvider } from './parameter-provider';

type Renderer = typeof import('./renderer');

let renderer_: Renderer | null = null;
let loading_: Promise<Renderer> | null = null;
let transparentBackground_ = false;
// Counts releases, so that a start still waiting for the renderer knows it was given up meanwhile.
let releases_ = 0;

function loadRenderer(): Promise<Renderer> {
  loading_ ??= import('./renderer').then(
    (renderer) => {
      renderer.OstrelGraphicsContext.transparentBackground = transparentBackground_;
      renderer_ = renderer;
      return renderer;
    },
    (error: unknown) => {
      loading_ = null;
      throw error;
    },
  );
  return loading_;
}

/** Starts loading the renderer in the background; a start that needs it first waits for the same load. */
export function preloadAvatar(): void {
  loadRenderer().catch((error: unknown) => FrameClock.printError('[avatar] 描画の部品を読み込めませんでした', error));
}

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
    return {
      initialize: async (provider: object, stage: HTMLElement): Promise<boolean> => {
        const releases = releases_;
        const { AvatarManager } = await loadRenderer();
        if (releases_ !== releases) return false;
        return AvatarManager.getInstance().initialize(parameterProviderOf(provider), stage);
      },
      // Runs only after a successful initialize, so the renderer is there.
      run: (): void => renderer_?.AvatarManager.getInstance().run(),
    };
  },
  releaseInstance: (): void => {
    releases_ += 1;
    renderer_?.AvatarManager.releaseInstance();
  },
};

/** What the bootstrap switches: sleep, release on unload, and the overlay background. */
export const avatarControls = {
  // Without the renderer there is no avatar instance, and a new one starts awake.
  setSleeping: (flag: boolean): void => renderer_?.AvatarManager.setSleeping(flag),
  releaseInstance: (): void => avatarEntry.releaseInstance(),
  setTransparentBackground: (flag: boolean): void => {
    transparentBackground_ = flag;
    if (renderer_ !== null) renderer_.OstrelGraphicsContext.transparentBackground = flag;
  },
};
