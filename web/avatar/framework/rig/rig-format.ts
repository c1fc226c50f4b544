// Our rig file (shipped under the model's moc file name): the bytes "OSRG", a little-endian
// u32 format version, a u32 header length, the UTF-8 JSON header padded to 4 bytes, then one
// block of little-endian float32 values that the header's ranges point into.

const RIG_MAGIC = 'OSRG';
const RIG_VERSION = 1;

/** A run of `count` float32 values starting at value index `offset` in the data block. */
export interface RigRange {
  offset: number;
  count: number;
}

export interface RigParameter {
  id: string;
  min: number;
  max: number;
  default: number;
}

/** Values at parameter keys, interpolated linearly and clamped at the ends. */
export interface RigKeyform<T> {
  parameter: string;
  keys: number[];
  values: T[];
}

/** Affine deformer: rotate (degrees) and scale around `origin`, then translate. */
export interface RigDeformer {
  id: string;
  parent: number;
  origin: [number, number];
  /** Each value is [angle, translateX, translateY, scale - 1]; bindings add up. */
  keyforms: RigKeyform<[number, number, number, number]>[];
}

export type RigBlend = 'normal' | 'additive' | 'multiply';

export interface RigDrawable {
  id: string;
  texture: number;
  order: number;
  blend: RigBlend;
  opacity: number;
  deformer: number;
  masks: number[];
  invertedMask: boolean;
  positions: RigRange;
  uvs: RigRange;
  indices: RigRange;
  /** Per-key vertex offsets (x, y pairs); bindings add up. */
  keyforms: RigKeyform<RigRange>[];
  /** Opacity factors; bindings multiply. */
  opacityKeyforms: RigKeyform<number>[];
}

export interface RigHeader {
  canvas: { width: number; height: number };
  parameters: RigParameter[];
  deformers: RigDeformer[];
  drawables: RigDrawable[];
}

export interface RigFile {
  header: RigHeader;
  data: Float32Array;
}

export function parseRig(buffer: ArrayBuffer): RigFile {
  if (buffer.byteLength < 12) throw new Error('rig file is too short');
  const view = new DataView(buffer);
  const magic = String.fromCharCode(view.getUint8(0), view.getUint8(1), view.getUint8(2), view.getUint8(3));
  if (magic !== RIG_MAGIC) throw new Error('rig file has a wrong signature');
  const version = view.getUint32(4, true);
  if (version !== RIG_VERSION) throw new Error(`rig file version ${version} is not supported`);
  const headerLength = view.getUint32(8, true);
  const dataStart = 12 + Math.ceil(headerLength / 4) * 4;
  if (dataStart > buffer.byteLength) throw new Error('rig file header is truncated');
  const header = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 12, headerLength))) as RigHeader;
  const count = (buffer.byteLength - dataStart) / 4;
  if (!Number.isInteger(count)) throw new Error('rig file data block is truncated');
  // Copy, so the data is aligned and independent of the loader's buffer.
  const data = new Float32Array(count);
  const dv = new DataView(buffer, dataStart);
  for (let i = 0; i < count; i++) data[i] = dv.getFloat32(i * 4, true);
  validateRig(header, data.length);
  return { header, data };
}

function checkRange(r: RigRange | undefined, dataLength: number, what: string): void {
  if (
    !r ||
    !Number.isInteger(r.offset) ||
    !Number.isInteger(r.count) ||
    r.offset < 0 ||
    r.count < 0 ||
    r.offset + r.count > dataLength
  ) {
    throw new Error(`rig file: ${what} is out of the data block`);
  }
}

function validateRig(h: RigHeader, dataLength: number): void {
  if (!h || !h.canvas || !(h.canvas.width > 0) || !(h.canvas.height > 0)) throw new Error('rig file: bad canvas');
  if (!Array.isArray(h.parameters) || !Array.isArray(h.deformers) || !Array.isArray(h.drawables)) {
    throw new Error('rig file: missing tables');
  }
  const ids = new Set(h.parameters.map((p) => p.id));
  const checkKeyform = (k: RigKeyform<unknown>, what: string): void => {
    if (!ids.has(k.parameter)) throw new Error(`rig file: ${what} names an unknown parameter ${k.parameter}`);
    if (k.keys.length === 0 || k.keys.length !== k.values.length) throw new Error(`rig file: ${what} has bad keys`);
  };
  h.deformers.forEach((d, i) => {
    if (d.parent >= i) throw new Error(`rig file: deformer ${d.id} must follow its parent`);
    d.keyforms.forEach((k) => checkKeyform(k, `deformer ${d.id}`));
  });
  for (const d of h.drawables) {
    checkRange(d.positions, dataLength, `${d.id} positions`);
    checkRange(d.uvs, dataLength, `${d.id} uvs`);
    checkRange(d.indices, dataLength, `${d.id} indices`);
    if (d.positions.count !== d.uvs.count || d.positions.count % 2 !== 0)
      throw new Error(`rig file: ${d.id} vertex arrays differ`);
    if (d.deformer >= h.deformers.length) throw new Error(`rig file: ${d.id} names an unknown deformer`);
    for (const m of d.masks) if (m < 0 || m >= h.drawables.length) throw new Error(`rig file: ${d.id} names an unknown mask`);
    for (const k of d.keyforms) {
      checkKeyform(k, d.id);
      for (const r of k.values) {
        checkRange(r, dataLength, `${d.id} keyform`);
        if (r.count !== d.positions.count) throw new Error(`rig file: ${d.id} keyform size differs`);
      }
    }
    d.opacityKeyforms.forEach((k) => checkKeyform(k, d.id));
  }
}
