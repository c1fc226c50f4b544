// The frameless window's own chrome: an outline near the edges, eight resize handles, and the
// minimize and close buttons. Rendered only while the host bridge is present.
import { useEffect, useState } from 'preact/hooks';

import { useTexts } from './texts';
import { useViewState, type ViewStore } from './view-state';
import type { ResizeDirection } from './contracts/commands';
import { isNearWindowEdge } from './window-drag';

const RESIZE_HANDLES: readonly { direction: ResizeDirection; suffix: string }[] = [
  { direction: 'North', suffix: 'n' },
  { direction: 'South', suffix: 's' },
  { direction: 'East', suffix: 'e' },
  { direction: 'West', suffix: 'w' },
  { direction: 'NorthEast', suffix: 'ne' },
  { direction: 'NorthWest', suffix: 'nw' },
  { direction: 'SouthEast', suffix: 'se' },
  { direction: 'SouthWest', suffix: 'sw' },
];

/** Whether the pointer is near a window edge, tracked while `active`. */
function useNearWindowEdge(active: boolean): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    if (!active) return undefined;
    const root = document.documentElement;
    const onMove = (event: PointerEvent): void =>
      setNear(isNearWindowEdge(event.clientX, event.clientY, window.innerWidth, window.innerHeight));
    const onLeave = (): void => setNear(false);
    document.addEventListener('pointermove', onMove);
    root.addEventListener('pointerleave', onLeave);
    return () => {
      document.removeEventListener('pointermove', onMove);
      root.removeEventListener('pointerleave', onLeave);
      setNear(false);
    };
  }, [active]);
  return near;
}

export function WindowChrome({ store }: { store: ViewStore }) {
  const { windowChrome } = useViewState(store);
  const near = useNearWindowEdge(windowChrome);
  const { t } = useTexts();
  if (!windowChrome) return null;

  const onHandleDown = (direction: ResizeDirection) => (event: MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    store.handlers.onWindowResize?.(direction);
  };

  return (
    <div id="windowChrome">
      <div id="windowFrame" class={near ? 'window-frame visible' : 'window-frame'} aria-hidden="true" />
      {RESIZE_HANDLES.map(({ direction, suffix }) => (
        <div
          key={suffix}
          class={`window-resize window-resize-${suffix}`}
          data-window-chrome=""
          onMouseDown={onHandleDown(direction)}
        />
      ))}
      <div id="windowButtons" class="window-buttons">
        <button
          id="windowMinimize"
          type="button"
          aria-label={t('window.minimize')}
          title={t('window.minimize')}
          onClick={() => store.handlers.onWindowMinimize?.()}
        >
          –
        </button>
        <button
          id="windowClose"
          type="button"
          aria-label={t('window.close')}
          title={t('window.close')}
          onClick={() => store.handlers.onWindowClose?.()}
        >
          ✕
        </button>
      </div>
    </div>
  );
}
