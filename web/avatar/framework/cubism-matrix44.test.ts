import { describe, expect, it } from 'vitest';

import { CubismMatrix44 } from './cubism-matrix44';

describe('CubismMatrix44', () => {
  it('applies the right-hand matrix to a point first', () => {
    const scale = new CubismMatrix44();
    scale.scale(2, 3);
    const move = new CubismMatrix44();
    move.translate(1, -1);
    const m = scale.clone();
    m.multiplyByMatrix(move); // scale after move
    expect([m.transformX(1), m.transformY(1)]).toEqual([4, 0]);
    const n = move.clone();
    n.multiplyByMatrix(scale); // move after scale
    expect([n.transformX(1), n.transformY(1)]).toEqual([3, 2]);
  });
});
