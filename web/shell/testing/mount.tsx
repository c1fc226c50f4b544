// Renders a view into a fresh element of the document for one test; `unmountAll` (after each
// test) renders nothing into every such element and removes it.
import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';

export interface Mounted {
  root: HTMLElement;
  /** The first match; throws when there is none. */
  $<E extends Element = HTMLElement>(selector: string): E;
  /** The first match, or null. */
  find<E extends Element = HTMLElement>(selector: string): E | null;
  /** The text of every match, in document order. */
  texts(selector: string): string[];
}

const mounted: HTMLElement[] = [];

export function mount(node: ComponentChild): Mounted {
  const root = document.createElement('div');
  document.body.append(root);
  mounted.push(root);
  act(() => render(node, root));
  const find = <E extends Element = HTMLElement>(selector: string): E | null => root.querySelector<E>(selector);
  return {
    root,
    find,
    $: <E extends Element = HTMLElement>(selector: string): E => {
      const element = find<E>(selector);
      if (element === null) throw new Error(`no ${selector}`);
      return element;
    },
    texts: (selector) => [...root.querySelectorAll(selector)].map((element) => element.textContent ?? ''),
  };
}

export function unmountAll(): void {
  for (const root of mounted.splice(0)) {
    act(() => render(null, root));
    root.remove();
  }
}
