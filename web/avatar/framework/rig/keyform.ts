/** Position of a value among ascending keys: the lower key's index and the blend towards the next. */
export interface KeySpan {
  index: number;
  t: number;
}

export function findKeySpan(keys: readonly number[], value: number): KeySpan {
  const last = keys.length - 1;
  if (last <= 0 || value <= keys[0]!) return { index: 0, t: 0 };
  if (value >= keys[last]!) return { index: last, t: 0 };
  let i = 0;
  while (i < last - 1 && value >= keys[i + 1]!) i++;
  const lo = keys[i]!;
  const hi = keys[i + 1]!;
  return { index: i, t: hi > lo ? (value - lo) / (hi - lo) : 0 };
}

export function interpolate(keys: readonly number[], values: readonly number[], value: number): number {
  const { index, t } = findKeySpan(keys, value);
  const a = values[index]!;
  return t === 0 ? a : a + (values[index + 1]! - a) * t;
}
