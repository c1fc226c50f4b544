import { FrameClock } from './frame-clock';
import type { GlManager } from './gl-manager';

const VERTEX_SOURCE = `precision mediump float;
attribute vec3 position;
attribute vec2 uv;
varying vec2 vuv;
void main(void) {
  gl_Position = vec4(position, 1.0);
  vuv = uv;
}`;

const FRAGMENT_SOURCE = `precision mediump float;
varying vec2 vuv;
uniform sampler2D texture;
void main(void) {
  gl_FragColor = texture2D(texture, vuv);
}`;

/** Builds the plain textured-sprite program of the view. */
export class ShaderCreator {
  private glManager_: GlManager | null = null;

  setGLManager(glManager: GlManager): void {
    this.glManager_ = glManager;
  }

  createShader(): WebGLProgram | null {
    if (!this.glManager_) throw new Error('GLManager is not set');
    const gl = this.glManager_.getGL();
    const vertexShader = gl.createShader(gl.VERTEX_SHADER);
    if (!vertexShader) {
      FrameClock.printMessage('failed to create vertexShader');
      return null;
    }
    gl.shaderSource(vertexShader, VERTEX_SOURCE);
    gl.compileShader(vertexShader);
    const fragmentShader = gl.createShader(gl.FRAGMENT_SHADER);
    if (!fragmentShader) {
      FrameClock.printMessage('failed to create fragmentShader');
      gl.deleteShader(vertexShader);
      return null;
    }
    gl.shaderSource(fragmentShader, FRAGMENT_SOURCE);
    gl.compileShader(fragmentShader);
    const program = gl.createProgram();
    if (!program) return null;
    gl.attachShader(program, vertexShader);
    gl.attachShader(program, fragmentShader);
    gl.deleteShader(vertexShader);
    gl.deleteShader(fragmentShader);
    gl.linkProgram(program);
    gl.useProgram(program);
    return program;
  }
}
