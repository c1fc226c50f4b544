import { CubismMatrix44 } from './cubism-matrix44';

/** The view's matrix with the screen rectangle and the scale limits it is bound by. */
export class CubismViewMatrix extends CubismMatrix44 {
  private screenLeft_ = 0;
  private screenRight_ = 0;
  private screenBottom_ = 0;
  private screenTop_ = 0;
  private maxLeft_ = 0;
  private maxRight_ = 0;
  private maxBottom_ = 0;
  private maxTop_ = 0;
  private maxScale_ = 1;
  private minScale_ = 1;

  setScreenRect(left: number, right: number, bottom: number, top: number): void {
    this.screenLeft_ = left;
    this.screenRight_ = right;
    this.screenBottom_ = bottom;
    this.screenTop_ = top;
  }

  setMaxScreenRect(left: number, right: number, bottom: number, top: number): void {
    this.maxLeft_ = left;
    this.maxRight_ = right;
    this.maxBottom_ = bottom;
    this.maxTop_ = top;
  }

  setMaxScale(maxScale: number): void {
    this.maxScale_ = maxScale;
  }
  setMinScale(minScale: number): void {
    this.minScale_ = minScale;
  }
  getMaxScale(): number {
    return this.maxScale_;
  }
  getMinScale(): number {
    return this.minScale_;
  }

  getScreenLeft(): number {
    return this.screenLeft_;
  }
  getScreenRight(): number {
    return this.screenRight_;
  }
  getScreenBottom(): number {
    return this.screenBottom_;
  }
  getScreenTop(): number {
    return this.screenTop_;
  }
  getMaxLeft(): number {
    return this.maxLeft_;
  }
  getMaxRight(): number {
    return this.maxRight_;
  }
  getMaxBottom(): number {
    return this.maxBottom_;
  }
  getMaxTop(): number {
    return this.maxTop_;
  }
}
