import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from '../vbx460.js';
import { FakeWsServer, waitFor } from './fakes.mjs';

const wsOptions = (server, extra = {}) => ({
  transport: 'websocket',
  WebSocket: server.WebSocket,
  reconnect: { initialDelay: 5, maxDelay: 50, factor: 2 },
  ...extra,
});

describe('websocket call matching', () => {
  test('replies are matched by tokenid, not by arrival order', async (t) => {
    const server = new FakeWsServer();
    const held = [];
    server.handle = (req) => {
      held.push(req);
      if (held.length === 3) {
        // Answer in reverse order, with each reply naming its own act.
        for (const r of held.reverse()) server.send(server.newest, { result: r.para.a, tokenid: r.tokenid });
      }
    };
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    const replies = await Promise.all([1, 2, 3].map((a) => box.call('ZHT_DevInfo', { a })));
    assert.deepEqual(replies, [{ result: 1 }, { result: 2 }, { result: 3 }]);
    const tokens = server.received.map((r) => r.tokenid);
    assert.equal(new Set(tokens).size, 3);
    for (const t of tokens) assert.ok(Number.isInteger(t) && t > 0 && t <= 2147483647);
    assert.deepEqual(server.received[0], { act: 'ZHT_DevInfo', para: { a: 1 }, tokenid: tokens[0] });
    box.close();
  });

  test('pushed events go to listeners and never settle a call', async (t) => {
    const server = new FakeWsServer();
    server.handle = (req) => {
      server.push({ ch: 1, e_type: 7, e_handle: 0, l_result: req.tokenid, e_data: '' });
      return { result: 5, tokenid: req.tokenid };
    };
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    const events = [];
    box.on('event', (e) => events.push(e));
    assert.deepEqual(await box.call('ZHT_GetParam', { a: 1, b: 2 }), { result: 5 });
    assert.equal(events.length, 1);
    assert.equal(events[0].e_type, 7);
    box.close();
  });

  test('a reply without tokenid goes to the oldest waiting call; -1239 is reported as an error', async (t) => {
    const server = new FakeWsServer();
    server.handle = (req) => {
      if (req.act === 'first') return '{"result":-1234}';
      if (req.act === 'second') {
        server.send(server.newest, '{"result":-1239}');
        return { result: 9, tokenid: req.tokenid };
      }
    };
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    const errors = [];
    box.on('error', (e) => errors.push(e));
    const [a, b] = await Promise.all([box.call('first'), box.call('second')]);
    assert.deepEqual(a, { result: -1234 });
    assert.deepEqual(b, { result: 9 });
    assert.equal(errors.length, 1);
    assert.equal(errors[0].code, 'BAD_REPLY');
    box.close();
  });

  test('tokens wrap within int32 and skip those still in flight', async (t) => {
    const server = new FakeWsServer();
    server.handle = (req) => (req.act === 'hold' ? undefined : { result: 0, tokenid: req.tokenid });
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    const held = box.call('hold', {}, { timeout: 60000 }).catch(() => {}); // holds token 1
    box._transport.nextToken = 2147483647;
    await box.call('a');
    await box.call('b');
    assert.deepEqual(server.received.map((r) => r.tokenid), [1, 2147483647, 2]);
    box.close();
    await held;
  });
});

describe('websocket time-outs and connection loss', () => {
  test('a call times out, and its late reply does not settle the next call', async (t) => {
    const server = new FakeWsServer();
    let slow;
    server.handle = (req) => {
      if (req.act === 'slow') slow = req;
      else {
        server.send(server.newest, { result: 111, tokenid: slow.tokenid }); // late reply
        return { result: 222, tokenid: req.tokenid };
      }
    };
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    await assert.rejects(box.call('slow', {}, { timeout: 30 }), (e) => e.code === 'TIMEOUT' && e.act === 'slow');
    assert.deepEqual(await box.call('fast'), { result: 222 });
    box.close();
  });

  test('a dropped connection rejects every waiting call, then reconnects with growing delays', async (t) => {
    const server = new FakeWsServer();
    server.handle = () => undefined;
    const box = await connect(wsOptions(server, { reconnect: { initialDelay: 20, maxDelay: 1000, factor: 2 } }));
    t.after(() => box.close());
    const states = [];
    box.on('state', (s) => states.push([s, Date.now()]));
    const waiting = [box.call('a'), box.call('b')];
    server.refuse = true;
    server.dropAll();
    for (const p of waiting) await assert.rejects(p, (e) => e.code === 'DISCONNECTED');
    await assert.rejects(box.call('c'), (e) => e.code === 'NOT_CONNECTED');

    // Let three attempts fail, then accept.
    const attempts = [];
    const origAccept = server._accept.bind(server);
    server._accept = (s) => {
      attempts.push(Date.now());
      if (attempts.length === 3) server.refuse = false;
      origAccept(s);
    };
    await waitFor(box, 'state', (s) => s === 'open');
    assert.equal(attempts.length, 3);
    // Each wait is at least the back-off step (20, 40 ms), so attempts spread out.
    assert.ok(attempts[2] - attempts[1] >= 38, `second gap ${attempts[2] - attempts[1]} ms`);
    assert.ok(states.some(([s]) => s === 'reconnecting'));
    server.handle = (req) => ({ result: 3, tokenid: req.tokenid });
    assert.deepEqual(await box.call('after'), { result: 3 });
    box.close();
  });

  test('close() rejects waiting calls with CLOSED and stops reconnecting', async (t) => {
    const server = new FakeWsServer();
    server.handle = () => undefined;
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    const waiting = box.call('a');
    box.close();
    await assert.rejects(waiting, (e) => e.code === 'CLOSED');
    assert.equal(box.state, 'closed');
    await new Promise((r) => setTimeout(r, 50));
    assert.equal(server.connections, 1);
  });

  test('without reconnection the client ends closed after a drop', async (t) => {
    const server = new FakeWsServer();
    const box = await connect(wsOptions(server, { reconnect: false }));
    t.after(() => box.close());
    server.dropAll();
    await waitFor(box, 'state', (s) => s === 'closed');
    assert.equal(server.connections, 1);
  });

  test('reclaim() makes this page the newest connection again', async (t) => {
    const server = new FakeWsServer();
    const box = await connect(wsOptions(server));
    t.after(() => box.close());
    const other = await connect(wsOptions(server));
    t.after(() => other.close());
    const events = [];
    box.on('event', (e) => events.push(e));
    server.push({ ch: 0, e_type: 1, e_handle: 0, l_result: 0, e_data: 'to the other page' });
    await box.reclaim();
    server.push({ ch: 0, e_type: 2, e_handle: 0, l_result: 0, e_data: 'to us' });
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(events.map((e) => e.e_type), [2]);
    assert.equal(box.state, 'open');
    assert.equal(server.connections, 3);
    box.close();
    other.close();
  });

  test('connect rejects when the endpoint refuses and there is no fallback', async (t) => {
    const server = new FakeWsServer();
    server.refuse = true;
    await assert.rejects(connect(wsOptions(server)), (e) => e.code === 'CONNECT_FAILED');
  });
});
