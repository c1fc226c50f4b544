/** Holder of the canvas's WebGL2 context. */
export class GlManager {
  private gl_: WebGL2RenderingContext | null = null;

  initialize(canvas: HTMLCanvasElement): boolean {
    this.gl_ = canvas.getContext('webgl2');
    return this.gl_ !== null;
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
