import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';

/**
 * Whether `sticky` has left its own place in the scrolling `panel` and sits at the panel's top
 * edge with content scrolling beneath it. Only then does it need a background of its own: in its
 * own place, a background would show as a bar beside its button.
 */
function isStuck(panel: HTMLElement, sticky: HTMLElement): boolean {
  if (panel.scrollTop <= 0) return false;
  const edge = panel.getBoundingClientRect().top + panel.clientTop;
  // Half a pixel: layout may place either at a fraction.
  return sticky.getBoundingClientRect().top <= edge + 0.5;
}

/** `isStuck`, kept up to date on every scroll of the panel and every rendering of the caller. */
export function useStuck(panel: RefObject<HTMLElement | null>, sticky: RefObject<HTMLElement | null>): boolean {
  const [stuck, setStuck] = useState(false);
  const check = (): void => {
    const p = panel.current;
    const s = sticky.current;
    setStuck(p !== null && s !== null && isStuck(p, s));
  };
  // What lies above the opener can change height while the panel is scrolled.
  useLayoutEffect(check);
  useLayoutEffect(() => {
    const p = panel.current;
    if (p === null) return undefined;
    p.addEventListener('scroll', check, { passive: true });
    return () => p.removeEventListener('scroll', check);
  }, []);
  return stuck;
}
