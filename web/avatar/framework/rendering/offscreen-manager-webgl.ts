/** An offscreen colour target: a frame buffer with one RGBA texture. */
export class CubismRenderTarget_WebGL {
  lastUsedFrame = 0;
  inUse = false;

  constructor(
    readonly framebuffer: WebGLFramebuffer,
    readonly texture: WebGLTexture,
    readonly width: number,
    readonly height: number,
  ) {}
}

/** Render targets idle this many frames are deleted. */
const STALE_FRAMES = 60;

interface Pool {
  frame: number;
  targets: CubismRenderTarget_WebGL[];
}

/**
 * Pool of offscreen render targets per WebGL context. Targets handed out during a frame are
 * reused in later frames; targets nobody asked for in a while are deleted.
 */
export class CubismWebGLOffscreenManager {
  private static instance_: CubismWebGLOffscreenManager | null = null;
  private pools_ = new WeakMap<WebGL2RenderingContext, Pool>();

  static getInstance(): CubismWebGLOffscreenManager {
    if (!this.instance_) this.instance_ = new CubismWebGLOffscreenManager();
    return this.instance_;
  }

  private pool_(gl: WebGL2RenderingContext): Pool {
    let pool = this.pools_.get(gl);
    if (!pool) {
      pool = { frame: 0, targets: [] };
      this.pools_.set(gl, pool);
    }
    return pool;
  }

  beginFrameProcess(gl: WebGL2RenderingContext): void {
    const pool = this.pool_(gl);
    pool.frame++;
    for (const t of pool.targets) t.inUse = false;
  }

  /** A free target of this size, made when none is free; null when the context refuses one. */
  getOffscreenRenderTexture(gl: WebGL2RenderingContext, width: number, height: number): CubismRenderTarget_WebGL | null {
    const pool = this.pool_(gl);
    let target = pool.targets.find((t) => !t.inUse && t.width === width && t.height === height);
    if (!target) {
      const made = createTarget(gl, width, height);
      if (!made) return null;
      target = made;
      pool.targets.push(target);
    }
    target.inUse = true;
    target.lastUsedFrame = pool.frame;
    return target;
  }

  endFrameProcess(gl: WebGL2RenderingContext): void {
    for (const t of this.pool_(gl).targets) t.inUse = false;
  }

  releaseStaleRenderTextures(gl: WebGL2RenderingContext): void {
    const pool = this.pool_(gl);
    pool.targets = pool.targets.filter((t) => {
      if (pool.frame - t.lastUsedFrame <= STALE_FRAMES) return true;
      deleteTarget(gl, t);
      return false;
    });
  }

  /** Deletes every target of the context (or only forgets them once the context is lost). */
  releaseAll(gl: WebGL2RenderingContext): void {
    const pool = this.pools_.get(gl);
    if (!pool) return;
    if (!gl.isContextLost()) for (const t of pool.targets) deleteTarget(gl, t);
    this.pools_.delete(gl);
  }

  getTargetCount(gl: WebGL2RenderingContext): number {
    return this.pools_.get(gl)?.targets.length ?? 0;
  }
}

function createTarget(gl: WebGL2RenderingContext, width: number, height: number): CubismRenderTarget_WebGL | null {
  const texture = gl.createTexture();
  const framebuffer = gl.createFramebuffer();
  if (!texture || !framebuffer) return null;
  const previous = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.bindTexture(gl.TEXTURE_2D, null);
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  gl.bindFramebuffer(gl.FRAMEBUFFER, previous);
  return new CubismRenderTarget_WebGL(framebuffer, texture, width, height);
}

function deleteTarget(gl: WebGL2RenderingContext, t: CubismRenderTarget_WebGL): void {
  gl.deleteFramebuffer(t.framebuffer);
  gl.deleteTexture(t.texture);
}
