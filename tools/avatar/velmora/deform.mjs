// Key-form helpers: how vertices move with the parameters.

/** Centre of the head's sphere, about which the face turns. */
export const HEAD = { cx: 0, cy: 0.36 };

const TURN_X = 0.32; // radians at ParamAngleX = 30
const TURN_Y = 0.24; // radians at ParamAngleY = 30

/**
 * Head turn as parallax: a point at depth z (in front of the head's centre plane) moves
 * sideways by z sin(angle), and the head's width foreshortens by cos(angle).
 */
export function headTurn(depth) {
  const z = typeof depth === 'function' ? depth : () => depth;
  return [
    {
      parameter: 'ParamAngleX',
      keys: [-30, 0, 30],
      offset: (key, x, y) => {
        const a = (key / 30) * TURN_X;
        return [(x - HEAD.cx) * (Math.cos(a) - 1) + z(x, y) * Math.sin(a), 0];
      },
    },
    {
      parameter: 'ParamAngleY',
      keys: [-30, 0, 30],
      offset: (key, x, y) => {
        const a = (key / 30) * TURN_Y;
        return [0, (y - HEAD.cy) * (Math.cos(a) - 1) + z(x, y) * Math.sin(a)];
      },
    },
  ];
}

/** Depth of the face's surface: the middle stands forward, the contour less. */
export function faceDepth(base) {
  return (x, y) => base * Math.sqrt(Math.max(0, 1 - ((x - HEAD.cx) / 0.34) ** 2 - ((y - HEAD.cy) / 0.5) ** 2));
}

/** A key form over keys -1, 0, 1 whose offset at 1 is `at1(x, y)` and at -1 its negative. */
export function symmetric(parameter, at1) {
  return {
    parameter,
    keys: [-1, 0, 1],
    offset: (key, x, y) => {
      const [dx, dy] = at1(x, y);
      return [dx * key, dy * key];
    },
  };
}

/** A key form over keys 0 and 1 whose offset at 0 is `at0` and at 1 nothing. */
export function closesAtZero(parameter, at0) {
  return { parameter, keys: [0, 1], offset: (key, x, y) => (key === 0 ? at0(x, y) : [0, 0]) };
}

/** A key form over keys 0 and 1 whose offset at 1 is `at1`. */
export function opensAtOne(parameter, at1) {
  return { parameter, keys: [0, 1], offset: (key, x, y) => (key === 1 ? at1(x, y) : [0, 0]) };
}
