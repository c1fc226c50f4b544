import type { CubismBreath } from './cubism-breath';
import type { CubismEyeBlink } from './cubism-eye-blink';
import type { CubismPhysics } from './cubism-physics';
import type { CubismIdHandle } from './id-manager';
import type { CubismModel } from './rig/cubism-model';

/** Execution orders of the per-frame updaters; lower runs first. */
export enum CubismUpdateOrder {
  CubismUpdateOrder_EyeBlink = 200,
  CubismUpdateOrder_Breath = 500,
  CubismUpdateOrder_Physics = 600,
  CubismUpdateOrder_LipSync = 700,
}

export abstract class ICubismUpdater {
  private executionOrder_: number;

  protected constructor(executionOrder: number) {
    this.executionOrder_ = executionOrder;
  }

  getExecutionOrder(): number {
    return this.executionOrder_;
  }

  setExecutionOrder(order: number): void {
    this.executionOrder_ = order;
  }

  abstract onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void;

  release(): void {}
}

/** Runs its updaters in ascending execution order; equal orders keep the order they were added in. */
export class CubismUpdateScheduler {
  private updaters_: ICubismUpdater[] = [];
  private sorted_ = true;

  addUpdatableList(updater: ICubismUpdater): void {
    this.updaters_.push(updater);
    this.sorted_ = false;
  }

  removeUpdatableList(updater: ICubismUpdater): void {
    this.updaters_ = this.updaters_.filter((u) => u !== updater);
  }

  sortUpdatableList(): void {
    // Array.prototype.sort is stable.
    this.updaters_.sort((a, b) => a.getExecutionOrder() - b.getExecutionOrder());
    this.sorted_ = true;
  }

  onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void {
    if (!this.sorted_) this.sortUpdatableList();
    for (const u of this.updaters_) u.onLateUpdate(model, deltaTimeSeconds);
  }

  getUpdatableList(): readonly ICubismUpdater[] {
    return this.updaters_;
  }

  release(): void {
    for (const u of this.updaters_) u.release();
    this.updaters_ = [];
  }
}

export class CubismEyeBlinkUpdater extends ICubismUpdater {
  constructor(
    private readonly motionUpdated_: () => boolean,
    private readonly eyeBlink_: CubismEyeBlink,
    executionOrder: number = CubismUpdateOrder.CubismUpdateOrder_EyeBlink,
  ) {
    super(executionOrder);
  }

  override onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void {
    if (!this.motionUpdated_()) this.eyeBlink_.updateParameters(model, deltaTimeSeconds);
  }
}

export class CubismBreathUpdater extends ICubismUpdater {
  constructor(
    private readonly breath_: CubismBreath,
    executionOrder: number = CubismUpdateOrder.CubismUpdateOrder_Breath,
  ) {
    super(executionOrder);
  }

  override onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void {
    this.breath_.updateParameters(model, deltaTimeSeconds);
  }
}

export class CubismPhysicsUpdater extends ICubismUpdater {
  constructor(
    private readonly physics_: CubismPhysics,
    executionOrder: number = CubismUpdateOrder.CubismUpdateOrder_Physics,
  ) {
    super(executionOrder);
  }

  override onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void {
    this.physics_.evaluate(model, deltaTimeSeconds);
  }
}

/** Supplies a lip-sync value: `update` says whether there is one this frame. */
export interface ICubismLipSyncParameterProvider {
  update(deltaTimeSeconds: number): boolean;
  getParameter(): number;
}

export class CubismLipSyncUpdater extends ICubismUpdater {
  constructor(
    private readonly lipSyncIds_: readonly CubismIdHandle[],
    private readonly audioProvider_: ICubismLipSyncParameterProvider,
    executionOrder: number = CubismUpdateOrder.CubismUpdateOrder_LipSync,
  ) {
    super(executionOrder);
  }

  override onLateUpdate(model: CubismModel, deltaTimeSeconds: number): void {
    if (!this.audioProvider_.update(deltaTimeSeconds)) return;
    const value = this.audioProvider_.getParameter();
    for (const id of this.lipSyncIds_) model.addParameterValueById(id, value, 1);
  }
}
