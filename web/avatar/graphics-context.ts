import { CubismWebGLOffscreenManager } from './framework/rendering/offscreen-manager-webgl';
import { AvatarView } from './avatar-view';
import type { DrawSurface } from './draw-surface';
import { FrameClock } from './frame-clock';
import { describeRenderer, GlManager } from './gl-manager';
import { Live2DManager } from './live2d-manager';
import type { AvatarParameterProvider } from './parameter-provider';
import { ShaderCreator } from './shader-creator';
import type { SleepState } from './sleep';
import { TextureManager } from './texture-manager';

/** #0b0b0b, the page background. */
const BACKGROUND_COLOR: readonly [number, number, number, number] = [11 / 255, 11 / 255, 11 / 255, 1];

const NO_WEBGL_ALERT = 'Cannot initialize WebGL. This browser does not support.';

/** Canvas size = CSS size x device pixel ratio; the viewport covers the drawing buffer. */
function fitCanvasToDisplay(gl: WebGL2RenderingContext, canvas: HTMLCanvasElement): void {
  const ratio = window.devicePixelRatio;
  canvas.width = canvas.clientWidth * ratio;
  canvas.height = canvas.clientHeight * ratio;
  gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
}

function currentFrameBuffer(gl: WebGL2RenderingContext, frameBuffer: WebGLFramebuffer | null): WebGLFramebuffer | null {
  if (frameBuffer) return frameBuffer;
  const binding: unknown = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  if (binding !== null && !(binding instanceof WebGLFramebuffer)) {
    throw new Error('FRAMEBUFFER_BINDING is not a WebGLFramebuffer');
  }
  return binding;
}

/** Owner of the canvas, its WebGL2 context and everything drawn on it. */
export class OstrelGraphicsContext implements DrawSurface {
  static transparentBackground = false;

  private view_ = new AvatarView();
  private glManager_ = new GlManager();
  private textureManager_ = new TextureManager();
  private shaderCreater_ = new ShaderCreator();
  private live2DManager_ = new Live2DManager();
  private canvas_: HTMLCanvasElement | null = null;
  private frameBuffer_: WebGLFramebuffer | null = null;
  private resizeObserver_: ResizeObserver | null = null;
  private needResize_ = true;
  private provider_: AvatarParameterProvider | null = null;
  private sleep_: SleepState | null = null;
  private contextRestored_ = false;
  private released_ = false;

  initialize(provider: AvatarParameterProvider, sleep: SleepState, stage: HTMLElement): boolean {
    this.provider_ = provider;
    this.sleep_ = sleep;
    const canvas = document.createElement('canvas');
    canvas.style.width = '100vw';
    canvas.style.height = '100vh';
    stage.appendChild(canvas);
    this.canvas_ = canvas;

    if (!this.glManager_.initialize(canvas)) {
      // The alert says only that it failed; the log keeps why, for support.
      FrameClock.printError(`[avatar] WebGL2 を初期化できません (renderer: ${describeRenderer()})`, this.glManager_.getFailure());
      window.alert(NO_WEBGL_ALERT);
      return false;
    }
    canvas.addEventListener('webglcontextlost', this.onContextLost_);
    canvas.addEventListener('webglcontextrestored', this.onContextRestored_);
    this.startGraphics_(canvas);
    this.live2DManager_.initialize(this, provider, sleep);
    this.resizeObserver_ = new ResizeObserver(() => {
      this.needResize_ = true;
    });
    this.resizeObserver_.observe(canvas);
    return true;
  }

  /** Blending, frame buffer, canvas size, sprite program: everything tied to the WebGL context. */
  private startGraphics_(canvas: HTMLCanvasElement): void {
    const gl = this.glManager_.getGL();
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    this.frameBuffer_ = currentFrameBuffer(gl, this.frameBuffer_);
    fitCanvasToDisplay(gl, canvas);
    this.shaderCreater_.setGLManager(this.glManager_);
    this.textureManager_.setGLManager(this.glManager_);
    this.view_.initialize(canvas);
    this.view_.initializeSprite(canvas, this.glManager_, this.textureManager_, this.shaderCreater_);
  }

  private readonly onContextLost_ = (event: Event): void => {
    // Without preventDefault the browser never restores the context.
    event.preventDefault();
    FrameClock.printMessage('[avatar] WebGL context lost');
  };

  private readonly onContextRestored_ = (): void => {
    FrameClock.printMessage('[avatar] WebGL context restored');
    this.contextRestored_ = true;
  };

  /**
   * Every object of the lost context is gone: forget them and build the graphics and the model
   * again on the restored context, as a fresh start would.
   */
  private rebuild_(canvas: HTMLCanvasElement): void {
    const gl = this.glManager_.getGL();
    this.live2DManager_.release();
    this.textureManager_.release();
    CubismWebGLOffscreenManager.getInstance().releaseAll(gl);
    this.view_.resetSprite();
    this.frameBuffer_ = null;
    this.startGraphics_(canvas);
    if (this.provider_ && this.sleep_) this.live2DManager_.initialize(this, this.provider_, this.sleep_);
    this.needResize_ = true;
  }

  update(): void {
    if (this.released_ || !this.canvas_) throw new Error('OstrelGraphicsContext is not initialized');
    const gl = this.glManager_.getGL();
    if (gl.isContextLost()) return;
    if (this.contextRestored_) {
      this.contextRestored_ = false;
      this.rebuild_(this.canvas_);
    }
    if (this.needResize_) {
      this.onResize();
      this.needResize_ = false;
    }
    if (OstrelGraphicsContext.transparentBackground) gl.clearColor(0, 0, 0, 0);
    else gl.clearColor(...BACKGROUND_COLOR);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.LEQUAL);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.clearDepth(1);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    this.view_.render(this.live2DManager_, this);
  }

  onResize(): void {
    if (!this.canvas_) {
      FrameClock.printMessage('canvas is not set');
      return;
    }
    this.resizeCanvas();
    this.view_.initialize(this.canvas_);
    this.view_.initializeSprite(this.canvas_, this.glManager_, this.textureManager_, this.shaderCreater_);
  }

  resizeCanvas(): void {
    if (!this.canvas_) {
      FrameClock.printMessage('canvas is not set');
      return;
    }
    fitCanvasToDisplay(this.glManager_.getGL(), this.canvas_);
  }

  release(): void {
    this.released_ = true;
    if (this.canvas_) {
      this.resizeObserver_?.unobserve(this.canvas_);
      this.canvas_.removeEventListener('webglcontextlost', this.onContextLost_);
      this.canvas_.removeEventListener('webglcontextrestored', this.onContextRestored_);
      this.canvas_.remove();
      this.canvas_ = null;
    }
    this.resizeObserver_?.disconnect();
    this.resizeObserver_ = null;
    this.live2DManager_.release();
    this.view_.release();
    this.textureManager_.release();
    if (this.glManager_.hasGL()) CubismWebGLOffscreenManager.getInstance().releaseAll(this.glManager_.getGL());
    this.glManager_.release();
  }

  getGLManager(): GlManager {
    return this.glManager_;
  }
  getTextureManager(): TextureManager {
    return this.textureManager_;
  }
  getCanvas(): HTMLCanvasElement {
    if (!this.canvas_) throw new Error('canvas is not initialized');
    return this.canvas_;
  }
  getFrameBuffer(): WebGLFramebuffer | null {
    return this.frameBuffer_;
  }
  getLive2DManager(): Live2DManager {
    return this.live2DManager_;
  }
}
