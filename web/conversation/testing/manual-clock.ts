/** One-shot timers that fire only when a test advances the clock. */
export class ManualClock {
  now = 0;
  private nextId_ = 1;
  private readonly timers_ = new Map<number, { at: number; action: () => void }>();

  readonly setTimer = (action: () => void, ms: number): number => {
    const id = this.nextId_++;
    this.timers_.set(id, { at: this.now + ms, action });
    return id;
  };

  readonly clearTimer = (handle: unknown): void => {
    this.timers_.delete(handle as number);
  };

  get pending(): number {
    return this.timers_.size;
  }

  /** Moves time forward, firing due timers in order of their due time. */
  advance(ms: number): void {
    const target = this.now + ms;
    for (;;) {
      let nextId: number | null = null;
      let nextAt = Infinity;
      for (const [id, timer] of this.timers_) {
        if (timer.at <= target && timer.at < nextAt) {
          nextId = id;
          nextAt = timer.at;
        }
      }
      if (nextId === null) break;
      const timer = this.timers_.get(nextId);
      this.timers_.delete(nextId);
      this.now = nextAt;
      timer?.action();
    }
    this.now = target;
  }
}
