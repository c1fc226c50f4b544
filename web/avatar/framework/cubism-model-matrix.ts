import { CubismMatrix44 } from './cubism-matrix44';

/** Places the model's canvas (origin at its centre) so that its height spans 2 view units. */
export class CubismModelMatrix extends CubismMatrix44 {
  private readonly width_: number;
  private readonly height_: number;

  constructor(width: number, height: number) {
    super();
    this.width_ = width;
    this.height_ = height;
    this.setHeight(2);
  }

  setHeight(h: number): void {
    const s = h / this.height_;
    this.scale(s, s);
  }

  setWidth(w: number): void {
    const s = w / this.width_;
    this.scale(s, s);
  }
}
