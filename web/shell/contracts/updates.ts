// What the view and the bootstrap need of the update controller.

/** What the update banner shows, or null for no banner. */
export interface UpdateView {
  phase: 'ready' | 'installing' | 'failed';
  version: string;
}

export interface UpdateControllerLike {
  start(): void;
  requireUpdate(): Promise<void>;
  dismiss(): void;
  apply(inConversation: boolean, stopConversation: () => Promise<void>): Promise<void>;
  getView(): UpdateView | null;
  setOnChange(handler: (view: UpdateView | null) => void): void;
}
