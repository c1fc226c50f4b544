// The face: skin, eyes (irises clipped by the eye whites), brows, nose, mouth and blush.
import {
  arc, bezier, clamp, ellipseSdf, mirrorX, mixColor, polygonSdf, smooth, smoothPath, taperedStrokeSdf,
} from '../lib/geometry.mjs';
import { faceDepth, headTurn, closesAtZero, opensAtOne, symmetric } from './deform.mjs';
import { C } from './palette.mjs';

const FACE_DENSITY = 620;
const cover = (d, px) => clamp(0.5 - d / px);

// Face outline: cranium arc, then the jaw down to a small chin.
const JAW = [[-0.262, 0.352], [-0.258, 0.2], [-0.135, 0.05], [0, 0.03]];
const faceOutline = [
  ...arc(0, 0.4, 0.266, (-10 * Math.PI) / 180, (190 * Math.PI) / 180, 40),
  ...bezier(JAW[0], JAW[1], JAW[2], JAW[3], 18),
  ...mirrorX(bezier(JAW[0], JAW[1], JAW[2], JAW[3], 18)).reverse().slice(1),
];
const faceSdf = polygonSdf(faceOutline);

const MOUTH_Y = 0.128;

function face() {
  return {
    id: 'Face',
    page: 0,
    density: FACE_DENSITY,
    bounds: [-0.29, 0.0, 0.29, 0.7],
    grid: [10, 12],
    order: 100,
    deformer: 'Head',
    paint(x, y, px) {
      const d = faceSdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = C.skin;
      c = mixColor(c, C.skinShade, smooth(-0.06, 0, d) * 0.55);
      // Shadow of the bangs on the forehead and of the jaw on the neck side.
      c = mixColor(c, C.skinShade, smooth(0.4, 0.47, y) * 0.75);
      // Soft light on the cheeks.
      c = mixColor(c, [1, 0.97, 0.95], (1 - smooth(0, 0.09, Math.hypot(Math.abs(x) - 0.13, y - 0.23))) * 0.35);
      c = mixColor(c, C.skinLine, smooth(-0.0075, -0.0025, d));
      return [...c, a];
    },
    keyforms: [
      ...headTurn(faceDepth(0.12)),
      // The jaw drops a little as the mouth opens.
      opensAtOne('ParamMouthOpenY', (x, y) => [0, -0.016 * clamp((0.11 - y) / 0.07) * clamp(1 - Math.abs(x) / 0.26)]),
    ],
  };
}

function eyeParts(side) {
  // side 1: the character's left eye, on the viewer's right.
  const s = side;
  const L = side > 0 ? 'L' : 'R';
  const ex = 0.118 * s;
  const ey = 0.283;
  const X = (dx) => ex + dx * s;
  const inner = [X(-0.058), ey + 0.004];
  const outer = [X(0.066), ey + 0.014];
  const topCurve = [inner, ...bezier(inner, [X(-0.04), ey + 0.058], [X(0.038), ey + 0.066], outer, 20)];
  const bottomCurve = bezier(outer, [X(0.052), ey - 0.046], [X(-0.036), ey - 0.06], inner, 20);
  const whiteSdf = polygonSdf([...topCurve, ...bottomCurve.slice(0, -1)]);
  const lashLine = [[X(-0.064), ey - 0.002], ...topCurve, [X(0.078), ey + 0.026], [X(0.086), ey + 0.03]];
  const lashSdf = taperedStrokeSdf(lashLine, 0.0028, 0.0095);
  // The fold of the upper lid, a little above the lashes.
  const creaseSdf = taperedStrokeSdf(bezier([X(-0.03), ey + 0.066], [X(-0.005), ey + 0.08], [X(0.03), ey + 0.083], [X(0.058), ey + 0.062], 10), 0.0008, 0.0016);
  const lowerLine = bezier([X(0.06), ey + 0.0], [X(0.05), ey - 0.04], [X(0.0), ey - 0.055], [X(-0.03), ey - 0.052], 14);
  const lowerSdf = taperedStrokeSdf(lowerLine, 0.0026, 0.0008);
  const ix = X(-0.004);
  const iy = ey - 0.004;
  const irisSdf = ellipseSdf(ix, iy, 0.044, 0.059);
  const pupilSdf = ellipseSdf(ix, iy + 0.006, 0.017, 0.026);
  const shine1 = ellipseSdf(ix - 0.014 * s, iy + 0.024, 0.011, 0.015);
  const shine2 = ellipseSdf(ix + 0.016 * s, iy - 0.021, 0.0055, 0.0055);
  const lidTop = (x) => {
    // y of the upper lid line at x (linear along the top curve).
    for (let i = 0; i < topCurve.length - 1; i++) {
      const [ax, ay] = topCurve[i];
      const [bx, by] = topCurve[i + 1];
      if ((x - ax) * (x - bx) <= 0 && ax !== bx) return ay + ((by - ay) * (x - ax)) / (bx - ax);
    }
    return x * s < ex * s ? inner[1] : outer[1];
  };
  // The closed eye: a soft downward arc across the eye.
  const closedY = (x) => {
    const u = clamp((x - ex) / 0.066, -1.3, 1.3);
    return ey - 0.006 - 0.02 * (1 - u * u);
  };
  const depth = 0.22;
  const open = `ParamEye${L}Open`;
  const smile = `ParamEye${L}Smile`;
  const bounds = (dx0, dy0, dx1, dy1) => {
    const xs = [X(dx0), X(dx1)].sort((a, b) => a - b);
    return [xs[0], ey + dy0, xs[1], ey + dy1];
  };
  return [
    {
      id: `EyeWhite${L}`,
      page: 0,
      density: FACE_DENSITY,
      bounds: bounds(-0.07, -0.07, 0.075, 0.075),
      grid: [8, 6],
      order: 300,
      deformer: 'Head',
      paint(x, y, px) {
        const a = cover(whiteSdf(x, y), px);
        if (a <= 0) return null;
        const c = mixColor(C.eyeWhite, C.eyeShade, smooth(ey - 0.01, ey + 0.06, y) * 0.7);
        return [...c, a];
      },
      keyforms: [
        ...headTurn(depth),
        closesAtZero(open, (x, y) => [0, closedY(x) - y]),
        opensAtOne(smile, (x, y) => [0, y < ey ? (ey - 0.01 - y) * 0.7 : 0]),
      ],
    },
    {
      id: `Iris${L}`,
      page: 0,
      density: FACE_DENSITY,
      bounds: [ix - 0.05, iy - 0.065, ix + 0.05, iy + 0.065],
      grid: [6, 6],
      order: 310,
      deformer: 'Head',
      masks: [`EyeWhite${L}`],
      paint(x, y, px) {
        const d = irisSdf(x, y);
        const a = cover(d, px);
        if (a <= 0) return null;
        const t = clamp((y - (iy - 0.059)) / 0.118);
        let c = mixColor(C.irisLight, C.iris, smooth(0.05, 0.45, t));
        c = mixColor(c, C.irisDark, smooth(0.45, 0.95, t));
        c = mixColor(c, C.pupil, cover(pupilSdf(x, y), px) * 0.85);
        // Fine radial streaks.
        const ang = Math.atan2(y - iy, x - ix);
        c = mixColor(c, C.irisDark, smooth(0.6, 1, Math.cos(ang * 18)) * 0.18 * smooth(0.012, 0.03, Math.hypot(x - ix, (y - iy) * 0.75)));
        c = mixColor(c, C.irisRim, smooth(-0.008, -0.002, d));
        c = mixColor(c, [1, 1, 1], cover(shine1(x, y), px));
        c = mixColor(c, [1, 1, 1], cover(shine2(x, y), px) * 0.9);
        return [...c, a];
      },
      keyforms: [
        ...headTurn(depth + 0.01),
        closesAtZero(open, () => [0, -0.03]),
        symmetric('ParamEyeBallForm', (x, y) => [-(x - ix) * 0.06, (y - iy) * 0.08]),
        symmetric('ParamEyeBallX', () => [0.02, 0]),
        symmetric('ParamEyeBallY', () => [0, 0.014]),
      ],
    },
    {
      id: `EyeLashUpper${L}`,
      page: 0,
      density: FACE_DENSITY,
      bounds: bounds(-0.075, -0.02, 0.098, 0.085),
      grid: [12, 4],
      order: 320,
      deformer: 'Head',
      paint(x, y, px) {
        const a = cover(lashSdf(x, y), px);
        if (a > 0) return [...C.lash, a];
        const fold = cover(creaseSdf(x, y), px) * 0.55;
        return fold > 0 ? [...C.skinLine, fold] : null;
      },
      keyforms: [
        ...headTurn(depth + 0.005),
        closesAtZero(open, (x) => [0, closedY(x) - lidTop(x) - 0.002]),
      ],
    },
    {
      id: `EyeLashLower${L}`,
      page: 0,
      density: FACE_DENSITY,
      bounds: bounds(-0.045, -0.07, 0.07, 0.01),
      grid: [6, 3],
      order: 321,
      deformer: 'Head',
      paint(x, y, px) {
        const a = cover(lowerSdf(x, y), px);
        if (a <= 0) return null;
        return [...C.lashLower, a * 0.85];
      },
      keyforms: [
        ...headTurn(depth),
        closesAtZero(open, () => [0, 0.012]),
        opensAtOne(smile, () => [0, 0.02]),
      ],
      opacityKeyforms: [{ parameter: open, keys: [0, 1], values: [0.35, 1] }],
    },
    {
      id: `Brow${L}`,
      page: 0,
      density: FACE_DENSITY,
      bounds: bounds(-0.06, 0.09, 0.07, 0.145),
      grid: [6, 2],
      order: 560,
      deformer: 'Head',
      opacity: 0.85,
      paint(x, y, px) {
        const line = [[X(-0.05), ey + 0.103], [X(0.0), ey + 0.122], [X(0.057), ey + 0.112]];
        const a = cover(taperedStrokeSdf(smoothPath(line, 6), 0.0045, 0.0018)(x, y), px);
        if (a <= 0) return null;
        return [...C.hairLine, a];
      },
      keyforms: [...headTurn(depth), symmetric(`ParamBrow${L}Y`, () => [0, 0.02])],
    },
  ];
}

function mouthParts() {
  const lipLine = smoothPath([[-0.031, MOUTH_Y + 0.006], [-0.012, MOUTH_Y - 0.001], [0, MOUTH_Y + 0.001], [0.012, MOUTH_Y - 0.001], [0.031, MOUTH_Y + 0.006]], 6);
  const lipSdf = taperedStrokeSdf(lipLine, 0.0026, 0.0026);
  const top = MOUTH_Y + 0.002;
  const interior = polygonSdf([
    [-0.03, top + 0.002],
    ...bezier([-0.03, top + 0.002], [-0.024, top - 0.05], [0.024, top - 0.05], [0.03, top + 0.002], 16),
    ...bezier([0.03, top + 0.002], [0.01, top - 0.003], [-0.01, top - 0.003], [-0.03, top + 0.002], 6).slice(0, -1),
  ]);
  const tongue = ellipseSdf(0, top - 0.036, 0.019, 0.013);
  const form = (x) => {
    const u = clamp(x / 0.031, -1.2, 1.2);
    return [x * 0.12, 0.013 * u * u - 0.004];
  };
  const depth = faceDepth(0.25);
  return [
    {
      id: 'MouthInner',
      page: 0,
      density: FACE_DENSITY,
      bounds: [-0.04, top - 0.05, 0.04, top + 0.008],
      grid: [8, 6],
      order: 200,
      deformer: 'Head',
      paint(x, y, px) {
        const d = interior(x, y);
        const a = cover(d, px);
        if (a <= 0) return null;
        let c = mixColor(C.mouthDark, C.mouth, smooth(top - 0.01, top - 0.045, y));
        c = mixColor(c, C.tongue, cover(tongue(x, y), px));
        c = mixColor(c, C.teeth, clamp((y - (top - 0.008)) / px + 0.5) * (1 - smooth(0.018, 0.028, Math.abs(x))));
        c = mixColor(c, C.lip, smooth(-0.004, 0, d) * 0.8);
        return [...c, a];
      },
      keyforms: [
        ...headTurn(depth),
        closesAtZero('ParamMouthOpenY', (x, y) => [0, top - y]),
        symmetric('ParamMouthForm', form),
      ],
    },
    {
      id: 'MouthLower',
      page: 0,
      density: FACE_DENSITY,
      bounds: [-0.022, top - 0.064, 0.022, top - 0.046],
      grid: [4, 2],
      order: 201,
      deformer: 'Head',
      paint(x, y, px) {
        const a = cover(taperedStrokeSdf([[-0.012, top - 0.055], [0, top - 0.057], [0.012, top - 0.055]], 0.0022, 0.0022)(x, y), px);
        if (a <= 0) return null;
        return [...C.lipLight, a * 0.9];
      },
      keyforms: [
        ...headTurn(depth),
        closesAtZero('ParamMouthOpenY', () => [0, 0.052]),
        symmetric('ParamMouthForm', form),
      ],
      opacityKeyforms: [{ parameter: 'ParamMouthOpenY', keys: [0, 0.3, 1], values: [0, 1, 1] }],
    },
    {
      id: 'MouthLine',
      page: 0,
      density: FACE_DENSITY,
      bounds: [-0.04, MOUTH_Y - 0.012, 0.04, MOUTH_Y + 0.016],
      grid: [8, 2],
      order: 202,
      deformer: 'Head',
      paint(x, y, px) {
        const a = cover(lipSdf(x, y), px);
        if (a <= 0) return null;
        return [...C.lip, a];
      },
      keyforms: [
        ...headTurn(depth),
        opensAtOne('ParamMouthOpenY', () => [0, 0.003]),
        symmetric('ParamMouthForm', form),
      ],
    },
  ];
}

function nose() {
  const sdf = taperedStrokeSdf([[0.002, 0.208], [0.009, 0.196], [0.004, 0.19]], 0.0016, 0.0026);
  return {
    id: 'Nose',
    page: 0,
    density: FACE_DENSITY,
    bounds: [-0.01, 0.182, 0.02, 0.216],
    grid: [2, 2],
    order: 150,
    deformer: 'Head',
    paint(x, y, px) {
      const a = cover(sdf(x, y), px);
      return a > 0 ? [...C.skinLine, a * 0.7] : null;
    },
    keyforms: headTurn(faceDepth(0.3)),
  };
}

function blush() {
  return {
    id: 'Cheek',
    page: 0,
    density: 300,
    bounds: [-0.235, 0.165, 0.235, 0.235],
    grid: [8, 2],
    order: 140,
    deformer: 'Head',
    opacity: 0.75,
    paint(x, y) {
      const k = Math.hypot((Math.abs(x) - 0.165) / 0.052, (y - 0.2) / 0.022);
      const a = 0.55 * (1 - smooth(0.2, 1, k));
      return a > 0 ? [...C.blush, a] : null;
    },
    keyforms: headTurn(faceDepth(0.14)),
    opacityKeyforms: [{ parameter: 'ParamCheek', keys: [0, 1], values: [1, 1.33] }],
  };
}

export function faceParts() {
  return [face(), nose(), blush(), ...mouthParts(), ...eyeParts(1), ...eyeParts(-1)];
}
