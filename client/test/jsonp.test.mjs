import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from '../vbx460.js';
import { EventQueue, FakeJsonp, FakeWsServer, waitFor } from './fakes.mjs';

const jsonpOptions = (fake, extra = {}) => ({
  transport: 'jsonp',
  document: fake.document,
  global: fake.global,
  ajaxPort: 4321,
  pollTimeout: 1500,
  reconnect: { initialDelay: 5, maxDelay: 20, factor: 2 },
  ...extra,
});

// Replies are made inside the fake page's context; compare them as plain data.
const plain = (o) => JSON.parse(JSON.stringify(o));

// A service whose commands echo their act and para, with events fetched from `queue`.
function service(fake, queue = new EventQueue()) {
  fake.handle = async (p) => {
    if (p.get('act') === 'get') return queue.fetch(p);
    return FakeJsonp.reply(p, { result: 0, act: p.get('act'), para: JSON.parse(p.get('para')) });
  };
  return queue;
}

describe('jsonp calls', () => {
  test('each call gets its own callback, which is removed with its script afterwards', async (t) => {
    const fake = new FakeJsonp();
    service(fake);
    const box = await connect(jsonpOptions(fake));
    t.after(() => box.close());
    const replies = await Promise.all([
      box.call('ZHT_PlayFile', { a: 1, e: 'C:\\a b&c.wav' }),
      box.call('ZHT_DevInfo', { a: 2, b: 3 }),
    ]);
    assert.deepEqual(plain(replies[0]), { result: 0, act: 'ZHT_PlayFile', para: { a: 1, e: 'C:\\a b&c.wav' } });
    assert.deepEqual(plain(replies[1].para), { a: 2, b: 3 });
    const calls = fake.requests.filter((p) => p.get('act') !== 'get');
    const names = calls.map((p) => p.get('callback'));
    assert.equal(new Set(names).size, names.length);
    for (const p of calls) assert.equal(p.has('tokenid'), false);
    // Only the long-poll that is waiting now still holds a callback and a script.
    const lastGet = fake.requests.filter((p) => p.get('act') === 'get').pop();
    assert.deepEqual(fake.callbacks(), [lastGet.get('callback')]);
    box.close();
    assert.equal(fake.attached.size, 0);
    assert.deepEqual(fake.errors, []);
  });

  test('failures: script error, time-out with a late answer, script that never calls back', async (t) => {
    const fake = new FakeJsonp();
    service(fake);
    const box = await connect(jsonpOptions(fake));
    t.after(() => box.close());
    let late;
    fake.handle = async (p) => {
      switch (p.get('act')) {
        case 'broken': throw new Error('refused');
        case 'slow': await new Promise((r) => (late = r)); return FakeJsonp.reply(p, { result: 1 });
        case 'silent': return `${p.get('callback')}\n`;
        default: return new Promise(() => {}); // the long-poll never answers here
      }
    };
    await t.test('script error', () => assert.rejects(box.call('broken'), (e) => e.code === 'SCRIPT_ERROR' && e.act === 'broken'));
    await t.test('time-out', async (t) => {
      await assert.rejects(box.call('slow', {}, { timeout: 30 }), (e) => e.code === 'TIMEOUT');
      late(); // the answer arrives after the caller gave up: it must not throw in the page
      await new Promise((r) => setTimeout(r, 20));
      assert.deepEqual(fake.errors, []);
      const name = fake.requests.find((p) => p.get('act') === 'slow').get('callback');
      assert.equal(name in fake.global, false);
    });
    await t.test('no callback call', () => assert.rejects(box.call('silent'), (e) => e.code === 'BAD_REPLY'));
    box.close();
  });

  test('connect falls back to jsonp when the WebSocket endpoint refuses', async (t) => {
    const server = new FakeWsServer();
    server.refuse = true;
    const fake = new FakeJsonp();
    service(fake);
    const box = await connect(jsonpOptions(fake, { transport: 'auto', WebSocket: server.WebSocket }));
    t.after(() => box.close());
    assert.equal(box.transport, 'jsonp');
    assert.equal(fake.requests[0].get('act'), 'check_ver');
    box.close();
  });
});

describe('jsonp long-poll', () => {
  test('events reach listeners in order; empty polls continue the loop', async (t) => {
    const fake = new FakeJsonp();
    const queue = service(fake);
    const box = await connect(jsonpOptions(fake, { pollTimeout: 1010 })); // service waits 10 ms
    t.after(() => box.close());
    const events = [];
    box.on('event', (e) => events.push(e));
    await new Promise((r) => setTimeout(r, 60)); // a few empty polls
    queue.post({ ch: 0, e_type: 1, e_handle: 0, l_result: 0, e_data: 'ring' });
    queue.post({ ch: 2, e_type: 3, e_handle: 0, l_result: 0, e_data: '中文' });
    await waitFor(box, 'event', (e) => e.e_type === 3);
    assert.deepEqual(plain(events.map((e) => [e.ch, e.e_data])), [[0, 'ring'], [2, '中文']]);
    const gets = fake.requests.filter((p) => p.get('act') === 'get');
    assert.ok(gets.length >= 3);
    assert.equal(gets[0].get('timeout'), '1010');
    box.close();
    assert.deepEqual(fake.errors, []);
  });

  test('a failing long-poll reports reconnecting, backs off, and recovers', async (t) => {
    const fake = new FakeJsonp();
    const queue = service(fake);
    const box = await connect(jsonpOptions(fake));
    t.after(() => box.close());
    const down = fake.handle;
    let failures = 0;
    fake.handle = async (p) => {
      if (++failures <= 3) throw new Error('service down');
      return down(p);
    };
    await waitFor(box, 'state', (s) => s === 'reconnecting');
    await waitFor(box, 'state', (s) => s === 'open');
    queue.post({ ch: 1, e_type: 9, e_handle: 0, l_result: 0, e_data: '' });
    const ev = await waitFor(box, 'event');
    assert.equal(ev.e_type, 9);
    box.close();
  });
});

test('the long-poll starts only after the page has loaded, so it never holds back its load event', async (t) => {
  const fake = new FakeJsonp();
  service(fake);
  let onLoad;
  fake.document.readyState = 'loading';
  fake.global.addEventListener = (type, fn) => type === 'load' && (onLoad = fn);
  const box = await connect(jsonpOptions(fake));
  t.after(() => box.close());
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(fake.requests.map((p) => p.get('act')), ['check_ver']);
  fake.document.readyState = 'complete';
  onLoad();
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(fake.requests.at(-1).get('act'), 'get');
});
