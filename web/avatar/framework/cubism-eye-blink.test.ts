import { describe, expect, it } from 'vitest';

import { parameterModel } from '../testing/rig-fixture';
import { CubismEyeBlink } from './cubism-eye-blink';
import { CubismFramework } from './cubism-framework';

describe('CubismEyeBlink', () => {
  it('waits the random share of the interval, then closes, holds and reopens', () => {
    const model = parameterModel([['ParamEyeLOpen', 0, 1, 1]]);
    const id = CubismFramework.getIdManager().getId('ParamEyeLOpen');
    const blink = CubismEyeBlink.create(null, () => 0.5);
    blink.setParameterIds([id]);
    // Interval 4 s: the first blink starts 0.5 x (2 x 4 - 1) = 3.5 s in.
    const trace: [number, number][] = [];
    for (let frame = 0; frame <= 300; frame++) {
      blink.updateParameters(model, 1 / 60);
      trace.push([(frame + 1) / 60, model.getParameterValueById(id)]);
    }
    const closedAt = trace.filter(([, v]) => v < 1).map(([t]) => t);
    expect(closedAt[0]).toBeGreaterThan(3.5);
    expect(closedAt[0]).toBeLessThan(3.6);
    expect(Math.min(...trace.map(([, v]) => v))).toBe(0);
    // Closing 0.1 s, closed 0.05 s, opening 0.15 s.
    expect(closedAt[closedAt.length - 1]! - closedAt[0]!).toBeCloseTo(0.3, 1);
    expect(trace[trace.length - 1]![1]).toBe(1);
  });
});
