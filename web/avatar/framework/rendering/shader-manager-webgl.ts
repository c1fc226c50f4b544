import { CubismLogError } from '../cubism-framework';
import { loadFile } from '../file-loader';

const SHADER_FILES = {
  vert: 'vertshadersrc.vert',
  vertMasked: 'vertshadersrcmasked.vert',
  vertSetupMask: 'vertshadersrcsetupmask.vert',
  vertCopy: 'vertshadersrccopy.vert',
  vertBlend: 'vertshadersrcblend.vert',
  fragSetupMask: 'fragshadersrcsetupmask.frag',
  fragPremultipliedAlpha: 'fragshadersrcpremultipliedalpha.frag',
  fragMaskPremultipliedAlpha: 'fragshadersrcmaskpremultipliedalpha.frag',
  fragMaskInvertedPremultipliedAlpha: 'fragshadersrcmaskinvertedpremultipliedalpha.frag',
  fragCopy: 'fragshadersrccopy.frag',
  fragColorBlend: 'fragshadersrccolorblend.frag',
  fragAlphaBlend: 'fragshadersrcalphablend.frag',
  fragPremultipliedAlphaBlend: 'fragshadersrcpremultipliedalphablend.frag',
} as const;

type ShaderKey = keyof typeof SHADER_FILES;

/** A linked program with its attribute and uniform locations. */
export class ShaderProgram {
  readonly position: number;
  readonly texCoord: number;
  private readonly uniforms_ = new Map<string, WebGLUniformLocation | null>();

  constructor(
    private readonly gl_: WebGL2RenderingContext,
    readonly program: WebGLProgram,
  ) {
    this.position = gl_.getAttribLocation(program, 'a_position');
    this.texCoord = gl_.getAttribLocation(program, 'a_texCoord');
  }

  uniform(name: string): WebGLUniformLocation | null {
    if (!this.uniforms_.has(name)) this.uniforms_.set(name, this.gl_.getUniformLocation(this.program, name));
    return this.uniforms_.get(name) ?? null;
  }
}

export interface ShaderSet {
  normal: ShaderProgram;
  masked: ShaderProgram;
  maskedInverted: ShaderProgram;
  setupMask: ShaderProgram;
  copy: ShaderProgram;
  colorBlend: ShaderProgram;
  alphaBlend: ShaderProgram;
  premultipliedAlphaBlend: ShaderProgram;
}

/**
 * Reads the 13 shader sources once from a folder and builds the renderer's programs. Until
 * they are built `getShaders` answers null and the renderer draws nothing.
 */
export class CubismShaderManager_WebGL {
  private loading_: Promise<void> | null = null;
  private shaders_: ShaderSet | null = null;
  private programs_: WebGLProgram[] = [];
  private released_ = false;

  constructor(private readonly gl_: WebGL2RenderingContext) {}

  loadShaders(shaderPath: string): Promise<void> {
    if (!this.loading_) this.loading_ = this.load_(shaderPath);
    return this.loading_;
  }

  getShaders(): ShaderSet | null {
    return this.shaders_;
  }

  release(): void {
    this.released_ = true;
    if (!this.gl_.isContextLost()) for (const p of this.programs_) this.gl_.deleteProgram(p);
    this.programs_ = [];
    this.shaders_ = null;
  }

  private async load_(shaderPath: string): Promise<void> {
    const base = shaderPath.endsWith('/') ? shaderPath : `${shaderPath}/`;
    const sources = {} as Record<ShaderKey, string>;
    for (const [key, file] of Object.entries(SHADER_FILES) as [ShaderKey, string][]) {
      const res = await loadFile(base + file, 'text');
      if (!res.ok || res.body === null) {
        CubismLogError(`failed to load shader ${base + file} (status ${res.status})`);
        return;
      }
      sources[key] = res.body;
    }
    if (this.released_) return;
    const link = (vert: ShaderKey, frag: ShaderKey): ShaderProgram | null => {
      const program = this.link_(sources[vert], sources[frag], `${SHADER_FILES[vert]} + ${SHADER_FILES[frag]}`);
      return program ? new ShaderProgram(this.gl_, program) : null;
    };
    const set = {
      normal: link('vert', 'fragPremultipliedAlpha'),
      masked: link('vertMasked', 'fragMaskPremultipliedAlpha'),
      maskedInverted: link('vertMasked', 'fragMaskInvertedPremultipliedAlpha'),
      setupMask: link('vertSetupMask', 'fragSetupMask'),
      copy: link('vertCopy', 'fragCopy'),
      colorBlend: link('vertBlend', 'fragColorBlend'),
      alphaBlend: link('vertBlend', 'fragAlphaBlend'),
      premultipliedAlphaBlend: link('vertBlend', 'fragPremultipliedAlphaBlend'),
    };
    if (Object.values(set).some((p) => p === null)) return;
    this.shaders_ = set as ShaderSet;
  }

  private link_(vertSource: string, fragSource: string, name: string): WebGLProgram | null {
    const gl = this.gl_;
    const compile = (type: number, source: string): WebGLShader | null => {
      const shader = gl.createShader(type);
      if (!shader) return null;
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
        CubismLogError(`shader compile error (${name}): ${gl.getShaderInfoLog(shader) ?? ''}`);
        gl.deleteShader(shader);
        return null;
      }
      return shader;
    };
    const vs = compile(gl.VERTEX_SHADER, vertSource);
    const fs = compile(gl.FRAGMENT_SHADER, fragSource);
    const program = vs && fs ? gl.createProgram() : null;
    if (program && vs && fs) {
      gl.attachShader(program, vs);
      gl.attachShader(program, fs);
      gl.linkProgram(program);
    }
    if (vs) gl.deleteShader(vs);
    if (fs) gl.deleteShader(fs);
    if (!program) return null;
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      CubismLogError(`shader link error (${name}): ${gl.getProgramInfoLog(program) ?? ''}`);
      gl.deleteProgram(program);
      return null;
    }
    this.programs_.push(program);
    return program;
  }
}
