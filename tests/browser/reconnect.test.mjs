// The page's client reconnects after the service restarts, over either transport, and its calls
// and events work again afterwards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demoUrl, launchBrowser, startService, startStatic } from './harness.mjs';

let browser, web;
before(async () => {
  browser = await launchBrowser();
  web = await startStatic();
});
after(async () => {
  await browser?.close();
  await web?.close();
});

for (const transport of ['websocket', 'jsonp']) {
  test(`${transport} client reconnects after the service restarts`, async (t) => {
    const service = await startService();
    t.after(() => service.dispose());
    const page = await browser.newPage();
    t.after(() => page.close());
    await page.goto(demoUrl(service, { transport, base: web.url, extra: { poll: '3000' } }));
    await page.waitForSelector('#state[data-state="open"]');

    await service.stop();
    await page.waitForSelector('#state[data-state="reconnecting"]', { timeout: 15000 });
    await service.start();
    await page.waitForSelector('#state[data-state="open"]', { timeout: 30000 });

    await page.click('#open');
    await page.waitForSelector('#device-result.ok');
    await service.control('ring 2 555');
    await page.waitForSelector('#ch2[data-e-type="1"]', { timeout: 5000 });
    assert.match(await page.textContent('#log'), /connection reconnecting/);
    assert.deepEqual(browser.problems, []);
  });
}
