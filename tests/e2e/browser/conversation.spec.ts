// A conversation from sign-in to its end, and every way a start can fail, on the real page over a
// fake room with a fake microphone and the sessions stand-in.
import type { StandinAnswer } from '../../standins/sessions/sessions-standin';
import { control, expect, signIn, test } from '../fixtures/conversation';

const status = '#conversationStatus';

test.describe('a conversation', () => {
  test('gets ready, asks before the microphone, idles, and restarts on a click', async ({ openPage, standin }) => {
    const page = await openPage();
    await signIn(page);
    await expect(page.locator(status)).toHaveText('Getting ready…');
    await expect.poll(() => standin.requests.length).toBe(1);
    const [request] = standin.requests;
    expect(request?.headers['authorization']).toBe('Bearer access-1');
    expect(request?.body).toBe('{"clientType":"desktop","locale":"en-US"}');
    await expect(page.locator('#micBtn')).toBeDisabled();

    await control(page, 'joinAgent');
    await expect(page.locator(status)).toHaveText('Ready to talk');
    await page.locator('#micBtn').click();
    await expect(page.locator('#micNotice')).toBeVisible();
    await expect(page.locator('#micNotice h2')).toHaveText('Allow OSTREL to use your microphone?');
    await page.locator('#micNoticeAccept').click();
    await expect(page.locator('#micNotice')).toHaveCount(0);
    await expect(page.locator('#micBtn')).toHaveText('Turn mic off');
    expect(await control<boolean>(page, 'microphoneOn')).toBe(true);

    // The agent talks: the mouth's level follows its voice.
    await control(page, 'agentSpeaks');
    await expect.poll(() => control<number>(page, 'voiceLevel')).toBeGreaterThan(0.5);

    await control(page, 'send', { type: 'session_end', reason: 'IDLE' }, 'agent');
    await expect(page.locator(status)).toHaveText('Conversation paused. Click anywhere to talk again.');
    await expect(page.locator('#conversationRestart')).toHaveCount(0);
    await expect(page.locator('#micBtn')).toBeDisabled();

    // A click on the avatar's stage, away from every control.
    await page.locator('#stage').dispatchEvent('click');
    await expect(page.locator(status)).toHaveText('Getting ready…');
    await expect.poll(() => standin.requests.length).toBe(2);
    await control(page, 'joinAgent');
    await expect(page.locator(status)).toHaveText('Ready to talk');
    // The microphone comes back on by itself, and the notice is not asked again.
    // The button still reads as before the pause, so wait on the room itself.
    await expect.poll(() => control<boolean>(page, 'microphoneOn')).toBe(true);
    await expect(page.locator('#micBtn')).toHaveText('Turn mic off');
  });

  test('ignores end messages that do not come from the agent', async ({ openPage }) => {
    const page = await openPage();
    await signIn(page);
    await control(page, 'joinAgent');
    await control(page, 'joinGuest', 'guest');
    await control(page, 'send', { type: 'session_error', code: 'USER_NOT_FOUND' }, 'guest');
    await control(page, 'send', { type: 'session_error', code: 'USER_NOT_FOUND' }, 'agent');
    await expect(page.locator('#loginError')).toHaveText('This account could not be found.');
    await expect(page.locator('#loginForm')).toBeVisible();
  });

  test('an agent that never comes shows its text with a restart button', async ({ openPage }) => {
    const page = await openPage();
    await page.clock.install();
    await signIn(page);
    await expect(page.locator(status)).toHaveText('Getting ready…');
    await page.clock.runFor(10_000);
    await expect(page.locator(status)).toHaveText('Cannot talk: Ostrel did not join.');
    await expect(page.locator('#conversationRestart')).toHaveText('Talk again');
  });
});

interface FailureCase {
  failure: string;
  answers: StandinAnswer[];
  /** Answer to every request until the restart. */
  always?: StandinAnswer;
  api?: null;
  en: string;
  ja: string;
  link?: [string, string];
  restart: boolean;
  /** Shown on the sign-in form instead of the conversation screen. */
  form?: boolean;
}

const refused = (failure: Extract<StandinAnswer, { kind: 'failure' }>['failure'], retryAfter?: string): StandinAnswer =>
  retryAfter === undefined ? { kind: 'failure', failure } : { kind: 'failure', failure, retryAfter };

const CASES: FailureCase[] = [
  { failure: 'notConfigured', answers: [], api: null, en: 'Cannot talk: no server is configured.', ja: '会話できません: サーバーの接続先が設定されていません', restart: false },
  { failure: 'unreachable', answers: [], always: { kind: 'drop' }, en: 'Cannot talk: could not connect. Check your network connection and try again.', ja: '会話できません: 接続できませんでした。ネットワークを確かめて、もう一度お試しください', restart: true },
  { failure: 'unauthorized', answers: [refused('unauthorized'), refused('unauthorized')], en: 'Please sign in again.', ja: 'ログインし直してください', restart: false, form: true },
  { failure: 'userNotFound', answers: [refused('userNotFound')], en: 'This account could not be found.', ja: 'アカウントが見つかりません', restart: false, form: true },
  { failure: 'planRequired', answers: [refused('planRequired')], en: 'Cannot talk: you need a plan to talk with Ostrel.', ja: '会話できません: 会話するにはプランの契約が必要です', link: ['Choose a plan', 'プランを選ぶ'], restart: true },
  { failure: 'planInactive', answers: [refused('planInactive')], en: 'Cannot talk: your plan is not active.', ja: '会話できません: プランが有効ではありません', link: ['Choose a plan', 'プランを選ぶ'], restart: true },
  { failure: 'quotaExceeded', answers: [refused('quotaExceeded')], en: 'Cannot talk: you are out of credits.', ja: '会話できません: クレジットが足りません', link: ['Choose a plan', 'プランを選ぶ'], restart: true },
  { failure: 'forbidden', answers: [refused('forbidden')], en: 'Cannot talk: this account cannot use this environment.', ja: '会話できません: このアカウントはこの環境を使えません', restart: true },
  { failure: 'accountWithdrawn', answers: [refused('accountWithdrawn')], en: 'Cannot talk: this account has been withdrawn. Reactivate it on your account page first.', ja: '会話できません: このアカウントは退会しています。アカウントのページで再開してください', link: ['Open account settings', 'アカウント設定を開く'], restart: true },
  { failure: 'sessionEnded', answers: [refused('sessionEnded')], en: 'Cannot talk: this conversation has ended. Press “Talk again” to start a new one.', ja: '会話できません: この会話は終わりました。「会話を始める」で新しい会話を始められます', restart: true },
  { failure: 'clientTooOld', answers: [refused('clientTooOld')], en: 'Cannot talk: this version of Ostrel is too old. Update to keep talking.', ja: '会話できません: この版は古くなりました。更新すると会話できます', link: ['Download the latest version', '最新版をダウンロード'], restart: false },
  { failure: 'rateLimited', answers: [refused('rateLimited', '120')], en: 'Cannot talk: Ostrel is not available right now. Please try again later.', ja: '会話できません: 会話相手を用意できませんでした。しばらくしてからやり直してください', restart: true },
  { failure: 'unavailable', answers: Array(4).fill(refused('unavailable')), en: 'Cannot talk: Ostrel is not available right now. Please try again later.', ja: '会話できません: 会話相手を用意できませんでした。しばらくしてからやり直してください', restart: true },
  { failure: 'internal', answers: [refused('internal')], en: 'Cannot talk: something went wrong. Please try again later.', ja: '会話できません: 問題が起きました。しばらくしてからやり直してください', restart: true },
  { failure: 'clientBug', answers: [refused('clientBug')], en: 'Cannot talk: something went wrong. Please try again later.', ja: '会話できません: 問題が起きました。しばらくしてからやり直してください', restart: true },
];

test.describe('a conversation that cannot start', () => {
  for (const c of CASES) {
    test(`${c.failure} shows its text, link and restart button in both languages`, async ({ openPage, standin }) => {
      standin.script(...c.answers);
      if (c.always !== undefined) standin.setDefault(c.always);
      const page = await openPage(c.api === null ? { api: null } : {});
      await signIn(page);
      const shown = page.locator(c.form ? '#loginError' : status);
      const link = page.locator('#conversationLink');
      const restart = page.locator('#conversationRestart');

      for (const language of ['en', 'ja'] as const) {
        if (language === 'ja') {
          // The texts already on screen follow a language switch.
          if (c.form) {
            await page.locator('#loginLanguage').selectOption('ja');
          } else {
            await page.locator('#ssOpen').click();
            await page.locator('#settingsLanguage').selectOption('ja');
          }
        }
        // Network failures and busy replies are retried after 1, 2 and 4 seconds first.
        await expect(shown).toHaveText(c[language], { timeout: 20_000 });
        if (c.form) {
          await expect(page.locator('#loginForm')).toBeVisible();
          await expect(page.locator('#controls')).toBeHidden();
          continue;
        }
        if (c.link === undefined) await expect(link).toHaveCount(0);
        else await expect(link).toHaveText(c.link[language === 'en' ? 0 : 1]);
        if (c.restart) await expect(restart).toHaveText(language === 'en' ? 'Talk again' : '会話を始める');
        else await expect(restart).toHaveCount(0);
      }

      // Four attempts in all (the browser may resend a request whose connection broke by itself).
      if (c.failure === 'unavailable') expect(standin.requests).toHaveLength(4);
      if (c.failure === 'unreachable') expect(standin.requests.length).toBeGreaterThanOrEqual(4);
      standin.setDefault({ kind: 'grant' });
      if (c.restart) {
        // Talk again: the next start reaches the backend and, this time, the room.
        const before = standin.requests.length;
        await restart.click();
        await expect.poll(() => standin.requests.length).toBe(before + 1);
        await control(page, 'joinAgent');
        await expect(page.locator(status)).toHaveText('会話できます');
      }
    });
  }
});
