// Looks for a new version in the background, downloads it before offering it, and installs it when
// the user agrees, ending a running conversation first.
import type { UpdateControllerLike, UpdateView } from './contracts/updates';
import type { UpdateCandidate, UpdateSource } from './update-source';

export interface UpdateControllerOptions {
  /** Delay from `start` to the first check. */
  firstCheckDelayMs?: number;
  /** Period of the later checks. */
  checkIntervalMs?: number;
  /** Where failures are reported. */
  log?: (message: string, error?: unknown) => void;
}

const FIRST_CHECK_DELAY_MS = 60_000;
const CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;

function warn(message: string, error?: unknown): void {
  console.warn(`[update] ${message}`, error ?? '');
}

export class UpdateController implements UpdateControllerLike {
  private readonly source_: UpdateSource;
  private readonly firstCheckDelayMs_: number;
  private readonly checkIntervalMs_: number;
  private readonly log_: (message: string, error?: unknown) => void;
  private view_: UpdateView | null = null;
  private candidate_: UpdateCandidate | null = null;
  private dismissedVersion_: string | null = null;
  private checking_ = false;
  private onChange_: ((view: UpdateView | null) => void) | null = null;

  constructor(source: UpdateSource, options: UpdateControllerOptions = {}) {
    this.source_ = source;
    this.firstCheckDelayMs_ = options.firstCheckDelayMs ?? FIRST_CHECK_DELAY_MS;
    this.checkIntervalMs_ = options.checkIntervalMs ?? CHECK_INTERVAL_MS;
    this.log_ = options.log ?? warn;
  }

  /** The first check after the delay, then one every interval; a failed check changes nothing. */
  start(): void {
    if (!this.source_.isAvailable()) return;
    setTimeout(() => {
      void this.checkNow();
      setInterval(() => void this.checkNow(), this.checkIntervalMs_);
    }, this.firstCheckDelayMs_);
  }

  /** One check; never rejects. */
  async checkNow(): Promise<void> {
    if (this.checking_ || this.view_?.phase === 'installing') return;
    this.checking_ = true;
    try {
      const update = await this.source_.check();
      if (update === null || update.version === this.dismissedVersion_ || update.version === this.candidate_?.version) {
        return;
      }
      // Offered only once it is downloaded, so the user never waits after saying yes.
      await update.prepare();
      this.candidate_ = update;
      this.setView_({ phase: 'ready', version: update.version });
    } catch (error) {
      this.log_('更新を確かめられませんでした（次の時刻にもう一度確かめます）', error);
    } finally {
      this.checking_ = false;
    }
  }

  /** The backend finds this version too old: offer an update now, even one the user put off. */
  async requireUpdate(): Promise<void> {
    if (!this.source_.isAvailable()) return;
    this.dismissedVersion_ = null;
    await this.checkNow();
  }

  /**
   * "Later": hides a ready or failed banner. A ready version stays put off until an update is
   * required; a failed one is not, so the next check downloads and offers it again.
   */
  dismiss(): void {
    const view = this.view_;
    if (view === null || view.phase === 'installing') return;
    if (view.phase === 'ready') this.dismissedVersion_ = view.version;
    this.candidate_ = null;
    this.setView_(null);
  }

  /** Installs the waiting update; never rejects. */
  async apply(inConversation: boolean, stopConversation: () => Promise<void>): Promise<void> {
    const candidate = this.candidate_;
    if (candidate === null || this.view_?.phase === 'installing') return;
    this.setView_({ phase: 'installing', version: candidate.version });
    try {
      if (inConversation) await stopConversation();
      // On success the host replaces the application and restarts it: nothing follows here.
      await candidate.install();
    } catch (error) {
      this.log_('入れ替えに失敗しました', error);
      // The downloaded package stays, so the banner's button tries again with it.
      this.setView_({ phase: 'failed', version: candidate.version });
    }
  }

  getView(): UpdateView | null {
    return this.view_;
  }

  setOnChange(handler: (view: UpdateView | null) => void): void {
    this.onChange_ = handler;
  }

  private setView_(view: UpdateView | null): void {
    this.view_ = view;
    this.onChange_?.(view);
  }
}
