// What the model, its manager and the view need of the graphics context while they load and draw.
// The context owns them, so they see it only through this shape.
import type { GlManager } from './gl-manager';
import type { TextureManager } from './texture-manager';

export interface DrawSurface {
  getGLManager(): GlManager;
  getTextureManager(): TextureManager;
  getCanvas(): HTMLCanvasElement;
  getFrameBuffer(): WebGLFramebuffer | null;
}
