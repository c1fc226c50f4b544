import { afterEach, describe, expect, it } from 'vitest';

import { CubismFramework } from './framework/cubism-framework';
import { CubismPhysicsUpdater } from './framework/cubism-updater';
import { CubismModelSettingJson } from './framework/model-setting-json';
import { FrameClock } from './frame-clock';
import { OstrelModel } from './ostrel-model';
import type { AvatarParameterProvider } from './parameter-provider';
import { SleepState } from './sleep';
import { readVelmora } from './testing/rig-fixture';

/** The shipped model set up as loading does it, minus the renderer and textures. */
class PipelineModel extends OstrelModel {
  prepare(): this {
    this.loadModel(readVelmora('Velmora.moc3'), false);
    const physics = readVelmora('Velmora.physics3.json');
    this.loadPhysics(physics, physics.byteLength);
    this.getUpdateScheduler().addUpdatableList(new CubismPhysicsUpdater(this._physics!));
    const bytes = readVelmora('Velmora.model3.json');
    const setting = new CubismModelSettingJson(bytes, bytes.byteLength);
    this.setupEyeBlink(setting);
    this.setupBreath();
    this.setupLipsync(setting);
    this.setupSleep();
    this.SetupComplete_ = true;
    return this;
  }

  value(id: string): number {
    return this.getModel()!.getParameterValueById(CubismFramework.getIdManager().getId(id));
  }
}

function provider(level: number | null): AvatarParameterProvider & { deltas: number[] } {
  const deltas: number[] = [];
  return {
    deltas,
    update(dt: number) {
      deltas.push(dt);
      return level !== null;
    },
    getParameter: () => level ?? 0,
  };
}

function frame(model: OstrelModel, delta: number): void {
  FrameClock.deltaTime = delta;
  model.update();
}

afterEach(() => {
  FrameClock.deltaTime = 0;
});

describe('model update pipeline', () => {
  it('runs the updaters by priority: blink, breath, sleep, physics, lip sync', () => {
    const model = new PipelineModel(provider(null), new SleepState()).prepare();
    frame(model, 1 / 60);
    expect(
      model
        .getUpdateScheduler()
        .getUpdatableList()
        .map((u) => u.getExecutionOrder()),
    ).toEqual([200, 500, 550, 600, 700]);
  });

  it('sways with the breath table', () => {
    const model = new PipelineModel(provider(null), new SleepState()).prepare();
    const t = 6.5345 / 4;
    frame(model, t);
    const wave = (peak: number, cycle: number) => peak * Math.sin((2 * Math.PI * t) / cycle);
    expect(model.value('ParamAngleX')).toBeCloseTo(wave(15, 6.5345) * 0.5, 4);
    expect(model.value('ParamAngleY')).toBeCloseTo(wave(8, 3.5345) * 0.5, 4);
    expect(model.value('ParamAngleZ')).toBeCloseTo(wave(10, 5.5345) * 0.5, 4);
    expect(model.value('ParamBodyAngleX')).toBeCloseTo(wave(4, 15.5345) * 0.5, 4);
    expect(model.value('ParamBreath')).toBeCloseTo(0.5 + wave(0.5, 3.2345), 4);
  });

  it('adds the voice level once per frame, starting from the saved defaults', () => {
    const voice = provider(0.4);
    const model = new PipelineModel(voice, new SleepState()).prepare();
    for (let i = 0; i < 3; i++) {
      frame(model, 1 / 60);
      expect(model.value('ParamMouthOpenY')).toBeCloseTo(0.4, 6);
    }
    expect(voice.deltas).toEqual([1 / 60, 1 / 60, 1 / 60]);
  });

  it('keeps the mouth at rest without a voice and opens it to the maximum at full level', () => {
    const silent = new PipelineModel(provider(null), new SleepState()).prepare();
    frame(silent, 1 / 60);
    expect(silent.value('ParamMouthOpenY')).toBe(0);
    const loud = new PipelineModel(provider(1), new SleepState()).prepare();
    frame(loud, 1 / 60);
    expect(loud.value('ParamMouthOpenY')).toBe(1);
  });

  it('still opens the mouth while asleep, with the eyes shut', () => {
    const sleep = new SleepState();
    sleep.setSleeping(true);
    const model = new PipelineModel(provider(0.5), sleep).prepare();
    frame(model, 2);
    expect(model.value('ParamEyeLOpen')).toBe(0);
    expect(model.value('ParamMouthOpenY')).toBeCloseTo(0.5, 6);
  });

  it('advances nothing before loading has finished', () => {
    const voice = provider(0.4);
    const model = new OstrelModel(voice, new SleepState());
    frame(model, 1 / 60);
    expect(voice.deltas).toEqual([]);
  });
});
