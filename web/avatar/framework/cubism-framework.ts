import { CubismIdManager } from './id-manager';

// The layer's own start-up, id manager and log option. The core script loaded by the page
// document defines the global that start-up checks for.

export enum LogLevel {
  LogLevel_Verbose = 0,
  LogLevel_Debug,
  LogLevel_Info,
  LogLevel_Warning,
  LogLevel_Error,
  LogLevel_Off,
}

export type LogFunction = (message: string) => void;

export class Option {
  logFunction: LogFunction | null = null;
  loggingLevel: LogLevel = LogLevel.LogLevel_Info;
}

interface CoreGlobal {
  Version?: { csmGetVersion?: () => number };
}

let started = false;
let initialized = false;
let option: Option | null = null;
let idManager: CubismIdManager | null = null;

function log(level: LogLevel, message: string): void {
  if (!option?.logFunction || level < option.loggingLevel) return;
  option.logFunction(message);
}

function CubismLogVerbose(message: string): void {
  log(LogLevel.LogLevel_Verbose, `[CSM][V]${message}`);
}
function CubismLogInfo(message: string): void {
  log(LogLevel.LogLevel_Info, `[CSM][I]${message}`);
}
function CubismLogWarning(message: string): void {
  log(LogLevel.LogLevel_Warning, `[CSM][W]${message}`);
}
export function CubismLogError(message: string): void {
  log(LogLevel.LogLevel_Error, `[CSM][E]${message}`);
}

function coreVersion(): string | null {
  const core = (globalThis as { Live2DCubismCore?: CoreGlobal }).Live2DCubismCore;
  if (!core) return null;
  const v = core.Version?.csmGetVersion?.() ?? 0;
  return `${(v >>> 24) & 0xff}.${(v >>> 16) & 0xff}.${v & 0xffff}`;
}

export class CubismFramework {
  /** Sets the log option; a repeated start-up keeps the framework started and takes the new option. */
  static startUp(newOption: Option | null = null): boolean {
    option = newOption;
    if (started) {
      CubismLogInfo('CubismFramework.startUp() is already done.');
      return true;
    }
    const version = coreVersion();
    if (version === null) {
      CubismLogError('Live2DCubismCore is not loaded.');
      return false;
    }
    started = true;
    CubismLogInfo(`Live2D Cubism Core version: ${version}`);
    return true;
  }

  static initialize(): void {
    if (!started) {
      CubismLogWarning('CubismFramework is not started.');
      return;
    }
    if (initialized) {
      CubismLogWarning('CubismFramework.initialize() skipped, already initialized.');
      return;
    }
    idManager = new CubismIdManager();
    initialized = true;
    CubismLogVerbose('CubismFramework.initialize() is complete.');
  }

  static dispose(): void {
    if (!started || !initialized) return;
    idManager = null;
    initialized = false;
    CubismLogVerbose('CubismFramework.dispose() is complete.');
  }

  static isStarted(): boolean {
    return started;
  }

  static isInitialized(): boolean {
    return initialized;
  }

  /** The id manager of the current initialisation; one is made on demand so ids never fail. */
  static getIdManager(): CubismIdManager {
    if (!idManager) idManager = new CubismIdManager();
    return idManager;
  }

  /** Test seam: forget every start-up. */
  static resetForTests(): void {
    started = false;
    initialized = false;
    option = null;
    idManager = null;
  }
}
