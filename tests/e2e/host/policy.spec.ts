// The page served by the real application runs under the production content security policy, and
// only its own origin gets the microphone.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

import { expect, HostApp, test } from '../fixtures/host';

test('inline scripts are blocked while inline styles apply, and other origins cannot be reached', async ({ host }) => {
  const { page } = host;
  let requests = 0;
  const server: Server = createServer((_request, response) => {
    requests++;
    response.writeHead(200, { 'Access-Control-Allow-Origin': '*' }).end('reached');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const outside = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
  try {
    const policy = await page.evaluate(
      () => document.head.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content') ?? null,
    );
    expect(policy).toContain("script-src 'self' 'wasm-unsafe-eval';");
    // Ahead of every script and style sheet of the document, so that it governs all of them.
    expect(
      await page.evaluate(() => {
        const children = [...document.head.children];
        const policyAt = children.findIndex((el) => el.getAttribute('http-equiv') === 'Content-Security-Policy');
        const firstLoad = children.findIndex((el) => el.tagName === 'SCRIPT' || el.tagName === 'LINK' || el.tagName === 'STYLE');
        return policyAt >= 0 && policyAt < firstLoad;
      }),
    ).toBe(true);

    const outcome = await page.evaluate(async (outside) => {
      const violations: string[] = [];
      document.addEventListener('securitypolicyviolation', (event) => violations.push(event.effectiveDirective));
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.body.append(script);

      const styled = document.createElement('div');
      styled.setAttribute('style', 'width: 123px; height: 7px');
      const sheet = document.createElement('style');
      sheet.textContent = '#styledBySheet { width: 77px; }';
      const bySheet = document.createElement('div');
      bySheet.id = 'styledBySheet';
      document.head.append(sheet);
      document.body.append(styled, bySheet);

      let fetchFailed = false;
      try {
        await fetch(outside);
      } catch {
        fetchFailed = true;
      }
      const socketOpened = await new Promise<boolean>((resolve) => {
        const socket = new WebSocket(outside.replace('http:', 'ws:'));
        socket.onopen = () => resolve(true);
        socket.onerror = () => resolve(false);
      }).catch(() => false);
      await new Promise((resolve) => setTimeout(resolve, 200));
      return {
        inlineRan: (window as unknown as { __inlineRan?: boolean }).__inlineRan === true,
        attributeWidth: getComputedStyle(styled).width,
        sheetWidth: getComputedStyle(bySheet).width,
        fetchFailed,
        socketOpened,
        violations,
      };
    }, outside);

    expect(outcome.inlineRan).toBe(false);
    expect(outcome.attributeWidth).toBe('123px');
    expect(outcome.sheetWidth).toBe('77px');
    expect(outcome.fetchFailed).toBe(true);
    expect(outcome.socketOpened).toBe(false);
    expect(outcome.violations).toEqual(expect.arrayContaining(['script-src-elem', 'connect-src']));
    expect(requests).toBe(0);
  } finally {
    server.close();
  }
});

test('the page gets the microphone and nothing else', async () => {
  const host = await HostApp.launch({
    env: { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' },
  });
  try {
    const ask = (constraints: MediaStreamConstraints) =>
      host.page.evaluate(
        (constraints) =>
          navigator.mediaDevices.getUserMedia(constraints).then(
            (stream) => {
              stream.getTracks().forEach((track) => track.stop());
              return 'granted';
            },
            (error: DOMException) => error.name,
          ),
        constraints,
      );
    expect(await ask({ audio: true })).toBe('granted');
    expect(await ask({ video: true })).toBe('NotAllowedError');
    expect(await ask({ audio: true, video: true })).toBe('NotAllowedError');
  } finally {
    await host.close();
    host.home.remove();
  }
});
