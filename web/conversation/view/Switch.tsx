/** A check box shown as a switch. It follows `checked` only: a change asks, the store answers. */
export function Switch(props: { id: string; checked: boolean; disabled?: boolean; onToggle: (next: boolean) => void }) {
  const onChange = (event: Event): void => {
    const box = event.currentTarget as HTMLInputElement;
    const next = box.checked;
    // Until the store says otherwise, the switch keeps showing the stored state.
    box.checked = props.checked;
    props.onToggle(next);
  };
  return (
    <input
      type="checkbox"
      role="switch"
      id={props.id}
      checked={props.checked}
      disabled={props.disabled ?? false}
      onChange={onChange}
    />
  );
}
