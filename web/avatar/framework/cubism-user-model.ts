import type { CubismBreath } from './cubism-breath';
import type { CubismEyeBlink } from './cubism-eye-blink';
import { CubismModelMatrix } from './cubism-model-matrix';
import { CubismPhysics } from './cubism-physics';
import { CubismRenderer_WebGL } from './rendering/renderer-webgl';
import { CubismMoc } from './rig/cubism-moc';
import type { CubismModel } from './rig/cubism-model';

/** Base of a program's model: the rig, its matrix, renderer, physics, eye blink and breath. */
export class CubismUserModel {
  protected _moc: CubismMoc | null = null;
  protected _model: CubismModel | null = null;
  protected _modelMatrix: CubismModelMatrix | null = null;
  protected _physics: CubismPhysics | null = null;
  protected _eyeBlink: CubismEyeBlink | null = null;
  protected _breath: CubismBreath | null = null;
  protected _renderer: CubismRenderer_WebGL | null = null;
  protected _initialized = false;
  protected _updating = false;

  /** Reads the rig bytes; an unreadable rig fails with the reason. */
  loadModel(buffer: ArrayBuffer, _shouldCheckMocConsistency = false): void {
    this._moc = CubismMoc.createOrThrow(buffer);
    this._model = this._moc.createModel();
    this._model.saveParameters();
    this._modelMatrix = new CubismModelMatrix(this._model.getCanvasWidth(), this._model.getCanvasHeight());
  }

  loadPhysics(buffer: ArrayBuffer, size: number): void {
    this._physics = CubismPhysics.create(buffer, size);
  }

  createRenderer(width: number, height: number): void {
    if (!this._model) throw new Error('model is not loaded');
    this._renderer?.release();
    this._renderer = new CubismRenderer_WebGL(this._model, width, height);
  }

  deleteRenderer(): void {
    this._renderer?.release();
    this._renderer = null;
  }

  getRenderer(): CubismRenderer_WebGL {
    if (!this._renderer) throw new Error('renderer is not created');
    return this._renderer;
  }

  getModel(): CubismModel | null {
    return this._model;
  }

  getModelMatrix(): CubismModelMatrix | null {
    return this._modelMatrix;
  }

  isInitialized(): boolean {
    return this._initialized;
  }

  release(): void {
    this.deleteRenderer();
    this._physics = null;
    this._eyeBlink = null;
    this._breath = null;
    this._model = null;
    this._moc = null;
  }
}
