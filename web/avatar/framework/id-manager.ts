/** An interned parameter or part name; equal names give the same object within one manager. */
class CubismId {
  private readonly id_: string;

  constructor(id: string) {
    this.id_ = id;
  }

  getString(): string {
    return this.id_;
  }

  isEqual(other: CubismId | string): boolean {
    return typeof other === 'string' ? this.id_ === other : this.id_ === other.id_;
  }
}

export type CubismIdHandle = CubismId;

export class CubismIdManager {
  private readonly ids_ = new Map<string, CubismId>();

  getId(name: string): CubismId {
    let id = this.ids_.get(name);
    if (!id) {
      id = new CubismId(name);
      this.ids_.set(name, id);
    }
    return id;
  }

  isExist(name: string): boolean {
    return this.ids_.has(name);
  }
}
