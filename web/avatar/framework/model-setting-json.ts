import { CubismFramework } from './cubism-framework';
import type { CubismIdHandle } from './id-manager';

interface SettingGroup {
  Target?: string;
  Name?: string;
  Ids?: string[];
}

interface SettingDocument {
  Version?: number;
  FileReferences?: {
    Moc?: string;
    Textures?: string[];
    Physics?: string;
    DisplayInfo?: string;
  };
  Groups?: SettingGroup[];
}

/** Reader of a model setting file (model3.json). */
export class CubismModelSettingJson {
  private readonly json_: SettingDocument;

  constructor(buffer: ArrayBuffer, size: number) {
    const text = new TextDecoder().decode(new Uint8Array(buffer, 0, size));
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
      throw new Error('model setting is not a JSON object');
    }
    this.json_ = parsed as SettingDocument;
  }

  getModelFileName(): string {
    const moc = this.json_.FileReferences?.Moc;
    return typeof moc === 'string' ? moc : '';
  }

  getTextureCount(): number {
    return this.json_.FileReferences?.Textures?.length ?? 0;
  }

  getTextureFileName(index: number): string {
    const name = this.json_.FileReferences?.Textures?.[index];
    return typeof name === 'string' ? name : '';
  }

  getPhysicsFileName(): string {
    const name = this.json_.FileReferences?.Physics;
    return typeof name === 'string' ? name : '';
  }

  getEyeBlinkParameterCount(): number {
    return this.groupIds_('EyeBlink').length;
  }

  getEyeBlinkParameterId(index: number): CubismIdHandle {
    return CubismFramework.getIdManager().getId(this.groupIds_('EyeBlink')[index] ?? '');
  }

  getLipSyncParameterCount(): number {
    return this.groupIds_('LipSync').length;
  }

  getLipSyncParameterId(index: number): CubismIdHandle {
    return CubismFramework.getIdManager().getId(this.groupIds_('LipSync')[index] ?? '');
  }

  private groupIds_(name: string): string[] {
    const group = this.json_.Groups?.find((g) => g.Target === 'Parameter' && g.Name === name);
    return (group?.Ids ?? []).filter((id): id is string => typeof id === 'string');
  }
}
