/**
 * A 4x4 matrix in column-major order (as WebGL takes it), used for 2D transforms:
 * index 0 and 5 hold the scales, 12 and 13 the translations.
 */
export class CubismMatrix44 {
  protected tr_ = new Float32Array(16);

  constructor() {
    this.loadIdentity();
  }

  /** dst = a x b (b is applied to a point first). */
  static multiply(a: Float32Array, b: Float32Array, dst: Float32Array): void {
    const out = new Float32Array(16);
    for (let col = 0; col < 4; col++) {
      for (let row = 0; row < 4; row++) {
        let sum = 0;
        for (let k = 0; k < 4; k++) sum += a[k * 4 + row]! * b[col * 4 + k]!;
        out[col * 4 + row] = sum;
      }
    }
    dst.set(out);
  }

  loadIdentity(): void {
    this.tr_.fill(0);
    this.tr_[0] = this.tr_[5] = this.tr_[10] = this.tr_[15] = 1;
  }

  setMatrix(values: ArrayLike<number>): void {
    for (let i = 0; i < 16; i++) this.tr_[i] = values[i] ?? 0;
  }

  getArray(): Float32Array {
    return this.tr_;
  }

  getScaleX(): number {
    return this.tr_[0]!;
  }
  getScaleY(): number {
    return this.tr_[5]!;
  }
  getTranslateX(): number {
    return this.tr_[12]!;
  }
  getTranslateY(): number {
    return this.tr_[13]!;
  }

  transformX(src: number): number {
    return this.tr_[0]! * src + this.tr_[12]!;
  }
  transformY(src: number): number {
    return this.tr_[5]! * src + this.tr_[13]!;
  }

  /** Sets the scale absolutely. */
  scale(x: number, y: number): void {
    this.tr_[0] = x;
    this.tr_[5] = y;
  }

  /** Multiplies the current scale. */
  scaleRelative(x: number, y: number): void {
    const m = new Float32Array(16);
    m[0] = x;
    m[5] = y;
    m[10] = m[15] = 1;
    CubismMatrix44.multiply(m, this.tr_, this.tr_);
  }

  /** Sets the translation absolutely. */
  translate(x: number, y: number): void {
    this.tr_[12] = x;
    this.tr_[13] = y;
  }
  translateX(x: number): void {
    this.tr_[12] = x;
  }
  translateY(y: number): void {
    this.tr_[13] = y;
  }

  /** this = this x m: m is applied to a point before this. */
  multiplyByMatrix(m: CubismMatrix44): void {
    CubismMatrix44.multiply(this.tr_, m.getArray(), this.tr_);
  }

  clone(): CubismMatrix44 {
    const c = new CubismMatrix44();
    c.setMatrix(this.tr_);
    return c;
  }
}
