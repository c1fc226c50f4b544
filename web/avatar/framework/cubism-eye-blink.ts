import type { CubismIdHandle } from './id-manager';
import type { CubismModelSettingJson } from './model-setting-json';
import type { CubismModel } from './rig/cubism-model';

enum EyeState {
  First,
  Interval,
  Closing,
  Closed,
  Opening,
}

/** Automatic blinking: open, a random wait, then a quick close, a short hold and a reopening. */
export class CubismEyeBlink {
  private state_ = EyeState.First;
  private parameterIds_: CubismIdHandle[] = [];
  private nextBlinkingTime_ = 0;
  private stateStartTime_ = 0;
  private userTime_ = 0;
  private blinkingInterval_ = 4.0;
  private closingSeconds_ = 0.1;
  private closedSeconds_ = 0.05;
  private openingSeconds_ = 0.15;
  private random_: () => number;

  /** Eye blink over the setting's EyeBlink group; `random` (0 to 1) spaces the blinks. */
  static create(setting: CubismModelSettingJson | null = null, random: () => number = Math.random): CubismEyeBlink {
    const blink = new CubismEyeBlink(random);
    if (setting) {
      for (let i = 0; i < setting.getEyeBlinkParameterCount(); i++) {
        blink.parameterIds_.push(setting.getEyeBlinkParameterId(i));
      }
    }
    return blink;
  }

  private constructor(random: () => number) {
    this.random_ = random;
  }

  setBlinkingInterval(seconds: number): void {
    this.blinkingInterval_ = seconds;
  }

  setBlinkingSettings(closing: number, closed: number, opening: number): void {
    this.closingSeconds_ = closing;
    this.closedSeconds_ = closed;
    this.openingSeconds_ = opening;
  }

  setParameterIds(ids: CubismIdHandle[]): void {
    this.parameterIds_ = [...ids];
  }

  getParameterIds(): readonly CubismIdHandle[] {
    return this.parameterIds_;
  }

  /** The wait before the next blink starts, 0 to twice the interval minus one second. */
  private determineNextBlinkingTiming_(): number {
    return this.userTime_ + this.random_() * (2 * this.blinkingInterval_ - 1);
  }

  updateParameters(model: CubismModel, deltaTimeSeconds: number): void {
    this.userTime_ += Math.max(0, deltaTimeSeconds);
    let value: number;
    switch (this.state_) {
      case EyeState.Closing: {
        const t = (this.userTime_ - this.stateStartTime_) / this.closingSeconds_;
        if (t >= 1) {
          this.state_ = EyeState.Closed;
          this.stateStartTime_ = this.userTime_;
          value = 0;
        } else {
          value = 1 - t;
        }
        break;
      }
      case EyeState.Closed: {
        const t = (this.userTime_ - this.stateStartTime_) / this.closedSeconds_;
        if (t >= 1) {
          this.state_ = EyeState.Opening;
          this.stateStartTime_ = this.userTime_;
        }
        value = 0;
        break;
      }
      case EyeState.Opening: {
        const t = (this.userTime_ - this.stateStartTime_) / this.openingSeconds_;
        if (t >= 1) {
          this.state_ = EyeState.Interval;
          this.nextBlinkingTime_ = this.determineNextBlinkingTiming_();
          value = 1;
        } else {
          value = t;
        }
        break;
      }
      case EyeState.Interval:
        if (this.nextBlinkingTime_ < this.userTime_) {
          this.state_ = EyeState.Closing;
          this.stateStartTime_ = this.userTime_;
        }
        value = 1;
        break;
      case EyeState.First:
      default:
        this.state_ = EyeState.Interval;
        this.nextBlinkingTime_ = this.determineNextBlinkingTiming_();
        value = 1;
        break;
    }
    for (const id of this.parameterIds_) model.setParameterValueById(id, value);
  }
}
