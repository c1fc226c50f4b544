import { useState } from 'preact/hooks';
import type { TargetListItem, TargetRef } from '../../shell/contracts/screen';

export interface TargetChoice {
  /** Position in the list, or negative when nothing is selected. */
  index: number;
  picked: TargetRef | null;
  remember(position: number): void;
}

/**
 * The user's pick in a target list, remembered by label so that it survives a reload of the list.
 * Without a default (no argument at all) an unmatched pick falls back to the first target; with a
 * default, even null, it stays unselected.
 */
export function useTargetChoice(targets: readonly TargetListItem[], ...fallback: [] | [string | null]): TargetChoice {
  const [remembered, setRemembered] = useState<string | null>(null);
  const hasDefault = fallback.length > 0;
  const label = remembered ?? (hasDefault ? fallback[0] : null);
  let index = label === null ? -1 : targets.findIndex((item) => item.label === label);
  if (index < 0 && !hasDefault) index = 0;
  return {
    index,
    picked: targets[index]?.target ?? null,
    remember: (position) => setRemembered(targets[position]?.label ?? null),
  };
}
