/** The frame loop's clock and console logger (page-wide, static). */
export class FrameClock {
  static currentFrame = 0;
  static lastFrame = 0;
  static deltaTime = 0;

  static updateTime(): void {
    FrameClock.currentFrame = Date.now();
    FrameClock.deltaTime = (FrameClock.currentFrame - FrameClock.lastFrame) / 1000;
    FrameClock.lastFrame = FrameClock.currentFrame;
  }

  static getDeltaTime(): number {
    return FrameClock.deltaTime;
  }

  static printMessage(message: string): void {
    console.log(message);
  }

  static printError(message: string, error: unknown): void {
    console.error(message, error);
  }
}
