// Sound plays in the real application before the user has touched anything: after a session
// restored at start-up the agent's voice, and the mouth that follows it, must not wait for a click.
//
// Playwright's own `evaluate` runs with a user gesture that then sticks to the page, so every
// script here goes through the DevTools protocol with `userGesture: false`, and nothing clicks.
import type { CDPSession } from '@playwright/test';

import { expect, test } from '../fixtures/host';

/** Evaluates `expression` in the page as a script that no user input started. */
async function evaluateWithoutGesture<T>(session: CDPSession, expression: string): Promise<T> {
  const reply = await session.send('Runtime.evaluate', {
    expression,
    userGesture: false,
    awaitPromise: true,
    returnByValue: true,
  });
  if (reply.exceptionDetails !== undefined) throw new Error(reply.exceptionDetails.exception?.description ?? reply.exceptionDetails.text);
  return reply.result.value as T;
}

test('an audio element and an audio context play without a user gesture', async ({ host }) => {
  const session = await host.page.context().newCDPSession(host.page);

  const played = await evaluateWithoutGesture<string>(
    session,
    `(async () => {
      const audio = new Audio('Resources/Velmora/test.wav');
      audio.loop = true;
      window.__testAudio = audio;
      try {
        await audio.play();
        return 'playing';
      } catch (error) {
        return error.name;
      }
    })()`,
  );
  expect(played).toBe('playing');
  await expect
    .poll(() => evaluateWithoutGesture<{ paused: boolean; time: number }>(session, '({ paused: window.__testAudio.paused, time: window.__testAudio.currentTime })'))
    .toMatchObject({ paused: false, time: expect.any(Number) });
  const start = await evaluateWithoutGesture<number>(session, 'window.__testAudio.currentTime');
  await expect.poll(() => evaluateWithoutGesture<number>(session, 'window.__testAudio.currentTime')).not.toBe(start);
  expect(await evaluateWithoutGesture<boolean>(session, 'window.__testAudio.paused')).toBe(false);

  // The voice level reads the agent's track through an audio context: it must run, not wait suspended.
  await evaluateWithoutGesture(session, 'window.__testContext = new AudioContext(); true');
  await expect.poll(() => evaluateWithoutGesture<string>(session, 'window.__testContext.state')).toBe('running');
});
