import { CubismMatrix44 } from './framework/cubism-matrix44';
import { CubismWebGLOffscreenManager } from './framework/rendering/offscreen-manager-webgl';
import type { DrawSurface } from './draw-surface';
import { FrameClock } from './frame-clock';
import { MODEL_NAME, OstrelModel, RESOURCES_PATH } from './ostrel-model';
import type { AvatarParameterProvider } from './parameter-provider';
import type { SleepState } from './sleep';

/** Owner of the one model: starts its loading, then updates and draws it every frame. */
export class Live2DManager {
  private readonly viewMatrix_ = new CubismMatrix44();
  private readonly projection_ = new CubismMatrix44();
  private model_: OstrelModel | null = null;

  initialize(context: DrawSurface, provider: AvatarParameterProvider, sleep: SleepState): void {
    FrameClock.printMessage(`[APP]model name: '${MODEL_NAME}'`);
    this.model_ = new OstrelModel(provider, sleep);
    void this.model_.loadAssets(`${RESOURCES_PATH}${MODEL_NAME}/`, `${MODEL_NAME}.model3.json`, context);
  }

  release(): void {
    this.model_?.release();
    this.model_ = null;
  }

  getModel(): OstrelModel | null {
    return this.model_;
  }

  setViewMatrix(matrix: CubismMatrix44): void {
    this.viewMatrix_.setMatrix(matrix.getArray());
  }

  /** Aspect correction after the view: vertical -1..1 spans the canvas height. */
  setupProjection(canvas: HTMLCanvasElement): CubismMatrix44 {
    const projection = this.projection_;
    projection.loadIdentity();
    projection.scale(canvas.height / canvas.width, 1);
    projection.multiplyByMatrix(this.viewMatrix_);
    return projection;
  }

  onUpdate(context: DrawSurface): void {
    const model = this.model_;
    if (!model) return;
    const gl = context.getGLManager().getGL();
    const offscreen = CubismWebGLOffscreenManager.getInstance();
    offscreen.beginFrameProcess(gl);
    const projection = this.setupProjection(context.getCanvas());
    model.update();
    model.draw(projection, context);
    offscreen.endFrameProcess(gl);
    offscreen.releaseStaleRenderTextures(gl);
  }
}
