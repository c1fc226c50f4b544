import { CubismFramework } from './framework/cubism-framework';
import { CubismUpdateOrder, ICubismUpdater } from './framework/cubism-updater';
import type { CubismIdHandle } from './framework/id-manager';
import type { CubismModel } from './framework/rig/cubism-model';

const SLEEP_TRANSITION_SECONDS = 1.5;
const SLEEP_MOUTH_FORM_RATIO = 0.35;

function smoothstep(x: number): number {
  return x * x * (3 - 2 * x);
}

/** The sleep switch and the linear blend position between awake (0) and asleep (1). */
export class SleepState {
  private target_ = 0;
  private depth_ = 0;

  setSleeping(flag: boolean): void {
    this.target_ = flag ? 1 : 0;
  }

  /** Moves the depth towards the target by the elapsed share of the transition; returns it eased. */
  step(deltaSeconds: number): number {
    const d = Math.max(0, deltaSeconds) / SLEEP_TRANSITION_SECONDS;
    if (this.target_ > this.depth_) this.depth_ = Math.min(this.target_, this.depth_ + d);
    else this.depth_ = Math.max(this.target_, this.depth_ - d);
    return smoothstep(this.depth_);
  }

  getDepth(): number {
    return this.depth_;
  }
}

/** Lays the sleeping pose over blink and breath: eyes shut, head sunk and tilted, mouth relaxed. */
export class SleepUpdater extends ICubismUpdater {
  private readonly state_: SleepState;
  private readonly eyeIds_: CubismIdHandle[];
  private readonly angleY_: CubismIdHandle;
  private readonly angleZ_: CubismIdHandle;
  private readonly mouthForm_: CubismIdHandle;

  constructor(state: SleepState) {
    super(CubismUpdateOrder.CubismUpdateOrder_Breath + 50);
    const ids = CubismFramework.getIdManager();
    this.state_ = state;
    this.eyeIds_ = [ids.getId('ParamEyeLOpen'), ids.getId('ParamEyeROpen')];
    this.angleY_ = ids.getId('ParamAngleY');
    this.angleZ_ = ids.getId('ParamAngleZ');
    this.mouthForm_ = ids.getId('ParamMouthForm');
  }

  override onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void {
    const n = this.state_.step(deltaTimeSeconds);
    if (n <= 0) return;
    for (const id of this.eyeIds_) model.setParameterValueById(id, model.getParameterValueById(id) * (1 - n));
    model.addParameterValueById(this.angleY_, -15 * n);
    model.addParameterValueById(this.angleZ_, 6 * n);
    const index = model.getParameterIndex(this.mouthForm_);
    if (index >= 0) {
      const min = model.getParameterMinimumValue(index);
      const max = model.getParameterMaximumValue(index);
      const target = min + (max - min) * SLEEP_MOUTH_FORM_RATIO;
      const current = model.getParameterValueByIndex(index);
      model.setParameterValueByIndex(index, current + (target - current) * n);
    }
  }
}
