import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { CubismModel } from '../framework/rig/cubism-model';
import type { RigParameter } from '../framework/rig/rig-format';

/** The shipped model folder. */
const VELMORA_DIR = join(__dirname, '..', '..', 'public', 'Resources', 'Velmora');

export function readVelmora(file: string): ArrayBuffer {
  const bytes = readFileSync(join(VELMORA_DIR, file));
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
}

/** A model with parameters only: enough for updaters, which never look at meshes. */
export function parameterModel(parameters: [id: string, min: number, max: number, def: number][]): CubismModel {
  const table: RigParameter[] = parameters.map(([id, min, max, def]) => ({ id, min, max, default: def }));
  return new CubismModel({
    header: { canvas: { width: 2, height: 2 }, parameters: table, deformers: [], drawables: [] },
    data: new Float32Array(0),
  });
}
