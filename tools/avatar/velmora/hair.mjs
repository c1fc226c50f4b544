// Hair: the back hair behind the head, two side locks and the bangs in front, and one antenna.
import { arc, bezier, clamp, mirrorX, mixColor, polygonSdf, smooth, taperedStrokeSdf } from '../lib/geometry.mjs';
import { headTurn, symmetric } from './deform.mjs';
import { C } from './palette.mjs';

const HAIR_DENSITY = 440;
const cover = (d, px) => clamp(0.5 - d / px);
const deg = (a) => (a * Math.PI) / 180;

/** Darker strands along the hair's fall, `count` per unit of angle around the crown. */
function strands(x, y, cx, cy, count) {
  const a = Math.atan2(x - cx, cy - y);
  return smooth(0.55, 1, Math.cos(a * count + Math.sin(y * 25) * 0.6));
}

function outlined(c, d, px) {
  return mixColor(c, C.hairLine, smooth(-0.006, -0.0015, d));
}

function backHair() {
  const side = [[-0.318, 0.42], [-0.35, 0.2], [-0.375, -0.05], [-0.37, -0.3]];
  const tips = [
    [-0.37, -0.3], [-0.345, -0.43], [-0.3, -0.33], [-0.25, -0.46], [-0.2, -0.34], [-0.14, -0.42], [-0.09, -0.3],
  ];
  const left = [...bezier(side[0], side[1], side[2], side[3], 16), ...tips.slice(1)];
  const outline = [...arc(0, 0.42, 0.318, 0, Math.PI, 40), ...left, ...mirrorX(left).reverse()];
  const sdf = polygonSdf(outline);
  return {
    id: 'HairBack',
    page: 1,
    density: HAIR_DENSITY,
    bounds: [-0.4, -0.48, 0.4, 0.76],
    grid: [10, 14],
    order: 10,
    deformer: 'Head',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.hairMid, C.hairDark, 0.35 + 0.5 * smooth(0.3, 0.05, Math.abs(x)) * smooth(0.35, 0.1, y));
      c = mixColor(c, C.hairDark, strands(x, y, 0, 0.7, 30) * 0.25);
      c = mixColor(c, C.hair, smooth(0.28, 0.36, Math.abs(x)) * 0.35 * smooth(-0.35, 0.1, y));
      // Light streaks down the outer hair.
      const streak = smooth(0.75, 1, Math.cos(x * 70 + Math.sin(y * 5) * 2.5));
      c = mixColor(c, C.hairLight, streak * 0.22 * smooth(0.22, 0.33, Math.abs(x)));
      return [...outlined(c, d, px), a];
    },
    keyforms: [
      ...headTurn(-0.16),
      symmetric('ParamHairBack', (x, y) => [0.075 * smooth(0.3, -0.45, y), 0.006 * smooth(0.3, -0.45, y) * Math.sign(x)]),
    ],
  };
}

function sideLock(s) {
  const L = s > 0 ? 'L' : 'R';
  const X = (x) => x * s;
  const outerEdge = bezier([X(0.255), 0.52], [X(0.32), 0.38], [X(0.32), 0.05], [X(0.275), -0.2], 20);
  const innerEdge = bezier([X(0.275), -0.2], [X(0.25), -0.02], [X(0.225), 0.2], [X(0.205), 0.48], 20);
  const sdf = polygonSdf([[X(0.255), 0.52], ...outerEdge, ...innerEdge]);
  const xs = [X(0.19), X(0.34)].sort((a, b) => a - b);
  return {
    id: `HairSide${L}`,
    page: 1,
    density: HAIR_DENSITY,
    bounds: [xs[0], -0.23, xs[1], 0.54],
    grid: [3, 10],
    order: 450,
    deformer: 'Head',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.hair, C.hairMid, smooth(0.4, -0.15, y));
      c = mixColor(c, C.hairLight, (1 - smooth(0, 0.012, Math.abs(x - X(0.27 - (0.45 - y) * 0.02)))) * 0.5 * smooth(-0.1, 0.3, y));
      c = mixColor(c, C.hairDark, smooth(-0.03, 0, d) * 0.4);
      return [...outlined(c, d, px), a];
    },
    keyforms: [
      ...headTurn(0.05),
      symmetric('ParamHairFront', (x, y) => [0.055 * smooth(0.42, -0.2, y) ** 1.4, 0]),
      symmetric('ParamHairSide', (x, y) => [0.04 * smooth(0.42, -0.2, y) ** 1.4, 0]),
    ],
  };
}

function bangs() {
  const tips = [
    [-0.287, 0.33],
    [-0.24, 0.24], [-0.205, 0.44],
    [-0.165, 0.36], [-0.118, 0.46],
    [-0.072, 0.385], [-0.036, 0.47],
    [0.004, 0.355], [0.042, 0.47],
    [0.085, 0.39], [0.124, 0.455],
    [0.168, 0.365], [0.208, 0.44],
    [0.243, 0.245],
    [0.287, 0.33],
  ];
  // Each strand side bows a little, so the tips curl inwards like brush strokes.
  const edge = [tips[0]];
  for (let i = 0; i < tips.length - 1; i++) {
    const [ax, ay] = tips[i];
    const [bx, by] = tips[i + 1];
    const bow = (i % 2 === 0 ? 1 : -1) * 0.012;
    edge.push(...bezier([ax, ay], [ax + (bx - ax) / 3 + bow, ay + (by - ay) / 3], [ax + (2 * (bx - ax)) / 3 + bow, ay + (2 * (by - ay)) / 3], [bx, by], 6));
  }
  const outline = [...arc(0, 0.425, 0.305, deg(-18), deg(198), 44), ...edge.slice(1, -1)];
  const sdf = polygonSdf(outline);
  return {
    id: 'HairFront',
    page: 1,
    density: HAIR_DENSITY,
    bounds: [-0.32, 0.22, 0.32, 0.74],
    grid: [12, 8],
    order: 500,
    deformer: 'Head',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.hair, C.hairLight, smooth(0.55, 0.72, y) * 0.6);
      c = mixColor(c, C.hairMid, smooth(0.5, 0.36, y) * 0.7);
      c = mixColor(c, C.hairDark, strands(x, y, 0, 0.78, 34) * 0.3 * smooth(0.66, 0.45, y));
      // The shine ring around the crown, broken by the strands.
      const r = Math.hypot(x, (y - 0.43) * 1.1);
      const ring = (1 - smooth(0.008, 0.022, Math.abs(r - 0.235))) * smooth(0.5, 0.56, y);
      c = mixColor(c, [1, 1, 1], ring * 0.75 * (1 - strands(x, y, 0, 0.78, 34) * 0.8));
      c = mixColor(c, C.hairDark, smooth(-0.025, 0, d) * 0.35 * smooth(0.55, 0.45, y));
      return [...outlined(c, d, px), a];
    },
    keyforms: [
      ...headTurn((x, y) => 0.2 + (0.45 - y) * 0.1),
      symmetric('ParamHairFront', (x, y) => [0.032 * smooth(0.58, 0.3, y) ** 1.5, 0]),
    ],
  };
}

function antenna() {
  const line = bezier([0.01, 0.7], [0.02, 0.79], [0.075, 0.835], [0.105, 0.79], 16);
  const sdf = taperedStrokeSdf(line, 0.011, 0.0015);
  return {
    id: 'HairAntenna',
    page: 1,
    density: HAIR_DENSITY,
    bounds: [-0.01, 0.69, 0.125, 0.85],
    grid: [4, 4],
    order: 510,
    deformer: 'Head',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      return [...outlined(mixColor(C.hair, C.hairLight, 0.3), d, px), a];
    },
    keyforms: [
      ...headTurn(0.02),
      symmetric('ParamHairFront', (x, y) => [0.04 * smooth(0.71, 0.83, y), -0.01 * smooth(0.71, 0.83, y)]),
    ],
  };
}

export function hairParts() {
  return [backHair(), sideLock(1), sideLock(-1), bangs(), antenna()];
}
