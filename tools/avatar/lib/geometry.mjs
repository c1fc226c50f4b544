// Shapes as signed distance functions in model units (negative inside), and colour helpers.

export const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
export const mix = (a, b, t) => a + (b - a) * t;
export const smooth = (e0, e1, x) => {
  const t = clamp((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
};

export function hex(c) {
  const n = parseInt(c.slice(1), 16);
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255];
}

export function mixColor(a, b, t) {
  return [mix(a[0], b[0], t), mix(a[1], b[1], t), mix(a[2], b[2], t)];
}

/** Points of a cubic Bezier curve, `steps` segments, without the first point. */
export function bezier(p0, p1, p2, p3, steps = 12) {
  const out = [];
  for (let i = 1; i <= steps; i++) {
    const t = i / steps;
    const u = 1 - t;
    out.push([
      u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
      u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1],
    ]);
  }
  return out;
}

/** Points on a circular arc from angle a0 to a1 (radians), both ends included. */
export function arc(cx, cy, r, a0, a1, steps = 24) {
  const out = [];
  for (let i = 0; i <= steps; i++) {
    const a = a0 + ((a1 - a0) * i) / steps;
    out.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return out;
}

/** Path through the given points, each joined to the next by a quadratic-looking smooth curve. */
export function smoothPath(points, steps = 6) {
  // Catmull-Rom through the points.
  const out = [];
  for (let i = 0; i < points.length - 1; i++) {
    const p0 = points[Math.max(0, i - 1)];
    const p1 = points[i];
    const p2 = points[i + 1];
    const p3 = points[Math.min(points.length - 1, i + 2)];
    for (let s = i === 0 ? 0 : 1; s <= steps; s++) {
      const t = s / steps;
      const t2 = t * t;
      const t3 = t2 * t;
      out.push([0, 1].map((k) => 0.5 * (2 * p1[k] + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t2 + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t3)));
    }
  }
  return out;
}

export function mirrorX(points) {
  return points.map(([x, y]) => [-x, y]);
}

/** Signed distance to a closed polygon. */
export function polygonSdf(points) {
  const n = points.length;
  const xs = Float64Array.from(points, (p) => p[0]);
  const ys = Float64Array.from(points, (p) => p[1]);
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (let i = 0; i < n; i++) {
    minX = Math.min(minX, xs[i]);
    maxX = Math.max(maxX, xs[i]);
    minY = Math.min(minY, ys[i]);
    maxY = Math.max(maxY, ys[i]);
  }
  const fn = (x, y) => {
    let d = Infinity;
    let inside = false;
    for (let i = 0, j = n - 1; i < n; j = i++) {
      const ax = xs[j];
      const ay = ys[j];
      const bx = xs[i];
      const by = ys[i];
      const ex = bx - ax;
      const ey = by - ay;
      const wx = x - ax;
      const wy = y - ay;
      const len = ex * ex + ey * ey;
      const t = len > 0 ? clamp((wx * ex + wy * ey) / len) : 0;
      const dx = wx - ex * t;
      const dy = wy - ey * t;
      d = Math.min(d, dx * dx + dy * dy);
      if ((ay > y) !== (by > y) && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
    }
    return inside ? -Math.sqrt(d) : Math.sqrt(d);
  };
  fn.bounds = [minX, minY, maxX, maxY];
  return fn;
}

/** Signed distance to an ellipse (approximate, good near the edge). */
export function ellipseSdf(cx, cy, rx, ry) {
  const fn = (x, y) => {
    const nx = (x - cx) / rx;
    const ny = (y - cy) / ry;
    const k = Math.hypot(nx, ny);
    const g = Math.hypot(nx / rx, ny / ry);
    return g > 0 ? (k * (k - 1)) / g : -Math.min(rx, ry);
  };
  fn.bounds = [cx - rx, cy - ry, cx + rx, cy + ry];
  return fn;
}

/** Distance to a polyline (unsigned). */
export function polylineDistance(points) {
  return (x, y) => {
    let d = Infinity;
    for (let i = 0; i < points.length - 1; i++) {
      const [ax, ay] = points[i];
      const [bx, by] = points[i + 1];
      const ex = bx - ax;
      const ey = by - ay;
      const len = ex * ex + ey * ey;
      const t = len > 0 ? clamp(((x - ax) * ex + (y - ay) * ey) / len) : 0;
      d = Math.min(d, Math.hypot(x - ax - ex * t, y - ay - ey * t));
    }
    return d;
  };
}

/** Stroke along a polyline whose half width runs from w0 at its start to w1 at its end. */
export function taperedStrokeSdf(points, w0, w1) {
  const lengths = [0];
  for (let i = 1; i < points.length; i++) {
    lengths.push(lengths[i - 1] + Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]));
  }
  const total = lengths[lengths.length - 1] || 1;
  return (x, y) => {
    let best = Infinity;
    for (let i = 0; i < points.length - 1; i++) {
      const [ax, ay] = points[i];
      const [bx, by] = points[i + 1];
      const ex = bx - ax;
      const ey = by - ay;
      const len = ex * ex + ey * ey;
      const t = len > 0 ? clamp(((x - ax) * ex + (y - ay) * ey) / len) : 0;
      const s = (lengths[i] + (lengths[i + 1] - lengths[i]) * t) / total;
      const d = Math.hypot(x - ax - ex * t, y - ay - ey * t) - mix(w0, w1, s);
      best = Math.min(best, d);
    }
    return best;
  };
}

export const union = (a, b) => (x, y) => Math.min(a(x, y), b(x, y));
export const subtract = (a, b) => (x, y) => Math.max(a(x, y), -b(x, y));
export const intersect = (a, b) => (x, y) => Math.max(a(x, y), b(x, y));
