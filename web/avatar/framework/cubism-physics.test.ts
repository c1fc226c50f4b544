import { describe, expect, it } from 'vitest';

import { readVelmora } from '../testing/rig-fixture';
import { CubismFramework } from './cubism-framework';
import { CubismPhysics } from './cubism-physics';
import { CubismModel } from './rig/cubism-model';
import { parseRig } from './rig/rig-format';

const OUTPUTS = ['ParamHairBack', 'ParamHairFront', 'ParamEyeBallForm', 'ParamBustY'];

function velmora(): CubismModel {
  return new CubismModel(parseRig(readVelmora('Velmora.moc3')));
}

function outputs(model: CubismModel): number[] {
  return OUTPUTS.map((id) => model.getParameterValueById(CubismFramework.getIdManager().getId(id)));
}

describe('CubismPhysics on the shipped physics file', () => {
  const file = readVelmora('Velmora.physics3.json');

  it('swings the hair when the head moves, and settles at rest', () => {
    const model = velmora();
    const physics = CubismPhysics.create(file, file.byteLength);
    const angleX = CubismFramework.getIdManager().getId('ParamAngleX');
    let peak = 0;
    for (let i = 0; i < 120; i++) {
      model.loadParameters();
      model.setParameterValueById(angleX, i < 30 ? 30 : 0);
      physics.evaluate(model, 1 / 60);
      peak = Math.max(peak, Math.abs(outputs(model)[0]!));
    }
    expect(peak).toBeGreaterThan(0.1);
    for (let i = 0; i < 600; i++) {
      model.loadParameters();
      physics.evaluate(model, 1 / 60);
    }
    for (const v of outputs(model)) expect(Math.abs(v)).toBeLessThan(0.01);
  });

  it('stays finite and within range over a long pause and extreme inputs', () => {
    const model = velmora();
    const physics = CubismPhysics.create(file, file.byteLength);
    const ids = CubismFramework.getIdManager();
    for (let i = 0; i < 200; i++) {
      model.loadParameters();
      model.setParameterValueById(ids.getId('ParamAngleX'), i % 2 ? 30 : -30);
      model.setParameterValueById(ids.getId('ParamAngleZ'), i % 3 ? 30 : -30);
      model.setParameterValueById(ids.getId('ParamEyeLOpen'), i % 2);
      physics.evaluate(model, i === 100 ? 3600 : 1 / 60);
      for (const v of outputs(model)) {
        expect(Number.isFinite(v)).toBe(true);
        expect(Math.abs(v)).toBeLessThanOrEqual(1);
      }
    }
  });
});
