import { loadFile } from './framework/file-loader';
import type { GlManager } from './gl-manager';

export interface TextureInfo {
  id: WebGLTexture | null;
  width: number;
  height: number;
  fileName: string;
}

/** Loads PNG pages into mipmapped textures, each URL once, and deletes them on release. */
export class TextureManager {
  private glManager_: GlManager | null = null;
  private textures_: TextureInfo[] = [];
  private pending_ = new Map<string, Promise<TextureInfo>>();

  setGLManager(glManager: GlManager): void {
    this.glManager_ = glManager;
  }

  createTextureFromPngFile(url: string): Promise<TextureInfo> {
    const cached = this.textures_.find((t) => t.fileName === url);
    if (cached) return Promise.resolve(cached);
    let pending = this.pending_.get(url);
    if (!pending) {
      pending = this.load_(url).finally(() => this.pending_.delete(url));
      this.pending_.set(url, pending);
    }
    return pending;
  }

  private async load_(url: string): Promise<TextureInfo> {
    const res = await loadFile(url, 'blob');
    if (!res.ok || !res.body) throw new Error(`failed to load texture ${url} (${res.status})`);
    const bitmap = await createImageBitmap(res.body, { premultiplyAlpha: 'premultiply', colorSpaceConversion: 'none' });
    try {
      if (!this.glManager_) throw new Error('GLManager is not set');
      const gl = this.glManager_.getGL();
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      // The bitmap is premultiplied already.
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      gl.generateMipmap(gl.TEXTURE_2D);
      gl.bindTexture(gl.TEXTURE_2D, null);
      const info: TextureInfo = { id: texture, width: bitmap.width, height: bitmap.height, fileName: url };
      this.textures_.push(info);
      return info;
    } finally {
      bitmap.close();
    }
  }

  /** Deletes every cached texture and empties the cache. */
  release(): void {
    const gl = this.glManager_?.hasGL() ? this.glManager_.getGL() : null;
    if (gl && !gl.isContextLost()) for (const t of this.textures_) if (t.id) gl.deleteTexture(t.id);
    this.textures_ = [];
    this.pending_.clear();
  }
}
