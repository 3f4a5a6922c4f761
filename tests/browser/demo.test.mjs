// The demo page against the real service and the simulator device, once per transport: connect,
// open the device, see an injected ring, record, upload to a local receiver, see the upload event.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { SOURCE_DIR, demoUrl, launchBrowser, startService, startStatic, startUploadReceiver } from './harness.mjs';

let browser, web, receiver;
before(async () => {
  browser = await launchBrowser();
  web = await startStatic();
  receiver = await startUploadReceiver();
});
after(async () => {
  await browser?.close();
  await web?.close();
  await receiver?.close();
});

const cases = [
  { transport: 'websocket', served: 'from disk (file://)', screenshot: true },
  { transport: 'jsonp', served: 'from a local web server' },
];

for (const c of cases) {
  test(`demo over ${c.transport}, ${c.served}`, async (t) => {
    const service = await startService();
    t.after(() => service.dispose());
    const page = await browser.newPage();
    t.after(() => page.close());
    const base = c.served.startsWith('from disk') ? undefined : web.url;
    await page.goto(demoUrl(service, { transport: c.transport, base, extra: { poll: '20000' } }));
    await page.waitForSelector('#state[data-state="open"]');
    assert.equal(await page.textContent('#transport'), `over ${c.transport}`);

    await page.click('#open');
    await page.waitForSelector('#device-result.ok');

    // A ring injected on channel 1 shows on the page within a second.
    await service.control('ring 1 13800138000');
    const shownAt = Date.now();
    await page.waitForSelector('#ch1[data-e-type="1"]', { timeout: 1000 });
    assert.ok(Date.now() - shownAt <= 1000);
    assert.match(await page.textContent('#ch1'), /13800138000/);

    // Record a file, stop, and upload it.
    const wav = join(service.dir, `call-${c.transport}.wav`);
    await page.fill('#record-form [name=a]', '1');
    await page.fill('#record-form [name=e]', wav);
    await page.click('#record-form button[type=submit]');
    await page.waitForSelector('#record-form output.ok');
    await page.click('#record-stop');
    await page.waitForFunction(() => /record stop/.test(document.querySelector('#record-form output').textContent));
    assert.ok(existsSync(wav) && statSync(wav).size >= 44, 'the simulator wrote the recording');

    assert.equal(await page.inputValue('#upload-form [name=path]'), wav);
    await page.fill('#upload-form [name=url]', `${receiver.url}/upload?call=${c.transport}`);
    const before = receiver.uploads.length;
    await page.click('#upload-form button[type=submit]');
    await page.waitForSelector('#upload-result.ok', { timeout: 20000 });
    assert.match(await page.textContent('#upload-result'), /confirmed: upload ok/);
    await page.waitForSelector('#log li.upload');
    assert.match(await page.textContent('#log li.upload'), /e_type 50 .*upload ok/);

    const upload = receiver.uploads[before];
    assert.equal(upload.url, `/upload?call=${c.transport}`);
    assert.match(upload.contentType, /^multipart\/form-data; boundary=/);
    assert.ok(upload.body.includes('name="call"'), 'query field sent as a form field');
    assert.ok(upload.body.includes('RIFF'), 'the WAV file is in the form');

    if (c.screenshot) {
      // The README's picture is refreshed on request; every run leaves one in the build tree.
      const shots = [join(process.env.VBX_BUILD_DIR || service.dir, 'demo.png')];
      if (process.env.VBX_UPDATE_SCREENSHOT === '1' || !existsSync(join(SOURCE_DIR, 'docs/demo.png'))) {
        mkdirSync(join(SOURCE_DIR, 'docs'), { recursive: true });
        shots.push(join(SOURCE_DIR, 'docs/demo.png'));
      }
      for (const path of shots) await page.screenshot({ path, fullPage: true });
    }
    assert.deepEqual(browser.problems, []);
  });
}
