#!/usr/bin/env node
// Draws the character Velmora and writes her model folder: rig, three texture pages, setting,
// physics and the files shipped beside them. Deterministic: the same script gives the same bytes.
//   node tools/avatar/generate-velmora.mjs [output folder]
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { packAtlas, paintPages } from './lib/atlas.mjs';
import { encodePng } from './lib/png.mjs';
import { writeRig } from './lib/rig-writer.mjs';
import { bodyParts } from './velmora/body.mjs';
import { displayInfo, expressions, MODEL, modelSetting, motions, physics, testSound, TEXTURES } from './velmora/extras.mjs';
import { faceParts } from './velmora/face.mjs';
import { hairParts } from './velmora/hair.mjs';

const PAGE_SIZE = 1024;
const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const outDir = resolve(process.argv[2] ?? join(root, 'web', 'public', 'Resources', MODEL));

const P = (id, name, min, max, def) => ({ id, name, min, max, default: def });
const parameters = [
  P('ParamAngleX', 'Angle X', -30, 30, 0),
  P('ParamAngleY', 'Angle Y', -30, 30, 0),
  P('ParamAngleZ', 'Angle Z', -30, 30, 0),
  P('ParamEyeLOpen', 'Left eye open', 0, 1, 1),
  P('ParamEyeLSmile', 'Left eye smile', 0, 1, 0),
  P('ParamEyeROpen', 'Right eye open', 0, 1, 1),
  P('ParamEyeRSmile', 'Right eye smile', 0, 1, 0),
  P('ParamEyeBallX', 'Eyeball X', -1, 1, 0),
  P('ParamEyeBallY', 'Eyeball Y', -1, 1, 0),
  P('ParamEyeBallForm', 'Eyeball form', -1, 1, 0),
  P('ParamBrowLY', 'Left brow Y', -1, 1, 0),
  P('ParamBrowRY', 'Right brow Y', -1, 1, 0),
  P('ParamMouthForm', 'Mouth form', -1, 1, 0),
  P('ParamMouthOpenY', 'Mouth open', 0, 1, 0),
  P('ParamCheek', 'Cheek', 0, 1, 0),
  P('ParamBodyAngleX', 'Body X', -10, 10, 0),
  P('ParamBodyAngleY', 'Body Y', -10, 10, 0),
  P('ParamBodyAngleZ', 'Body Z', -10, 10, 0),
  P('ParamBreath', 'Breath', 0, 1, 0),
  P('ParamHairFront', 'Front hair sway', -1, 1, 0),
  P('ParamHairSide', 'Side hair sway', -1, 1, 0),
  P('ParamHairBack', 'Back hair sway', -1, 1, 0),
  P('ParamBustY', 'Bust sway', -1, 1, 0),
];

const affine = (parameter, keys, values) => ({ parameter, keys, values });
const deformers = [
  {
    id: 'Body',
    origin: [0, -1],
    keyforms: [
      affine('ParamBodyAngleZ', [-10, 10], [[-3, 0, 0, 0], [3, 0, 0, 0]]),
      affine('ParamBodyAngleX', [-10, 10], [[0, -0.02, 0, 0], [0, 0.02, 0, 0]]),
      affine('ParamBodyAngleY', [-10, 10], [[0, 0, -0.01, 0], [0, 0, 0.01, 0]]),
    ],
  },
  {
    id: 'Head',
    parent: 'Body',
    origin: [0, 0.06],
    keyforms: [
      affine('ParamAngleZ', [-30, 30], [[-14, 0, 0, 0], [14, 0, 0, 0]]),
      affine('ParamAngleX', [-30, 30], [[0, -0.012, 0, 0], [0, 0.012, 0, 0]]),
      affine('ParamAngleY', [-30, 30], [[0, 0, -0.022, 0], [0, 0, 0.012, 0]]),
      affine('ParamBreath', [0, 1], [[0, 0, 0, 0], [0, 0, 0.008, 0]]),
    ],
  },
];

const parts = [...hairParts(), ...bodyParts(), ...faceParts()];
const ids = new Set();
for (const p of parts) {
  if (ids.has(p.id)) throw new Error(`duplicate part ${p.id}`);
  ids.add(p.id);
}

packAtlas(parts, PAGE_SIZE);
const pages = paintPages(parts, TEXTURES.length, PAGE_SIZE);

mkdirSync(outDir, { recursive: true });
const json = (v) => `${JSON.stringify(v, null, 2)}\n`;
const write = (name, data) => writeFileSync(join(outDir, name), data);

// Drawn with the figure's top near 0.84; framed larger, so the face reads well in small windows.
const place = { scale: 1.2, from: 0.84, to: 0.93 };
const rig = writeRig({ canvas: { width: 2.6667, height: 2 }, parameters: parameters.map(({ name: _n, ...p }) => p), deformers, parts, place, pages }, PAGE_SIZE);
write(`${MODEL}.moc3`, rig);
TEXTURES.forEach((name, i) => write(name, encodePng(PAGE_SIZE, PAGE_SIZE, pages[i])));
write(`${MODEL}.model3.json`, json(modelSetting()));
write(`${MODEL}.physics3.json`, json(physics()));
write(`${MODEL}.cdi3.json`, json(displayInfo(parameters, parts)));
for (const [name, m] of Object.entries(motions())) write(`${MODEL}.${name}.motion3.json`, json(m));
for (const [name, e] of Object.entries(expressions())) write(`${MODEL}.${name}.exp3.json`, json(e));
write('test.wav', testSound());
console.log(`wrote ${MODEL} (${parts.length} drawables, ${parameters.length} parameters) to ${outDir}`);
