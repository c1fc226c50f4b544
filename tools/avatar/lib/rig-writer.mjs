// Builds grid meshes with key forms and writes the rig file (format: "OSRG", version, header
// length, JSON header, float32 data; the page's rig reader documents the fields).
import { uvOf } from './atlas.mjs';

/** True when some texel under the grid cell (with a margin) is not fully transparent. */
function cellHasTexels(page, pageSize, uv0, uv1) {
  const x0 = Math.max(0, Math.floor(Math.min(uv0[0], uv1[0]) * pageSize) - 2);
  const x1 = Math.min(pageSize, Math.ceil(Math.max(uv0[0], uv1[0]) * pageSize) + 2);
  const y0 = Math.max(0, Math.floor(Math.min(uv0[1], uv1[1]) * pageSize) - 2);
  const y1 = Math.min(pageSize, Math.ceil(Math.max(uv0[1], uv1[1]) * pageSize) + 2);
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (page[(y * pageSize + x) * 4 + 3] > 0) return true;
  return false;
}

/**
 * A grid over the part's bounds; cells over nothing but transparent texels are left out, so
 * the renderer does not spend fragments on them.
 */
export function buildMesh(part, pageSize, page = null) {
  const [x0, y0, x1, y1] = part.bounds;
  const [nx, ny] = part.grid;
  const positions = [];
  const uvs = [];
  for (let j = 0; j <= ny; j++) {
    for (let i = 0; i <= nx; i++) {
      const x = x0 + ((x1 - x0) * i) / nx;
      const y = y1 - ((y1 - y0) * j) / ny;
      positions.push(x, y);
      uvs.push(...uvOf(part, x, y, pageSize));
    }
  }
  const indices = [];
  const uv = (k) => [uvs[k * 2], uvs[k * 2 + 1]];
  for (let j = 0; j < ny; j++) {
    for (let i = 0; i < nx; i++) {
      const a = j * (nx + 1) + i;
      const b = a + 1;
      const c = a + nx + 1;
      const d = c + 1;
      if (page && !cellHasTexels(page, pageSize, uv(a), uv(d))) continue;
      indices.push(a, c, b, b, c, d);
    }
  }
  return { positions, uvs, indices };
}

/**
 * `place` scales the drawn figure about the point (0, from) and moves that point to (0, to), so
 * parts can be drawn in one set of units and framed on the canvas afterwards.
 */
export function writeRig({ canvas, parameters, deformers, parts, place, pages }, pageSize) {
  const { scale, from, to } = place ?? { scale: 1, from: 0, to: 0 };
  const px = (x) => x * scale;
  const py = (y) => to + (y - from) * scale;
  const data = [];
  const range = (values) => {
    const r = { offset: data.length, count: values.length };
    for (const v of values) data.push(v);
    return r;
  };
  const deformerIndex = new Map(deformers.map((d, i) => [d.id, i]));
  const partIndex = new Map(parts.map((p, i) => [p.id, i]));
  const drawables = parts.map((part) => {
    const mesh = buildMesh(part, pageSize, pages?.[part.page] ?? null);
    const keyforms = (part.keyforms ?? []).map((k) => ({
      parameter: k.parameter,
      keys: k.keys,
      values: k.keys.map((key) => {
        const offsets = [];
        for (let v = 0; v < mesh.positions.length; v += 2) {
          const [dx, dy] = k.offset(key, mesh.positions[v], mesh.positions[v + 1]);
          offsets.push(dx * scale, dy * scale);
        }
        return range(offsets);
      }),
    }));
    return {
      id: part.id,
      texture: part.page,
      order: part.order,
      blend: part.blend ?? 'normal',
      opacity: part.opacity ?? 1,
      deformer: part.deformer ? deformerIndex.get(part.deformer) : -1,
      masks: (part.masks ?? []).map((m) => {
        if (!partIndex.has(m)) throw new Error(`${part.id}: unknown mask ${m}`);
        return partIndex.get(m);
      }),
      invertedMask: part.invertedMask ?? false,
      positions: range(mesh.positions.map((v, i) => (i % 2 === 0 ? px(v) : py(v)))),
      uvs: range(mesh.uvs),
      indices: range(mesh.indices),
      keyforms,
      opacityKeyforms: part.opacityKeyforms ?? [],
    };
  });
  const header = {
    canvas,
    parameters,
    deformers: deformers.map((d) => ({
      id: d.id,
      parent: d.parent ? deformerIndex.get(d.parent) : -1,
      origin: [px(d.origin[0]), py(d.origin[1])],
      keyforms: d.keyforms.map((k) => ({ ...k, values: k.values.map(([a, tx, ty, s]) => [a, tx * scale, ty * scale, s]) })),
    })),
    drawables,
  };
  const json = Buffer.from(JSON.stringify(header), 'utf8');
  const headerLength = json.length;
  const padded = Math.ceil(headerLength / 4) * 4;
  const out = Buffer.alloc(12 + padded + data.length * 4, 0x20);
  out.write('OSRG', 0, 'latin1');
  out.writeUInt32LE(1, 4);
  out.writeUInt32LE(headerLength, 8);
  json.copy(out, 12);
  for (let i = 0; i < data.length; i++) out.writeFloatLE(data[i], 12 + padded + i * 4);
  return out;
}
