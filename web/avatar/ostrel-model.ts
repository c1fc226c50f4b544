import { BreathParameterData, CubismBreath } from './framework/cubism-breath';
import { CubismEyeBlink } from './framework/cubism-eye-blink';
import { CubismFramework } from './framework/cubism-framework';
import type { CubismMatrix44 } from './framework/cubism-matrix44';
import {
  CubismBreathUpdater,
  CubismEyeBlinkUpdater,
  CubismLipSyncUpdater,
  CubismPhysicsUpdater,
  CubismUpdateScheduler,
} from './framework/cubism-updater';
import { CubismUserModel } from './framework/cubism-user-model';
import { loadFile } from './framework/file-loader';
import type { CubismIdHandle } from './framework/id-manager';
import { CubismModelSettingJson } from './framework/model-setting-json';
import type { DrawSurface } from './draw-surface';
import { FrameClock } from './frame-clock';
import type { AvatarParameterProvider } from './parameter-provider';
import { SleepUpdater, type SleepState } from './sleep';

export const RESOURCES_PATH = '/Resources/';
export const MODEL_NAME = 'Velmora';
const SHADER_PATH = '../CubismWebFramework/Shaders/WebGL/';

/** Breath rows: parameter, offset, peak, cycle (seconds), weight. */
const BREATH_TABLE: readonly [string, number, number, number, number][] = [
  ['ParamAngleX', 0, 15, 6.5345, 0.5],
  ['ParamAngleY', 0, 8, 3.5345, 0.5],
  ['ParamAngleZ', 0, 10, 5.5345, 0.5],
  ['ParamBodyAngleX', 0, 4, 15.5345, 0.5],
  ['ParamBreath', 0.5, 0.5, 3.2345, 1],
];

/** Stops a load that outlived its model (released while a file was on its way). */
class ReleasedError extends Error {}

/** Velmora: loads its files once, then blinks, breathes, sways, sleeps and follows the voice. */
export class OstrelModel extends CubismUserModel {
  protected SetupComplete_ = false;
  private modelSetting_: CubismModelSettingJson | null = null;
  private modelHomeDir_ = '';
  private motionUpdated_ = false;
  private readonly updateScheduler_ = new CubismUpdateScheduler();
  private readonly idParamAngleX_: CubismIdHandle;
  private readonly idParamAngleY_: CubismIdHandle;
  private readonly idParamAngleZ_: CubismIdHandle;
  private readonly idParamBodyAngleX_: CubismIdHandle;
  private lipSyncIds_: CubismIdHandle[] = [];
  private readonly parameterProvider_: AvatarParameterProvider;
  private readonly sleep_: SleepState;
  private released_ = false;

  constructor(provider: AvatarParameterProvider, sleep: SleepState) {
    super();
    const ids = CubismFramework.getIdManager();
    this.idParamAngleX_ = ids.getId('ParamAngleX');
    this.idParamAngleY_ = ids.getId('ParamAngleY');
    this.idParamAngleZ_ = ids.getId('ParamAngleZ');
    this.idParamBodyAngleX_ = ids.getId('ParamBodyAngleX');
    this.parameterProvider_ = provider;
    this.sleep_ = sleep;
  }

  isSetupComplete(): boolean {
    return this.SetupComplete_;
  }

  getUpdateScheduler(): CubismUpdateScheduler {
    return this.updateScheduler_;
  }

  async loadAssets(dir: string, fileName: string, context: DrawSurface): Promise<void> {
    this.modelHomeDir_ = dir;
    try {
      const url = `${dir}${fileName}`;
      FrameClock.printMessage(`[OstrelModel] initializing: ${url}`);
      const res = await this.load_(url, 'arraybuffer');
      if (!res.ok || !res.body) throw new Error(`failed to load model file ${url} (status ${res.status})`);
      this.modelSetting_ = new CubismModelSettingJson(res.body, res.body.byteLength);
      await this.setupModel(this.modelSetting_, context);
      await this.setupPhysics(this.modelSetting_);
      this.setupEyeBlink(this.modelSetting_);
      this.setupBreath();
      this.setupLipsync(this.modelSetting_);
      this.setupSleep();
      await this.setupTexture(this.modelSetting_, context);
      this.updateScheduler_.sortUpdatableList();
      this.SetupComplete_ = true;
      this._initialized = true;
    } catch (error) {
      if (error instanceof ReleasedError) return;
      FrameClock.printError('Failed to load Assets', error);
    }
  }

  private async load_<T extends 'arraybuffer' | 'blob'>(url: string, type: T) {
    const res = await loadFile(url, type as 'arraybuffer');
    if (this.released_) throw new ReleasedError();
    return res;
  }

  async setupModel(setting: CubismModelSettingJson, context: DrawSurface): Promise<void> {
    const file = setting.getModelFileName();
    if (file === '') throw new Error('Model file does not exist.');
    const path = `${this.modelHomeDir_}${file}`;
    const res = await this.load_(path, 'arraybuffer');
    if (!res.ok || !res.body) throw new Error(`Failed to load moc file ${path} (status ${res.status})`);
    this.loadModel(res.body, false);
    const canvas = context.getCanvas();
    this.createRenderer(canvas.width, canvas.height);
    this.getRenderer().startUp(context.getGLManager().getGL());
    void this.getRenderer().loadShaders(SHADER_PATH);
  }

  async setupPhysics(setting: CubismModelSettingJson): Promise<void> {
    const file = setting.getPhysicsFileName();
    if (file === '') return;
    const path = `${this.modelHomeDir_}${file}`;
    const res = await this.load_(path, 'arraybuffer');
    if (!res.ok || !res.body) {
      FrameClock.printMessage(`failed to load physics file ${path} (status ${res.status})`);
      return;
    }
    this.loadPhysics(res.body, res.body.byteLength);
    if (this._physics) this.updateScheduler_.addUpdatableList(new CubismPhysicsUpdater(this._physics));
  }

  setupEyeBlink(setting: CubismModelSettingJson): void {
    if (setting.getEyeBlinkParameterCount() <= 0) return;
    this._eyeBlink = CubismEyeBlink.create(setting);
    this.updateScheduler_.addUpdatableList(new CubismEyeBlinkUpdater(() => this.motionUpdated_, this._eyeBlink));
  }

  setupBreath(): void {
    const ids = CubismFramework.getIdManager();
    this._breath = CubismBreath.create();
    this._breath.setParameters(
      BREATH_TABLE.map(
        ([id, offset, peak, cycle, weight]) => new BreathParameterData(ids.getId(id), offset, peak, cycle, weight),
      ),
    );
    this.updateScheduler_.addUpdatableList(new CubismBreathUpdater(this._breath));
  }

  setupLipsync(setting: CubismModelSettingJson): void {
    this.lipSyncIds_ = [];
    for (let i = 0; i < setting.getLipSyncParameterCount(); i++) this.lipSyncIds_.push(setting.getLipSyncParameterId(i));
    this.updateScheduler_.addUpdatableList(new CubismLipSyncUpdater(this.lipSyncIds_, this.parameterProvider_));
  }

  setupSleep(): void {
    this.updateScheduler_.addUpdatableList(new SleepUpdater(this.sleep_));
  }

  async setupTexture(setting: CubismModelSettingJson, context: DrawSurface): Promise<void> {
    const textures = context.getTextureManager();
    let bound = 0;
    for (let i = 0; i < setting.getTextureCount(); i++) {
      const name = setting.getTextureFileName(i);
      if (name === '') {
        FrameClock.printMessage('getTextureFileName null');
        continue;
      }
      const info = await textures.createTextureFromPngFile(`${this.modelHomeDir_}${name}`);
      if (this.released_) throw new ReleasedError();
      if (info.id) {
        this.getRenderer().bindTexture(i, info.id);
        bound++;
      }
      this.getRenderer().setIsPremultipliedAlpha(true);
    }
    if (bound === 0) throw new Error('Failed to bind texture file');
  }

  update(): void {
    if (!this.SetupComplete_ || !this._model) return;
    const deltaTimeSeconds = FrameClock.getDeltaTime();
    this._model.loadParameters();
    this.motionUpdated_ = false;
    this._model.saveParameters();
    this.updateScheduler_.onLateUpdate(this._model, deltaTimeSeconds);
    this._model.update();
  }

  draw(projection: CubismMatrix44, context: DrawSurface): void {
    if (!this.SetupComplete_ || !this._model || !this._modelMatrix) return;
    projection.multiplyByMatrix(this._modelMatrix);
    const renderer = this.getRenderer();
    renderer.setMvpMatrix(projection);
    const canvas = context.getCanvas();
    renderer.setRenderState(context.getFrameBuffer(), [0, 0, canvas.width, canvas.height]);
    this.doDraw(context);
  }

  doDraw(_context: DrawSurface): void {
    this.getRenderer().drawModel(SHADER_PATH);
  }

  /** The parameter ids the breath sways (kept for callers that inspect the pose). */
  getAngleIds(): CubismIdHandle[] {
    return [this.idParamAngleX_, this.idParamAngleY_, this.idParamAngleZ_, this.idParamBodyAngleX_];
  }

  override release(): void {
    this.released_ = true;
    this.SetupComplete_ = false;
    this.updateScheduler_.release();
    super.release();
  }
}
