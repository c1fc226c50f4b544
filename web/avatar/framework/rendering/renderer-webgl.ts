import { CubismLogError } from '../cubism-framework';
import { CubismMatrix44 } from '../cubism-matrix44';
import type { CubismModel } from '../rig/cubism-model';
import { CubismWebGLOffscreenManager, type CubismRenderTarget_WebGL } from './offscreen-manager-webgl';
import { CubismShaderManager_WebGL, type ShaderProgram, type ShaderSet } from './shader-manager-webgl';

interface DrawableBuffers {
  vao: WebGLVertexArrayObject;
  position: WebGLBuffer;
  uv: WebGLBuffer;
  index: WebGLBuffer;
  indexCount: number;
}

/** Where a clipped drawable finds its mask: a target and one of its four channels. */
interface MaskSlot {
  target: number;
  channel: number;
}

const CHANNEL_FLAGS: readonly [number, number, number, number][] = [
  [1, 0, 0, 0],
  [0, 1, 0, 0],
  [0, 0, 1, 0],
  [0, 0, 0, 1],
];

/**
 * Draws a model with WebGL2: premultiplied textures, three blend modes and clipping masks.
 * Masks are drawn in screen space into pooled offscreen targets, one mask set per channel.
 */
export class CubismRenderer_WebGL {
  private gl_: WebGL2RenderingContext | null = null;
  private readonly model_: CubismModel;
  private readonly textures_ = new Map<number, WebGLTexture>();
  private readonly mvp_ = new CubismMatrix44();
  private premultipliedAlpha_ = false;
  private framebuffer_: WebGLFramebuffer | null = null;
  private viewport_: [number, number, number, number] = [0, 0, 0, 0];
  private shaders_: CubismShaderManager_WebGL | null = null;
  private buffers_: DrawableBuffers[] = [];
  private readonly maskSlots_: (MaskSlot | null)[];
  private readonly maskSets_: number[][];
  private loggedMissingTexture_ = false;

  constructor(model: CubismModel, _width: number, _height: number) {
    this.model_ = model;
    // Drawables with the same masks share a channel.
    const sets = new Map<string, number>();
    this.maskSets_ = [];
    this.maskSlots_ = [];
    for (let i = 0; i < model.getDrawableCount(); i++) {
      const masks = model.getDrawableMasks(i);
      if (masks.length === 0) {
        this.maskSlots_.push(null);
        continue;
      }
      const key = [...masks].sort((a, b) => a - b).join(',');
      let set = sets.get(key);
      if (set === undefined) {
        set = this.maskSets_.length;
        sets.set(key, set);
        this.maskSets_.push([...masks]);
      }
      this.maskSlots_.push({ target: Math.floor(set / 4), channel: set % 4 });
    }
  }

  startUp(gl: WebGL2RenderingContext): void {
    this.gl_ = gl;
    this.shaders_ = new CubismShaderManager_WebGL(gl);
    this.buffers_ = [];
    for (let i = 0; i < this.model_.getDrawableCount(); i++) {
      const vao = gl.createVertexArray();
      const position = gl.createBuffer();
      const uv = gl.createBuffer();
      const index = gl.createBuffer();
      if (!vao || !position || !uv || !index) throw new Error('cannot create vertex buffers');
      gl.bindBuffer(gl.ARRAY_BUFFER, position);
      gl.bufferData(gl.ARRAY_BUFFER, this.model_.getDrawableVertices(i), gl.DYNAMIC_DRAW);
      gl.bindBuffer(gl.ARRAY_BUFFER, uv);
      gl.bufferData(gl.ARRAY_BUFFER, this.model_.getDrawableVertexUvs(i), gl.STATIC_DRAW);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, index);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, this.model_.getDrawableVertexIndices(i), gl.STATIC_DRAW);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, null);
      this.buffers_.push({ vao, position, uv, index, indexCount: this.model_.getDrawableVertexIndices(i).length });
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, null);
  }

  /** Starts reading the shader sources; drawing waits for them. */
  loadShaders(shaderPath: string): Promise<void> {
    if (!this.shaders_) return Promise.resolve();
    return this.shaders_.loadShaders(shaderPath);
  }

  /** True once the shader programs are built, that is once drawModel draws. */
  hasShaders(): boolean {
    return this.shaders_?.getShaders() != null;
  }

  setMvpMatrix(matrix: CubismMatrix44): void {
    this.mvp_.setMatrix(matrix.getArray());
  }

  getMvpMatrix(): CubismMatrix44 {
    return this.mvp_;
  }

  bindTexture(index: number, texture: WebGLTexture): void {
    this.textures_.set(index, texture);
  }

  setIsPremultipliedAlpha(enable: boolean): void {
    this.premultipliedAlpha_ = enable;
  }

  isPremultipliedAlpha(): boolean {
    return this.premultipliedAlpha_;
  }

  setRenderState(framebuffer: WebGLFramebuffer | null, viewport: [number, number, number, number]): void {
    this.framebuffer_ = framebuffer;
    this.viewport_ = viewport;
  }

  drawModel(shaderPath: string): void {
    const gl = this.gl_;
    if (!gl || !this.shaders_) return;
    const shaders = this.shaders_.getShaders();
    if (!shaders) {
      void this.shaders_.loadShaders(shaderPath);
      return;
    }
    const [vx, vy, vw, vh] = this.viewport_;
    if (vw <= 0 || vh <= 0) return;

    gl.disable(gl.SCISSOR_TEST);
    gl.disable(gl.STENCIL_TEST);
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.CULL_FACE);
    gl.enable(gl.BLEND);
    gl.colorMask(true, true, true, true);

    for (let i = 0; i < this.buffers_.length; i++) {
      const b = this.buffers_[i]!;
      gl.bindBuffer(gl.ARRAY_BUFFER, b.position);
      gl.bufferSubData(gl.ARRAY_BUFFER, 0, this.model_.getDrawableVertices(i));
    }

    const maskTargets = this.drawMasks_(gl, shaders, vw, vh);

    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer_);
    gl.viewport(vx, vy, vw, vh);
    for (const i of this.model_.getDrawableRenderOrder()) {
      const opacity = this.model_.getDrawableOpacity(i);
      if (opacity <= 0.001) continue;
      const slot = this.maskSlots_[i] ?? null;
      const target = slot ? maskTargets[slot.target] : undefined;
      if (slot && !target) continue;
      const program = slot ? (this.model_.getDrawableInvertedMask(i) ? shaders.maskedInverted : shaders.masked) : shaders.normal;
      if (!this.useTexture_(gl, program, i)) continue;
      if (slot && target) {
        gl.activeTexture(gl.TEXTURE1);
        gl.bindTexture(gl.TEXTURE_2D, target.texture);
        gl.uniform1i(program.uniform('s_texture1'), 1);
        gl.uniform4fv(program.uniform('u_channelFlag'), CHANNEL_FLAGS[slot.channel]!);
      }
      gl.uniform4f(program.uniform('u_baseColor'), opacity, opacity, opacity, opacity);
      this.setBlend_(gl, this.model_.getDrawableBlendMode(i));
      this.drawMesh_(gl, program, i);
    }
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, null);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, null);
    gl.bindVertexArray(null);
  }

  private drawMasks_(gl: WebGL2RenderingContext, shaders: ShaderSet, width: number, height: number): CubismRenderTarget_WebGL[] {
    const targets: CubismRenderTarget_WebGL[] = [];
    if (this.maskSets_.length === 0) return targets;
    const offscreen = CubismWebGLOffscreenManager.getInstance();
    const program = shaders.setupMask;
    // Only the area that masks and clipped drawables cover is ever read: clear and draw just that.
    const [sx, sy, sw, sh] = this.maskArea_(width, height);
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(sx, sy, sw, sh);
    for (let t = 0; t * 4 < this.maskSets_.length; t++) {
      const target = offscreen.getOffscreenRenderTexture(gl, width, height);
      if (!target) break;
      targets.push(target);
      gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
      gl.viewport(0, 0, width, height);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
      // Union of coverage per channel; the other channels keep their values.
      gl.blendFuncSeparate(gl.ONE, gl.ONE_MINUS_SRC_COLOR, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      for (let c = 0; c < 4; c++) {
        const set = this.maskSets_[t * 4 + c];
        if (!set) break;
        for (const maskIndex of set) {
          if (!this.useTexture_(gl, program, maskIndex)) continue;
          gl.uniform4fv(program.uniform('u_channelFlag'), CHANNEL_FLAGS[c]!);
          this.drawMesh_(gl, program, maskIndex);
        }
      }
    }
    gl.disable(gl.SCISSOR_TEST);
    return targets;
  }

  /** Pixel rectangle (x, y, w, h) around every mask and clipped drawable, with a margin. */
  private maskArea_(width: number, height: number): [number, number, number, number] {
    const m = this.mvp_.getArray();
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (let i = 0; i < this.maskSlots_.length; i++) {
      if (!this.maskSlots_[i]) continue;
      for (const d of [i, ...this.model_.getDrawableMasks(i)]) {
        const v = this.model_.getDrawableVertices(d);
        for (let k = 0; k < v.length; k += 2) {
          const x = m[0]! * v[k]! + m[4]! * v[k + 1]! + m[12]!;
          const y = m[1]! * v[k]! + m[5]! * v[k + 1]! + m[13]!;
          x0 = Math.min(x0, x);
          x1 = Math.max(x1, x);
          y0 = Math.min(y0, y);
          y1 = Math.max(y1, y);
        }
      }
    }
    const px0 = Math.max(0, Math.floor(((x0 + 1) / 2) * width) - 2);
    const py0 = Math.max(0, Math.floor(((y0 + 1) / 2) * height) - 2);
    const px1 = Math.min(width, Math.ceil(((x1 + 1) / 2) * width) + 2);
    const py1 = Math.min(height, Math.ceil(((y1 + 1) / 2) * height) + 2);
    return [px0, py0, Math.max(0, px1 - px0), Math.max(0, py1 - py0)];
  }

  private useTexture_(gl: WebGL2RenderingContext, program: ShaderProgram, drawable: number): boolean {
    const texture = this.textures_.get(this.model_.getDrawableTextureIndex(drawable));
    if (!texture) {
      if (!this.loggedMissingTexture_) {
        CubismLogError(`no texture bound at index ${this.model_.getDrawableTextureIndex(drawable)}`);
        this.loggedMissingTexture_ = true;
      }
      return false;
    }
    gl.useProgram(program.program);
    gl.uniformMatrix4fv(program.uniform('u_matrix'), false, this.mvp_.getArray());
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.uniform1i(program.uniform('s_texture0'), 0);
    return true;
  }

  private setBlend_(gl: WebGL2RenderingContext, mode: string): void {
    const srcColor = this.premultipliedAlpha_ ? gl.ONE : gl.SRC_ALPHA;
    switch (mode) {
      case 'additive':
        gl.blendFuncSeparate(srcColor, gl.ONE, gl.ZERO, gl.ONE);
        break;
      case 'multiply':
        gl.blendFuncSeparate(gl.DST_COLOR, gl.ONE_MINUS_SRC_ALPHA, gl.ZERO, gl.ONE);
        break;
      default:
        gl.blendFuncSeparate(srcColor, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    }
  }

  private drawMesh_(gl: WebGL2RenderingContext, program: ShaderProgram, drawable: number): void {
    const b = this.buffers_[drawable]!;
    gl.bindVertexArray(b.vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, b.position);
    gl.enableVertexAttribArray(program.position);
    gl.vertexAttribPointer(program.position, 2, gl.FLOAT, false, 0, 0);
    if (program.texCoord >= 0) {
      gl.bindBuffer(gl.ARRAY_BUFFER, b.uv);
      gl.enableVertexAttribArray(program.texCoord);
      gl.vertexAttribPointer(program.texCoord, 2, gl.FLOAT, false, 0, 0);
    }
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, b.index);
    gl.drawElements(gl.TRIANGLES, b.indexCount, gl.UNSIGNED_SHORT, 0);
  }

  release(): void {
    const gl = this.gl_;
    if (gl && !gl.isContextLost()) {
      for (const b of this.buffers_) {
        gl.deleteVertexArray(b.vao);
        gl.deleteBuffer(b.position);
        gl.deleteBuffer(b.uv);
        gl.deleteBuffer(b.index);
      }
    }
    this.shaders_?.release();
    this.shaders_ = null;
    this.buffers_ = [];
    this.textures_.clear();
    this.gl_ = null;
  }
}
