// Moving the frameless window by dragging any spot that is not a control, and the edge test
// that shows the window outline.

/** Targets that never start a window drag nor restart a conversation. */
const INTERACTIVE_SELECTOR =
  'button, a, input, select, textarea, label, summary, [role="button"], [contenteditable="true"], [data-window-chrome]';

/** Distance from an edge, in CSS pixels, at which the window outline shows. */
const WINDOW_EDGE_MARGIN = 24;

/** Pointer travel, in screen pixels, before a press becomes a window drag (keeps clicks clicks). */
const DRAG_THRESHOLD = 4;

/** An element that matches the selector or lies inside one that does. */
export function isInteractiveTarget(target: EventTarget | null): boolean {
  return typeof Element !== 'undefined' && target instanceof Element && target.closest(INTERACTIVE_SELECTOR) !== null;
}

export function isNearWindowEdge(x: number, y: number, width: number, height: number): boolean {
  return x < WINDOW_EDGE_MARGIN || y < WINDOW_EDGE_MARGIN || x >= width - WINDOW_EDGE_MARGIN || y >= height - WINDOW_EDGE_MARGIN;
}

/** A press on the scroll bar of an element that can scroll. */
function isScrollbarHit(event: MouseEvent): boolean {
  const target = event.target;
  if (!(target instanceof HTMLElement)) return false;
  const onBar = event.offsetX >= target.clientWidth || event.offsetY >= target.clientHeight;
  const canScroll = target.scrollHeight > target.clientHeight || target.scrollWidth > target.clientWidth;
  return onBar && canScroll;
}

/**
 * Starts a window drag once a primary-button press on a non-interactive spot has travelled
 * DRAG_THRESHOLD screen pixels. Returns a function that removes everything it installed.
 */
export function installWindowDrag(document: Document, startDragging: () => Promise<void>): () => void {
  let origin: { x: number; y: number } | null = null;

  const stopTracking = (): void => {
    origin = null;
    document.removeEventListener('mousemove', onMove);
    document.removeEventListener('mouseup', onUp);
  };

  function onMove(event: MouseEvent): void {
    if (origin === null) return;
    const distance = Math.hypot(event.screenX - origin.x, event.screenY - origin.y);
    if (distance < DRAG_THRESHOLD) return;
    stopTracking();
    startDragging().catch((error: unknown) => console.error('[window] ウィンドウを移動できませんでした', error));
  }

  function onUp(): void {
    stopTracking();
  }

  const onDown = (event: MouseEvent): void => {
    if (event.button !== 0 || isInteractiveTarget(event.target) || isScrollbarHit(event)) return;
    stopTracking();
    origin = { x: event.screenX, y: event.screenY };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
  };

  document.addEventListener('mousedown', onDown);
  return () => {
    stopTracking();
    document.removeEventListener('mousedown', onDown);
  };
}
