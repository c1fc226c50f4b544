import { beforeEach, describe, expect, it } from 'vitest';

import { CubismFramework } from './framework/cubism-framework';
import type { CubismModel } from './framework/rig/cubism-model';
import { SleepState, SleepUpdater } from './sleep';
import { parameterModel } from './testing/rig-fixture';

const ids = () => CubismFramework.getIdManager();

function model(): CubismModel {
  return parameterModel([
    ['ParamEyeLOpen', 0, 1, 1],
    ['ParamEyeROpen', 0, 1, 1],
    ['ParamAngleY', -30, 30, 0],
    ['ParamAngleZ', -30, 30, 0],
    ['ParamMouthForm', -1, 1, 0],
  ]);
}

/** One frame as the pipeline runs it: defaults restored, blink value set, then the pose. */
function frame(m: CubismModel, updater: SleepUpdater, delta: number, blink = 1): void {
  m.loadParameters();
  m.setParameterValueById(ids().getId('ParamEyeLOpen'), blink);
  m.setParameterValueById(ids().getId('ParamEyeROpen'), blink);
  updater.onLateUpdate(m, delta);
}

const value = (m: CubismModel, id: string) => m.getParameterValueById(ids().getId(id));

describe('sleep pose', () => {
  let m: CubismModel;
  let state: SleepState;
  let updater: SleepUpdater;

  beforeEach(() => {
    m = model();
    state = new SleepState();
    updater = new SleepUpdater(state);
  });

  it('runs between breath and physics', () => {
    expect(updater.getExecutionOrder()).toBe(550);
  });

  it('leaves every parameter alone while awake', () => {
    frame(m, updater, 1 / 60, 0.4);
    expect([value(m, 'ParamEyeLOpen'), value(m, 'ParamAngleY'), value(m, 'ParamAngleZ'), value(m, 'ParamMouthForm')]).toEqual([expect.closeTo(0.4), 0, 0, 0]);
  });

  it('is half way after 0.75 seconds of frames', () => {
    state.setSleeping(true);
    for (let i = 0; i < 45; i++) frame(m, updater, 1 / 60, 0.8);
    expect(state.getDepth()).toBeCloseTo(0.5, 6);
    expect(value(m, 'ParamEyeLOpen')).toBeCloseTo(0.4, 5);
    expect(value(m, 'ParamAngleY')).toBeCloseTo(-7.5, 4);
  });

  it('closes the eyes, sinks and tilts the head and relaxes the mouth at full sleep', () => {
    state.setSleeping(true);
    frame(m, updater, 1.5, 1);
    expect(state.getDepth()).toBe(1);
    expect(value(m, 'ParamEyeLOpen')).toBe(0);
    expect(value(m, 'ParamEyeROpen')).toBe(0);
    expect(value(m, 'ParamAngleY')).toBeCloseTo(-15);
    expect(value(m, 'ParamAngleZ')).toBeCloseTo(6);
    expect(value(m, 'ParamMouthForm')).toBeCloseTo(-0.3);
  });

  it('reverses from where it is when woken mid-way, and ignores negative deltas', () => {
    state.setSleeping(true);
    state.step(0.3);
    expect(state.getDepth()).toBeCloseTo(0.2);
    state.step(-5);
    expect(state.getDepth()).toBeCloseTo(0.2);
    state.setSleeping(false);
    state.step(0.15);
    expect(state.getDepth()).toBeCloseTo(0.1);
    state.step(0.15);
    expect(state.getDepth()).toBe(0);
  });
});
