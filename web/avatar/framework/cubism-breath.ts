import type { CubismIdHandle } from './id-manager';
import type { CubismModel } from './rig/cubism-model';

export class BreathParameterData {
  constructor(
    public parameterId: CubismIdHandle,
    public offset: number,
    public peak: number,
    public cycle: number,
    public weight: number,
  ) {}
}

/** Slow sine sways added to parameters: offset + peak x sin(2 pi t / cycle), by weight. */
export class CubismBreath {
  private parameters_: BreathParameterData[] = [];
  private currentTime_ = 0;

  static create(): CubismBreath {
    return new CubismBreath();
  }

  setParameters(parameters: BreathParameterData[]): void {
    this.parameters_ = [...parameters];
  }

  getParameters(): readonly BreathParameterData[] {
    return this.parameters_;
  }

  updateParameters(model: CubismModel, deltaTimeSeconds: number): void {
    this.currentTime_ += deltaTimeSeconds;
    const t = this.currentTime_ * 2 * Math.PI;
    for (const p of this.parameters_) {
      model.addParameterValueById(p.parameterId, p.offset + p.peak * Math.sin(t / p.cycle), p.weight);
    }
  }
}
