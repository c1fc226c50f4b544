import { describe, expect, it } from 'vitest';

import { readVelmora } from '../../testing/rig-fixture';
import { CubismFramework } from '../cubism-framework';
import { CubismModelSettingJson } from '../model-setting-json';
import { CubismModel } from './cubism-model';
import { parseRig } from './rig-format';

const DRIVEN = [
  'ParamEyeLOpen',
  'ParamEyeROpen',
  'ParamAngleX',
  'ParamAngleY',
  'ParamAngleZ',
  'ParamBodyAngleX',
  'ParamBodyAngleY',
  'ParamBodyAngleZ',
  'ParamBreath',
  'ParamMouthForm',
  'ParamMouthOpenY',
  'ParamHairBack',
  'ParamHairFront',
  'ParamEyeBallForm',
  'ParamBustY',
];

describe('rig file', () => {
  it('reads the shipped model with every parameter the avatar drives', () => {
    const rig = parseRig(readVelmora('Velmora.moc3'));
    expect(rig.header.parameters).toHaveLength(23);
    const ids = rig.header.parameters.map((p) => p.id);
    for (const id of DRIVEN) expect(ids).toContain(id);
    // The irises are clipped by the eye whites.
    const index = (id: string) => rig.header.drawables.findIndex((d) => d.id === id);
    expect(rig.header.drawables[index('IrisL')]!.masks).toEqual([index('EyeWhiteL')]);
  });

  it.each([
    ['a short file', new Uint8Array(4)],
    ['a wrong signature', new TextEncoder().encode('NOPE\x01\x00\x00\x00\x02\x00\x00\x00{}')],
    ['a truncated header', new Uint8Array([79, 83, 82, 71, 1, 0, 0, 0, 255, 0, 0, 0])],
  ])('rejects %s', (_name, bytes) => {
    expect(() => parseRig(bytes.slice().buffer)).toThrow(/rig file/);
  });

  it('keeps parameters within range and restores the saved defaults', () => {
    const model = new CubismModel(parseRig(readVelmora('Velmora.moc3')));
    const mouth = CubismFramework.getIdManager().getId('ParamMouthOpenY');
    model.addParameterValueById(mouth, 5);
    expect(model.getParameterValueById(mouth)).toBe(1);
    model.setParameterValueById(mouth, -3);
    expect(model.getParameterValueById(mouth)).toBe(0);
    model.setParameterValueById(mouth, 0.7);
    model.loadParameters();
    expect(model.getParameterValueById(mouth)).toBe(0);
  });

  it('moves the mouth interior open with ParamMouthOpenY', () => {
    const model = new CubismModel(parseRig(readVelmora('Velmora.moc3')));
    const inner = model.getDrawableIndex('MouthInner');
    const height = () => {
      const v = model.getDrawableVertices(inner);
      let lo = Infinity;
      let hi = -Infinity;
      for (let i = 1; i < v.length; i += 2) {
        lo = Math.min(lo, v[i]!);
        hi = Math.max(hi, v[i]!);
      }
      return hi - lo;
    };
    model.update();
    const closed = height();
    model.setParameterValueById(CubismFramework.getIdManager().getId('ParamMouthOpenY'), 1);
    model.update();
    expect(closed).toBeLessThan(0.001);
    expect(height()).toBeGreaterThan(0.05);
  });

  it('names the blink and lip-sync groups in the model setting', () => {
    const bytes = readVelmora('Velmora.model3.json');
    const setting = new CubismModelSettingJson(bytes, bytes.byteLength);
    expect([setting.getEyeBlinkParameterId(0).getString(), setting.getEyeBlinkParameterId(1).getString()]).toEqual(['ParamEyeLOpen', 'ParamEyeROpen']);
    expect(setting.getLipSyncParameterId(0).getString()).toBe('ParamMouthOpenY');
    expect(setting.getTextureCount()).toBe(3);
  });
});
