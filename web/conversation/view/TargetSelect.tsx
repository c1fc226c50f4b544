import type { TargetListItem, TargetRef } from '../../shell/contracts/screen';
import type { TargetChoice } from './use-target-choice';

export interface TargetSelectProps {
  id: string;
  targets: readonly TargetListItem[];
  choice: TargetChoice;
  placeholder?: string;
  disabled?: boolean;
  onPick?: (target: TargetRef) => void;
}

export function TargetSelect({ id, targets, choice, placeholder, disabled = false, onPick }: TargetSelectProps) {
  const empty = targets.length === 0 || choice.index < 0;
  const onChange = (event: Event): void => {
    const position = Number((event.currentTarget as HTMLSelectElement).value);
    choice.remember(position);
    const item = targets[position];
    if (item !== undefined) onPick?.(item.target);
  };
  return (
    <select id={id} value={empty ? '' : String(choice.index)} disabled={disabled} onChange={onChange}>
      {empty && placeholder !== undefined && (
        <option value="" disabled>
          {placeholder}
        </option>
      )}
      {targets.map((item, position) => (
        <option key={position} value={String(position)}>
          {item.label}
        </option>
      ))}
    </select>
  );
}
