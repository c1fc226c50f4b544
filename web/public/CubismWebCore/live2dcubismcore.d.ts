// Declarations of the global defined by live2dcubismcore.min.js.
declare namespace Live2DCubismCore {
  namespace Version {
    /** Version as 0xMMmmpppp: major, minor, patch. */
    function csmGetVersion(): number;
  }
  namespace Rig {
    const magic: string;
    const version: number;
  }
}
