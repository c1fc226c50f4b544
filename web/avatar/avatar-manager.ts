import { CubismFramework, LogLevel, Option } from './framework/cubism-framework';
import { FrameClock } from './frame-clock';
import { OstrelGraphicsContext } from './graphics-context';
import type { AvatarParameterProvider } from './parameter-provider';
import { SleepState } from './sleep';

const CUBISM_LOG_LEVEL = LogLevel.LogLevel_Verbose;

/** The avatar's single entry point: start, frame loop, sleep switch, release. */
export class AvatarManager {
  private static singleton_instance: AvatarManager | null = null;

  private readonly cubismLogOption_ = new Option();
  private readonly graphicsContext_ = new OstrelGraphicsContext();
  private readonly sleep_ = new SleepState();
  private running_ = false;
  private frameFailed_ = false;

  private constructor() {
    this.cubismLogOption_.logFunction = FrameClock.printMessage;
    this.cubismLogOption_.loggingLevel = CUBISM_LOG_LEVEL;
  }

  static getInstance(): AvatarManager {
    if (!AvatarManager.singleton_instance) AvatarManager.singleton_instance = new AvatarManager();
    return AvatarManager.singleton_instance;
  }

  static hasInstance(): boolean {
    return AvatarManager.singleton_instance !== null;
  }

  /** False when no WebGL2 context can be made (the alert has been shown). */
  initialize(provider: AvatarParameterProvider, stage: HTMLElement): boolean {
    this.initializeCubism();
    return this.initializeOstrelGraphicsContext(provider, stage);
  }

  initializeCubism(): void {
    CubismFramework.startUp(this.cubismLogOption_);
    CubismFramework.initialize();
  }

  private initializeOstrelGraphicsContext(provider: AvatarParameterProvider, stage: HTMLElement): boolean {
    return this.graphicsContext_.initialize(provider, this.sleep_, stage);
  }

  /**
   * Draws the first frame now and every later one at the display's refresh. The loop belongs to
   * this instance: it ends once the instance is released, even if a new one exists by then.
   */
  run(): void {
    if (this.running_) return;
    this.running_ = true;
    const frame = (): void => {
      if (AvatarManager.singleton_instance !== this) return;
      FrameClock.updateTime();
      try {
        this.graphicsContext_.update();
      } catch (error) {
        // Logged once: the same fault would otherwise fill the log at the display's rate.
        if (!this.frameFailed_) FrameClock.printError('[avatar] frame failed', error);
        this.frameFailed_ = true;
      }
      requestAnimationFrame(frame);
    };
    frame();
  }

  static setSleeping(flag: boolean): void {
    AvatarManager.singleton_instance?.sleep_.setSleeping(flag);
  }

  static releaseInstance(): void {
    const instance = AvatarManager.singleton_instance;
    if (!instance) return;
    AvatarManager.singleton_instance = null;
    instance.graphicsContext_.release();
    CubismFramework.dispose();
  }

  getGraphicsContext(): OstrelGraphicsContext {
    return this.graphicsContext_;
  }

  getSleepState(): SleepState {
    return this.sleep_;
  }
}
