import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DescribeScreenShare, ScreenShareSettingsView, TargetListItem } from '../../shell/contracts/screen';
import { mount as mountView, unmountAll } from '../../shell/testing/mount';
import { textRef } from '../../shell/texts';
import { ViewStore, type ViewState } from '../../shell/view-state';
import { ConversationControls } from './ConversationControls';

// The screen-sharing texts are web/screen's; here the group shows none.
const noScreenTexts: DescribeScreenShare = () => ({ statusText: '', detail: [], askNote: '', resultText: '' });

function mount(patch: Partial<ViewState> = {}) {
  const store = new ViewStore(false);
  store.update({ screen: 'conversation', ...patch });
  const { root, find } = mountView(<ConversationControls store={store} describeScreenShare={noScreenTexts} />);
  const $ = <E extends Element = HTMLElement>(selector: string) => find<E & HTMLElement>(selector);
  const visible = (selector: string) => {
    for (let element = $(selector); element !== null && element !== root; element = element.parentElement) {
      if (element.hidden) return false;
    }
    return $(selector) !== null;
  };
  const update = (next: Partial<ViewState>) => act(() => store.update(next));
  const click = (selector: string) => act(() => $(selector)?.click());
  return { store, $, visible, update, click };
}

afterEach(unmountAll);

const targets: TargetListItem[] = [
  { label: 'Monitor 1', target: { kind: 'monitor', device: 'DP-1' } },
  { label: 'Editor', target: { kind: 'window', exe: 'ed', class: 'Ed', title: 'Editor' } },
];
const settings = (patch: Partial<ScreenShareSettingsView> = {}): ScreenShareSettingsView => ({
  enabled: true,
  targetLabel: null,
  hasTarget: false,
  declined: false,
  hasPermission: true,
  ...patch,
});

describe('status line', () => {
  it('shows the status with its link and restart button, each calling its handler', () => {
    const v = mount({ conversationStatus: textRef('conversation.status.planRequired'), conversationLink: 'planSignup', conversationRestart: true });
    const onOpenLink = vi.fn();
    const onRestart = vi.fn();
    v.store.handlers.onOpenLink = onOpenLink;
    v.store.handlers.onConversationRestart = onRestart;
    expect(v.$('#conversationStatus')?.textContent).toBe('Cannot talk: you need a plan to talk with Ostrel.');
    expect(v.$('#conversationLink')?.textContent).toBe('Choose a plan');
    v.click('#conversationLink');
    v.click('#conversationRestart');
    expect(onOpenLink).toHaveBeenCalledWith('planSignup');
    expect(onRestart).toHaveBeenCalledOnce();
  });

  it('collapsed, hides a plain status but keeps one that offers an action', () => {
    const v = mount({ controlsCollapsed: true, conversationStatus: textRef('conversation.status.ready'), micNotice: true, quotaWarning: 3 });
    expect(v.visible('#conversationStatus')).toBe(false);
    expect(v.visible('#topRow')).toBe(false);
    expect(v.visible('#ssLive')).toBe(false);
    expect(v.visible('#menuBtn')).toBe(true);
    expect(v.visible('#micNotice')).toBe(true);
    expect(v.$('#quotaWarning')?.textContent).toContain('Only 3 credits left.');
    v.update({ conversationStatus: textRef('conversation.status.agentLost'), conversationRestart: true });
    expect(v.visible('#conversationStatus')).toBe(true);
    expect(v.visible('#conversationRestart')).toBe(true);
  });

  it('the quota warning button always opens the plans page', () => {
    const v = mount({ quotaWarning: 2, conversationLink: 'account', conversationStatus: textRef('conversation.status.accountWithdrawn') });
    const onOpenLink = vi.fn();
    v.store.handlers.onOpenLink = onOpenLink;
    v.click('#quotaWarning button');
    expect(onOpenLink).toHaveBeenCalledWith('pricing');
  });
});

describe('menu and microphone', () => {
  it('the menu button writes the store, then tells the handler the new value', () => {
    const v = mount();
    const seen: Array<[boolean, boolean]> = [];
    v.store.handlers.onControlsCollapsedChange = (flag) => seen.push([flag, v.store.getState().controlsCollapsed]);
    expect(v.$('#menuBtn')?.textContent).toBe('▾');
    expect(v.$('#menuBtn')?.getAttribute('aria-label')).toBe('Hide menu');
    v.click('#menuBtn');
    expect(seen).toEqual([[true, true]]);
    expect(v.$('#menuBtn')?.textContent).toBe('☰');
    expect(v.$('#menuBtn')?.getAttribute('aria-expanded')).toBe('false');
    expect(v.$('#menuBtn')?.getAttribute('title')).toBe('Show menu');
  });

  it('renders the microphone button and notice from the state', () => {
    const v = mount({ micButtonDisabled: true, micButtonText: textRef('conversation.mic.turnOff') });
    expect(v.$<HTMLButtonElement>('#micBtn')?.disabled).toBe(true);
    expect(v.$('#micBtn')?.textContent).toBe('Turn mic off');
    expect(v.$('#micNotice')).toBeNull();
    const accept = vi.fn();
    const decline = vi.fn();
    v.store.handlers.onMicNoticeAccept = accept;
    v.store.handlers.onMicNoticeDecline = decline;
    v.update({ micNotice: true });
    v.click('#micNoticeAccept');
    v.click('#micNoticeDecline');
    expect([accept.mock.calls.length, decline.mock.calls.length]).toEqual([1, 1]);
  });
});

describe('settings panel', () => {
  it('opens with a call to onSettingsOpen and keeps its open flag across collapsing', () => {
    const v = mount();
    const onSettingsOpen = vi.fn();
    v.store.handlers.onSettingsOpen = onSettingsOpen;
    expect(v.visible('#ssSettings')).toBe(false);
    v.click('#ssOpen');
    expect(v.visible('#ssSettings')).toBe(true);
    expect(v.$('#ssOpen')?.getAttribute('aria-expanded')).toBe('true');
    v.update({ controlsCollapsed: true });
    expect(v.visible('#ssSettings')).toBe(false);
    v.update({ controlsCollapsed: false });
    expect(v.visible('#ssSettings')).toBe(true);
    v.click('#ssClose');
    expect(v.visible('#ssSettings')).toBe(false);
    expect(onSettingsOpen).toHaveBeenCalledOnce();
  });

  it('without screen sharing: switch off and disabled, empty status hidden, no target or details', () => {
    const v = mount();
    const toggle = v.$<HTMLInputElement>('#ssToggle');
    expect([toggle?.checked, toggle?.disabled, toggle?.getAttribute('role')]).toEqual([false, true, 'switch']);
    expect(v.$('#ssStatus')).not.toBeNull();
    expect(v.visible('#ssStatus')).toBe(false);
    expect(v.$('#ssTarget')).toBeNull();
    expect(v.$('#ssDetail')).toBeNull();
  });

  it('with sharing on and no targets: the select is disabled on its placeholder, the ask accept too', () => {
    const v = mount({
      screenShare: { status: { kind: 'asking', waitingForRoom: false, lastResult: null }, settings: settings(), available: true },
    });
    const select = v.$<HTMLSelectElement>('#ssTarget');
    expect(select?.disabled).toBe(true);
    expect(select?.value).toBe('');
    expect(select?.options[0]?.textContent).toBe('Choose a window or screen');
    expect(v.$<HTMLButtonElement>('#ssAccept')?.disabled).toBe(true);
  });

  it('keeps the opener, ask panel, settings and menu in the order they are drawn, so Tab follows the screen', () => {
    const v = mount({
      screenTargets: targets,
      screenShare: { status: { kind: 'asking', waitingForRoom: false, lastResult: null }, settings: settings(), available: true },
    });
    const ids = [...(v.$('#controls')?.children ?? [])].map((child) => child.id);
    expect(ids.slice(-4)).toEqual(['ssLive', 'ssAsk', 'ssSettings', 'menuRow']);
  });

  it('preselects the configured target, else the placeholder; the ask panel the first target', () => {
    const accept = vi.fn();
    const v = mount({
      screenTargets: targets,
      screenShare: { status: { kind: 'asking', waitingForRoom: false, lastResult: null }, settings: settings({ targetLabel: 'Editor' }), available: true },
    });
    v.store.handlers.onScreenAccept = accept;
    expect(v.$<HTMLSelectElement>('#ssTarget')?.value).toBe('1');
    expect(v.$<HTMLSelectElement>('#ssAskTarget')?.value).toBe('0');
    v.click('#ssAccept');
    expect(accept).toHaveBeenCalledWith(targets[0]?.target);
    v.update({ screenShare: { status: { kind: 'disabled', lastResult: null }, settings: settings({ targetLabel: 'Gone' }), available: true } });
    expect(v.$<HTMLSelectElement>('#ssTarget')?.value).toBe('');
    expect(v.$('#ssAsk')).toBeNull();
  });

  it('a pick follows its label when the list is reloaded', () => {
    const pick = vi.fn();
    const v = mount({ screenTargets: targets, screenShare: { status: { kind: 'disabled', lastResult: null }, settings: settings(), available: true } });
    v.store.handlers.onScreenChangeTarget = pick;
    const select = v.$<HTMLSelectElement>('#ssTarget') as HTMLSelectElement;
    act(() => {
      select.value = '1';
      select.dispatchEvent(new Event('change'));
    });
    expect(pick).toHaveBeenCalledWith(targets[1]?.target);
    v.update({ screenTargets: [targets[1] as TargetListItem, targets[0] as TargetListItem] });
    expect(v.$<HTMLSelectElement>('#ssTarget')?.value).toBe('0');
  });

  it('shows the overlay switch only when overlay is known, and reports the new state', () => {
    const v = mount();
    expect(v.$('#settingsOverlay')).toBeNull();
    const onOverlayChange = vi.fn();
    v.store.handlers.onOverlayChange = onOverlayChange;
    v.update({ overlay: false });
    act(() => v.$<HTMLInputElement>('#settingsOverlay')?.click());
    expect(onOverlayChange).toHaveBeenCalledWith(true);
    // The switch keeps the stored state until the store changes it.
    expect(v.$<HTMLInputElement>('#settingsOverlay')?.checked).toBe(false);
  });

  it('offers the log folder only without diagnostics, and the notices when available', () => {
    const v = mount({ logFolderAvailable: true });
    expect(v.$('#openLogFolder')).not.toBeNull();
    expect(v.$('#openThirdPartyNotices')).toBeNull();
    v.update({ diagnosticsAvailable: true, thirdPartyNoticesAvailable: true });
    expect(v.$('#openLogFolder')).toBeNull();
    expect(v.$('#settingsExportDiagnostics')).not.toBeNull();
    expect(v.$('#openThirdPartyNotices')).not.toBeNull();
  });

  it('opens each outside link by its key', () => {
    const v = mount();
    const onOpenLink = vi.fn();
    v.store.handlers.onOpenLink = onOpenLink;
    for (const id of ['openPlans', 'openAccount', 'openSafety', 'openPrivacy', 'openTerms', 'openHealthData', 'openReport']) {
      v.click(`#${id}`);
    }
    expect(onOpenLink.mock.calls.map(([key]) => key)).toEqual(['pricing', 'account', 'safety', 'privacy', 'terms', 'healthData', 'report']);
    expect(v.$('#openPlans')?.className).toBe('settings-link settings-link-external');
  });
});
