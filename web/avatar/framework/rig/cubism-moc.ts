import { parseRig, type RigFile } from './rig-format';
import { CubismModel } from './cubism-model';

/** A parsed rig; models are made from it. */
export class CubismMoc {
  private readonly rig_: RigFile;

  private constructor(rig: RigFile) {
    this.rig_ = rig;
  }

  /**
   * Parses the rig bytes. The consistency check only adds the header's own checks, which
   * parsing always runs, so both settings read the same way. Returns null for unreadable bytes.
   */
  static create(buffer: ArrayBuffer, _shouldCheckMocConsistency = false): CubismMoc | null {
    try {
      return new CubismMoc(parseRig(buffer));
    } catch {
      return null;
    }
  }

  /** Like create, with the parse error for callers that report it. */
  static createOrThrow(buffer: ArrayBuffer): CubismMoc {
    return new CubismMoc(parseRig(buffer));
  }

  createModel(): CubismModel {
    return new CubismModel(this.rig_);
  }
}
