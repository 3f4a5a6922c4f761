// A page served from another origin (a second local web server, reached as "localhost") drives
// the service over both transports; the private-network preflight that browsers send from less
// private origins is answered so that the request may go ahead.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demoUrl, launchBrowser, startService, startStatic } from './harness.mjs';

let service, web;
before(async () => {
  service = await startService();
  web = await startStatic();
});
after(async () => {
  await service?.dispose();
  await web?.close();
});

test('the private-network preflight is answered for the asking origin', async () => {
  const origin = `http://localhost:${web.port}`;
  const res = await fetch(`http://127.0.0.1:${service.ajaxPort}/?callback=cb&act=check_ver&para={}`, {
    method: 'OPTIONS',
    headers: {
      Origin: origin,
      'Access-Control-Request-Method': 'GET',
      'Access-Control-Request-Private-Network': 'true',
    },
  });
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('access-control-allow-origin'), origin);
  assert.equal(res.headers.get('access-control-allow-private-network'), 'true');
});

for (const transport of ['websocket', 'jsonp']) {
  test(`a page on another origin works over ${transport}`, async (t) => {
    // The page's server counts as a public address, so the browser treats requests to the service
    // as crossing into the private network.
    // The user allows the page to reach local devices when the browser asks (Local Network Access).
    const browser = await launchBrowser([`--ip-address-space-overrides=127.0.0.1:${web.port}=public`]);
    t.after(() => browser.close());
    await browser.context.grantPermissions(['local-network-access']);
    const page = await browser.newPage();
    const preflightsBefore = (service.output.match(/\(OPTIONS\)/g) || []).length;
    const base = `http://localhost:${web.port}`;
    await page.goto(demoUrl(service, { transport, base }));
    await page.waitForSelector('#state[data-state="open"]', { timeout: 15000 });
    await page.fill('#raw-form [name=act]', 'check_ver');
    await page.click('#raw-form button[type=submit]');
    await page.waitForFunction(() => document.querySelector('#raw-reply').textContent !== '');
    assert.equal(await page.textContent('#raw-reply'), '{"result":0}');
    assert.deepEqual(browser.problems, []);
    const preflights = (service.output.match(/\(OPTIONS\)/g) || []).length - preflightsBefore;
    t.diagnostic(`private-network preflights the browser sent: ${preflights}`);
  });
}
