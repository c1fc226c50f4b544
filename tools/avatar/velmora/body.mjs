// Neck, shirt, jacket with its sailor collar, and the ribbon.
import { bezier, clamp, ellipseSdf, mirrorX, mixColor, polygonSdf, polylineDistance, smooth, union } from '../lib/geometry.mjs';
import { opensAtOne, symmetric } from './deform.mjs';
import { C } from './palette.mjs';

const BODY_DENSITY = 360;
const cover = (d, px) => clamp(0.5 - d / px);

/** Shoulders rise and the chest widens a little on the in-breath; the top moves most. */
const breath = (amount) =>
  opensAtOne('ParamBreath', (x, y) => {
    const w = smooth(-1.05, -0.12, y);
    return [x * 0.012 * w, amount * w];
  });

/** Chest bounce around the two bust centres. */
const bust = symmetric('ParamBustY', (x, y) => [0, 0.014 * Math.exp(-(((Math.abs(x) - 0.19) / 0.17) ** 2) - (((y + 0.5) / 0.17) ** 2))]);

/** The front turns with the body a little more than the sides. */
const bodyTurnKeys = {
  parameter: 'ParamBodyAngleX',
  keys: [-10, 0, 10],
  offset: (key, x) => [(key / 10) * 0.015 * Math.cos(clamp(x / 0.66, -1, 1) * (Math.PI / 2)), 0],
};

function neck() {
  const sdf = polygonSdf([[-0.068, 0.17], [-0.07, 0.0], [-0.1, -0.07], [-0.12, -0.2], [0.12, -0.2], [0.1, -0.07], [0.07, 0.0], [0.068, 0.17]]);
  return {
    id: 'Neck',
    page: 2,
    density: BODY_DENSITY,
    bounds: [-0.13, -0.21, 0.13, 0.18],
    grid: [4, 6],
    order: 20,
    deformer: 'Body',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.skin, C.skinShade, smooth(-0.02, 0.08, y) * 0.9);
      c = mixColor(c, C.skinShade, smooth(-0.025, 0, d) * 0.5);
      c = mixColor(c, C.skinLine, smooth(-0.005, -0.0015, d) * 0.8);
      return [...c, a];
    },
    keyforms: [breath(0.006), bodyTurnKeys],
  };
}

function shirt() {
  const sdf = polygonSdf([[-0.12, -0.07], [-0.09, -0.05], [0, -0.15], [0.09, -0.05], [0.12, -0.07], [0.06, -0.32], [-0.06, -0.32]]);
  return {
    id: 'Shirt',
    page: 2,
    density: BODY_DENSITY,
    bounds: [-0.13, -0.33, 0.13, -0.04],
    grid: [4, 4],
    order: 25,
    deformer: 'Body',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      const c = mixColor(C.shirt, C.collarShade, smooth(-0.1, -0.15, y - Math.abs(x)) * 0.3 + smooth(-0.01, 0, d) * 0.4);
      return [...c, a];
    },
    keyforms: [breath(0.009), bodyTurnKeys],
  };
}

const SHOULDER = [[-0.086, -0.035], [-0.19, -0.08], [-0.33, -0.11], [-0.45, -0.19]];
const ARM = [[-0.45, -0.19], [-0.53, -0.25], [-0.55, -0.42], [-0.565, -0.62]];

function jacket() {
  const left = [
    ...bezier(SHOULDER[0], SHOULDER[1], SHOULDER[2], SHOULDER[3], 14),
    ...bezier(ARM[0], ARM[1], ARM[2], ARM[3], 12),
    [-0.58, -1.1],
  ];
  const outline = [[0, -0.27], [-0.086, -0.035], ...left, ...mirrorX(left).reverse(), [0.086, -0.035]];
  const sdf = polygonSdf(outline);
  const vLine = polylineDistance([[-0.086, -0.035], [0, -0.27], [0.086, -0.035]]);
  const armSeam = (x, y) => Math.abs(Math.abs(x) - (0.42 + (y + 0.3) * 0.03));
  const buttons = union(ellipseSdf(0.035, -0.62, 0.014, 0.014), ellipseSdf(0.035, -0.82, 0.014, 0.014));
  return {
    id: 'Jacket',
    page: 2,
    density: BODY_DENSITY,
    bounds: [-0.6, -1.1, 0.6, -0.02],
    grid: [12, 8],
    order: 30,
    deformer: 'Body',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.jacket, C.jacketLight, smooth(-0.4, -0.12, y) * 0.45 * (1 - smooth(0.2, 0.55, Math.abs(x))));
      c = mixColor(c, C.jacketDark, smooth(0.36, 0.56, Math.abs(x)) * 0.55);
      // Soft shadow under the chest.
      c = mixColor(c, C.jacketDark, Math.exp(-(((Math.abs(x) - 0.19) / 0.2) ** 2) - (((y + 0.64) / 0.07) ** 2)) * 0.18);
      c = mixColor(c, C.jacketDark, (1 - smooth(0.002, 0.008, armSeam(x, y))) * smooth(-0.28, -0.4, y) * 0.8);
      // Front edge below the V, buttons and the lapel trim.
      c = mixColor(c, C.jacketDark, (1 - smooth(0.002, 0.006, Math.abs(x - 0.012))) * smooth(-0.26, -0.3, y));
      c = mixColor(c, C.trim, 1 - smooth(0.004, 0.009, vLine(x, y)));
      const b = buttons(x, y);
      c = mixColor(c, C.gold, cover(b, px));
      c = mixColor(c, [1, 0.95, 0.8], cover(b + 0.008, px) * 0.6);
      // Rim light along the shoulders, so the dark cloth stands off the dark background.
      c = mixColor(c, C.trim, (1 - smooth(0.004, 0.016, -d)) * 0.55 * smooth(-0.9, -0.3, y));
      c = mixColor(c, C.jacketDark, smooth(-0.004, -0.001, d) * 0.6);
      return [...c, a];
    },
    keyforms: [breath(0.012), bust, bodyTurnKeys],
  };
}

function collar() {
  const flap = [[-0.086, -0.03], [-0.18, -0.07], [-0.3, -0.11], [-0.33, -0.2], [-0.2, -0.26], [-0.06, -0.3], [-0.015, -0.265]];
  const left = polygonSdf(flap);
  const right = polygonSdf(mirrorX(flap).reverse());
  const sdf = union(left, right);
  return {
    id: 'Collar',
    page: 2,
    density: BODY_DENSITY,
    bounds: [-0.35, -0.32, 0.35, -0.01],
    grid: [8, 4],
    order: 40,
    deformer: 'Body',
    paint(x, y, px) {
      const d = sdf(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.collar, C.collarShade, smooth(-0.2, -0.04, y) * 0.45);
      // A navy stripe inset from the edge.
      c = mixColor(c, C.stripe, (1 - smooth(0.004, 0.007, Math.abs(d + 0.022))) * 0.95);
      c = mixColor(c, C.collarShade, smooth(-0.006, -0.001, d));
      return [...c, a];
    },
    keyforms: [breath(0.011), bodyTurnKeys, { ...bust, offset: (k, x, y) => bust.offset(k, x, y).map((v) => v * 0.4) }],
  };
}

function ribbon() {
  const loopL = polygonSdf([[-0.005, -0.225], ...bezier([-0.005, -0.225], [-0.06, -0.16], [-0.11, -0.19], [-0.095, -0.235], 10), ...bezier([-0.095, -0.235], [-0.085, -0.28], [-0.04, -0.27], [-0.005, -0.235], 10)]);
  const loopR = polygonSdf([[0.005, -0.225], ...bezier([0.005, -0.225], [0.06, -0.16], [0.11, -0.19], [0.095, -0.235], 10), ...bezier([0.095, -0.235], [0.085, -0.28], [0.04, -0.27], [0.005, -0.235], 10)].reverse());
  const tailL = polygonSdf([[-0.012, -0.235], [-0.055, -0.35], [-0.035, -0.34], [-0.022, -0.36], [0.0, -0.24]]);
  const tailR = polygonSdf([[0.012, -0.235], [0.0, -0.24], [0.03, -0.365], [0.04, -0.345], [0.06, -0.355]]);
  const knot = ellipseSdf(0, -0.23, 0.02, 0.022);
  const shape = union(union(loopL, loopR), union(union(tailL, tailR), knot));
  return {
    id: 'Ribbon',
    page: 2,
    density: BODY_DENSITY * 1.5,
    bounds: [-0.12, -0.37, 0.12, -0.15],
    grid: [4, 4],
    order: 50,
    deformer: 'Body',
    paint(x, y, px) {
      const d = shape(x, y);
      const a = cover(d, px);
      if (a <= 0) return null;
      let c = mixColor(C.ribbon, C.ribbonDark, smooth(-0.2, -0.3, y) * 0.6);
      c = mixColor(c, C.ribbonLight, (1 - smooth(0, 0.03, Math.hypot(Math.abs(x) - 0.06, y + 0.205))) * 0.5);
      c = mixColor(c, C.ribbonDark, cover(knot(x, y) + 0.003, px) * 0.35);
      c = mixColor(c, C.ribbonDark, smooth(-0.006, -0.0015, d));
      return [...c, a];
    },
    keyforms: [breath(0.012), bodyTurnKeys, { ...bust, offset: (k, x, y) => bust.offset(k, x, y).map((v) => v * 0.3) }],
  };
}

export function bodyParts() {
  return [neck(), shirt(), jacket(), collar(), ribbon()];
}
