/** Holder of the canvas's WebGL2 context. */
export class GlManager {
  private gl_: WebGL2RenderingContext | null = null;
  private failure_ = '';

  initialize(canvas: HTMLCanvasElement): boolean {
    // The engine says why it made no context only in this event, raised inside getContext.
    let reason = '';
    const onCreationError = (event: Event): void => {
      reason = (event as WebGLContextEvent).statusMessage ?? '';
    };
    canvas.addEventListener('webglcontextcreationerror', onCreationError);
    try {
      this.gl_ = canvas.getContext('webgl2');
    } finally {
      canvas.removeEventListener('webglcontextcreationerror', onCreationError);
    }
    this.failure_ = this.gl_ ? '' : reason || 'no reason given';
    return this.gl_ !== null;
  }

  /** Why the last `initialize` made no context: the engine's message; empty after a success. */
  getFailure(): string {
    return this.failure_;
  }

  getGL(): WebGL2RenderingContext {
    if (!this.gl_) throw new Error('GLManager is not initialized');
    return this.gl_;
  }

  hasGL(): boolean {
    return this.gl_ !== null;
  }

  release(): void {}
}

/**
 * The OpenGL renderer behind the page's WebGL, read through a WebGL1 context of a scratch canvas
 * (WebGL1 may work where WebGL2 does not); "unknown" when that cannot be made either.
 */
export function describeRenderer(): string {
  const gl = document.createElement('canvas').getContext('webgl');
  if (!gl) return 'unknown (no WebGL context either)';
  try {
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer: unknown = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
    return typeof renderer === 'string' && renderer !== '' ? renderer : 'unknown';
  } finally {
    gl.getExtension('WEBGL_lose_context')?.loseContext();
  }
}
