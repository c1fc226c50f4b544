import { CubismViewMatrix } from './framework/cubism-view-matrix';
import type { DrawSurface } from './draw-surface';
import { FrameClock } from './frame-clock';
import type { GlManager } from './gl-manager';
import type { Live2DManager } from './live2d-manager';
import type { ShaderCreator } from './shader-creator';
import type { TextureManager } from './texture-manager';

/** CSS pixels of canvas height at and above which the view is not zoomed. */
const BUST_ZOOM_REFERENCE_HEIGHT = 480;
/** Lowest model height that stays visible at the largest zoom (top 1, bottom -1). */
const BUST_BOTTOM_Y = -0.45;
const VIEW_MIN_SCALE = 0.8;
const VIEW_MAX_SCALE = 2;
const MAX_BUST_ZOOM = 2 / (1 - BUST_BOTTOM_Y);

export interface CanvasMetrics {
  width: number;
  height: number;
  cssHeight: number;
  ratio: number;
  left: number;
  right: number;
  bottom: number;
  top: number;
}

function canvasMetrics(canvas: HTMLCanvasElement): CanvasMetrics {
  const width = canvas.width;
  const height = canvas.height;
  const ratio = height > 0 ? width / height : 1;
  return { width, height, cssHeight: canvas.clientHeight, ratio, left: -ratio, right: ratio, bottom: -1, top: 1 };
}

/** Where the character sits on the canvas: the whole figure, or its bust in short windows. */
export class AvatarView {
  private readonly viewMatrix_ = new CubismViewMatrix();
  shader: WebGLProgram | null = null;
  private loggedNoShader_ = false;

  static calcBustZoom(cssHeight: number): number {
    if (cssHeight <= 0 || cssHeight >= BUST_ZOOM_REFERENCE_HEIGHT) return 1;
    return Math.min(BUST_ZOOM_REFERENCE_HEIGHT / cssHeight, MAX_BUST_ZOOM);
  }

  initialize(canvas: HTMLCanvasElement): void {
    this.initializeViewMatrix(canvasMetrics(canvas));
  }

  initializeViewMatrix(m: CanvasMetrics): void {
    this.viewMatrix_.setScreenRect(m.left, m.right, m.bottom, m.top);
    const n = AvatarView.calcBustZoom(m.cssHeight);
    // Absolute scale and translation: the top edge (height 1) stays fixed.
    this.viewMatrix_.scale(n, n);
    this.viewMatrix_.translateY(1 - n);
    this.viewMatrix_.setMaxScale(VIEW_MAX_SCALE);
    this.viewMatrix_.setMinScale(VIEW_MIN_SCALE);
    this.viewMatrix_.setMaxScreenRect(-2, 2, -2, 2);
  }

  initializeSprite(
    _canvas: HTMLCanvasElement,
    _glManager: GlManager,
    _textureManager: TextureManager,
    shaderCreator: ShaderCreator,
  ): void {
    if (!this.shader) this.shader = shaderCreator.createShader();
  }

  render(live2DManager: Live2DManager, context: DrawSurface): void {
    if (!this.shader) {
      if (!this.loggedNoShader_) FrameClock.printMessage('shader is not set');
      this.loggedNoShader_ = true;
      return;
    }
    context.getGLManager().getGL().useProgram(this.shader);
    live2DManager.setViewMatrix(this.viewMatrix_);
    live2DManager.onUpdate(context);
  }

  getViewMatrix(): CubismViewMatrix {
    return this.viewMatrix_;
  }

  /** Forgets the sprite program; used when the WebGL context was replaced. */
  resetSprite(): void {
    this.shader = null;
  }

  release(): void {}
}
