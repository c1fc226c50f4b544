// What the bootstrap needs of the avatar (built in web/avatar): its sleep switch, its release,
// and the canvas background for overlay mode.
export interface AvatarControls {
  setSleeping(flag: boolean): void;
  releaseInstance(): void;
  setTransparentBackground(flag: boolean): void;
}
