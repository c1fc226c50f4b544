import { CubismFramework } from '../cubism-framework';
import type { CubismIdHandle } from '../id-manager';
import { findKeySpan, interpolate } from './keyform';
import type { RigBlend, RigDrawable, RigFile, RigKeyform, RigRange } from './rig-format';

type Affine = [number, number, number, number, number, number]; // x' = a x + c y + e, y' = b x + d y + f

const IDENTITY: Affine = [1, 0, 0, 1, 0, 0];

function compose(p: Affine, q: Affine): Affine {
  // p after q
  return [
    p[0] * q[0] + p[2] * q[1],
    p[1] * q[0] + p[3] * q[1],
    p[0] * q[2] + p[2] * q[3],
    p[1] * q[2] + p[3] * q[3],
    p[0] * q[4] + p[2] * q[5] + p[4],
    p[1] * q[4] + p[3] * q[5] + p[5],
  ];
}

interface DrawableState {
  rig: RigDrawable;
  base: Float32Array;
  uvs: Float32Array;
  indices: Uint16Array;
  vertices: Float32Array;
  keyforms: { parameter: number; keys: number[]; offsets: Float32Array[] }[];
  opacityKeyforms: { parameter: number; keys: number[]; values: number[] }[];
  opacity: number;
}

/** The model at run time: parameter values in, deformed vertex positions and opacities out. */
export class CubismModel {
  private readonly canvasWidth_: number;
  private readonly canvasHeight_: number;
  private readonly parameterIds_: string[];
  private readonly parameterIndex_ = new Map<string, number>();
  private readonly values_: Float32Array;
  private readonly saved_: Float32Array;
  private readonly min_: Float32Array;
  private readonly max_: Float32Array;
  private readonly defaults_: Float32Array;
  private readonly deformers_: {
    parent: number;
    origin: [number, number];
    keyforms: { parameter: number; keys: number[]; values: number[][] }[];
  }[];
  private readonly world_: Affine[];
  private readonly drawables_: DrawableState[];
  private readonly renderOrder_: number[];

  constructor(rig: RigFile) {
    const { header, data } = rig;
    const slice = (r: RigRange): Float32Array => data.slice(r.offset, r.offset + r.count);
    this.canvasWidth_ = header.canvas.width;
    this.canvasHeight_ = header.canvas.height;
    this.parameterIds_ = header.parameters.map((p) => p.id);
    this.parameterIds_.forEach((id, i) => this.parameterIndex_.set(id, i));
    this.min_ = Float32Array.from(header.parameters, (p) => p.min);
    this.max_ = Float32Array.from(header.parameters, (p) => p.max);
    this.defaults_ = Float32Array.from(header.parameters, (p) => p.default);
    this.values_ = this.defaults_.slice();
    this.saved_ = this.defaults_.slice();
    const index = (k: RigKeyform<unknown>): number => this.parameterIndex_.get(k.parameter)!;
    this.deformers_ = header.deformers.map((d) => ({
      parent: d.parent,
      origin: d.origin,
      keyforms: d.keyforms.map((k) => ({ parameter: index(k), keys: k.keys, values: k.values })),
    }));
    this.world_ = this.deformers_.map(() => IDENTITY);
    this.drawables_ = header.drawables.map((d) => ({
      rig: d,
      base: slice(d.positions),
      uvs: slice(d.uvs),
      indices: Uint16Array.from(slice(d.indices)),
      vertices: slice(d.positions),
      keyforms: d.keyforms.map((k) => ({ parameter: index(k), keys: k.keys, offsets: k.values.map(slice) })),
      opacityKeyforms: d.opacityKeyforms.map((k) => ({ parameter: index(k), keys: k.keys, values: k.values })),
      opacity: d.opacity,
    }));
    this.renderOrder_ = this.drawables_
      .map((_, i) => i)
      .sort((a, b) => this.drawables_[a]!.rig.order - this.drawables_[b]!.rig.order);
  }

  getCanvasWidth(): number {
    return this.canvasWidth_;
  }
  getCanvasHeight(): number {
    return this.canvasHeight_;
  }

  // Parameters

  getParameterCount(): number {
    return this.parameterIds_.length;
  }
  getParameterIndex(id: CubismIdHandle): number {
    return this.parameterIndex_.get(id.getString()) ?? -1;
  }
  getParameterId(index: number): CubismIdHandle {
    return CubismFramework.getIdManager().getId(this.parameterIds_[index] ?? '');
  }
  getParameterMinimumValue(index: number): number {
    return this.min_[index] ?? 0;
  }
  getParameterMaximumValue(index: number): number {
    return this.max_[index] ?? 0;
  }
  getParameterDefaultValue(index: number): number {
    return this.defaults_[index] ?? 0;
  }
  getParameterValueByIndex(index: number): number {
    return this.values_[index] ?? 0;
  }
  getParameterValueById(id: CubismIdHandle): number {
    return this.getParameterValueByIndex(this.getParameterIndex(id));
  }

  /** Blends the value in by weight and keeps it within the parameter's range; unknown ids are ignored. */
  setParameterValueByIndex(index: number, value: number, weight = 1): void {
    if (index < 0 || index >= this.values_.length || !Number.isFinite(value)) return;
    const blended = weight === 1 ? value : this.values_[index]! * (1 - weight) + value * weight;
    this.values_[index] = Math.min(this.max_[index]!, Math.max(this.min_[index]!, blended));
  }
  setParameterValueById(id: CubismIdHandle, value: number, weight = 1): void {
    this.setParameterValueByIndex(this.getParameterIndex(id), value, weight);
  }
  addParameterValueById(id: CubismIdHandle, value: number, weight = 1): void {
    const index = this.getParameterIndex(id);
    if (index < 0) return;
    this.setParameterValueByIndex(index, this.values_[index]! + value * weight);
  }
  multiplyParameterValueById(id: CubismIdHandle, value: number, weight = 1): void {
    const index = this.getParameterIndex(id);
    if (index < 0) return;
    this.setParameterValueByIndex(index, this.values_[index]! * (1 + (value - 1) * weight));
  }

  saveParameters(): void {
    this.saved_.set(this.values_);
  }
  loadParameters(): void {
    this.values_.set(this.saved_);
  }

  // Drawables

  getDrawableCount(): number {
    return this.drawables_.length;
  }
  getDrawableId(index: number): CubismIdHandle {
    return CubismFramework.getIdManager().getId(this.drawables_[index]?.rig.id ?? '');
  }
  getDrawableIndex(id: string): number {
    return this.drawables_.findIndex((d) => d.rig.id === id);
  }
  getDrawableVertices(index: number): Float32Array {
    return this.drawables_[index]!.vertices;
  }
  getDrawableVertexUvs(index: number): Float32Array {
    return this.drawables_[index]!.uvs;
  }
  getDrawableVertexIndices(index: number): Uint16Array {
    return this.drawables_[index]!.indices;
  }
  getDrawableTextureIndex(index: number): number {
    return this.drawables_[index]!.rig.texture;
  }
  getDrawableOpacity(index: number): number {
    return this.drawables_[index]!.opacity;
  }
  getDrawableBlendMode(index: number): RigBlend {
    return this.drawables_[index]!.rig.blend;
  }
  getDrawableMasks(index: number): readonly number[] {
    return this.drawables_[index]!.rig.masks;
  }
  getDrawableInvertedMask(index: number): boolean {
    return this.drawables_[index]!.rig.invertedMask;
  }
  /** Drawable indices in drawing order, back to front. */
  getDrawableRenderOrder(): readonly number[] {
    return this.renderOrder_;
  }

  /** Applies the current parameter values to every deformer and drawable. */
  update(): void {
    this.deformers_.forEach((d, i) => {
      let angle = 0;
      let tx = 0;
      let ty = 0;
      let scale = 1;
      for (const k of d.keyforms) {
        const { index, t } = findKeySpan(k.keys, this.values_[k.parameter]!);
        const a = k.values[index]!;
        const b = t === 0 ? a : k.values[index + 1]!;
        angle += a[0]! + (b[0]! - a[0]!) * t;
        tx += a[1]! + (b[1]! - a[1]!) * t;
        ty += a[2]! + (b[2]! - a[2]!) * t;
        scale += a[3]! + (b[3]! - a[3]!) * t;
      }
      const rad = (angle * Math.PI) / 180;
      const cos = Math.cos(rad) * scale;
      const sin = Math.sin(rad) * scale;
      const [ox, oy] = d.origin;
      const local: Affine = [cos, sin, -sin, cos, ox - cos * ox + sin * oy + tx, oy - sin * ox - cos * oy + ty];
      this.world_[i] = d.parent >= 0 ? compose(this.world_[d.parent]!, local) : local;
    });

    for (const d of this.drawables_) {
      const out = d.vertices;
      out.set(d.base);
      for (const k of d.keyforms) {
        const { index, t } = findKeySpan(k.keys, this.values_[k.parameter]!);
        const a = k.offsets[index]!;
        if (t === 0) {
          for (let v = 0; v < out.length; v++) out[v]! += a[v]!;
        } else {
          const b = k.offsets[index + 1]!;
          for (let v = 0; v < out.length; v++) out[v]! += a[v]! + (b[v]! - a[v]!) * t;
        }
      }
      if (d.rig.deformer >= 0) {
        const [a, b, c, dd, e, f] = this.world_[d.rig.deformer]!;
        for (let v = 0; v < out.length; v += 2) {
          const x = out[v]!;
          const y = out[v + 1]!;
          out[v] = a * x + c * y + e;
          out[v + 1] = b * x + dd * y + f;
        }
      }
      let opacity = d.rig.opacity;
      for (const k of d.opacityKeyforms) opacity *= interpolate(k.keys, k.values, this.values_[k.parameter]!);
      d.opacity = Math.min(1, Math.max(0, opacity));
    }
  }
}
