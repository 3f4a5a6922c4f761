import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from '../vbx460.js';
import { EventQueue, FakeJsonp, FakeWsServer } from './fakes.mjs';

const event = (type, handle, result, data) =>
  ({ ch: 0, e_type: type, e_handle: handle, l_result: result, e_data: data });

// The service posts an upload's event before it replies; over WebSocket the push therefore
// arrives first. `outcome(id)` gives [event, act result] for upload id `id`.
function wsUploadService(outcome) {
  const server = new FakeWsServer();
  let nextId = 200;
  server.handle = (req) => {
    const [ev, result] = outcome(++nextId, req);
    if (ev) server.push(ev);
    return { result, tokenid: req.tokenid };
  };
  return server;
}

describe('upload outcomes over websocket', () => {
  const cases = [
    {
      name: 'confirmed upload resolves with its id and the server answer',
      outcome: (id) => [event(50, id, 1, 'upload ok'), id],
      expect: { uploadId: 201, answer: 'upload ok' },
    },
    {
      name: 'unconfirmed upload rejects with result 0 and the id from its event',
      outcome: (id) => [event(51, id, 0, 'nope'), 0],
      error: { result: 0, uploadId: 201, message: /nope/ },
    },
    {
      name: 'failed upload rejects with the failure code and message',
      outcome: (id) => [event(51, id, -11, '文件打开失败'), -11],
      error: { result: -11, uploadId: 201, message: /文件打开失败/ },
    },
    {
      name: 'a failure whose event never comes still rejects once the wait ends',
      outcome: () => [null, 0],
      error: { result: 0, uploadId: undefined, message: /result 0/ },
    },
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      const server = wsUploadService(c.outcome);
      const box = await connect({ transport: 'websocket', WebSocket: server.WebSocket, eventTimeout: 50 });
      t.after(() => box.close());
      const run = box.uploadFile('http://127.0.0.1:9/up', 'C:\\rec\\a.wav');
      if (c.expect) {
        const out = await run;
        assert.equal(out.uploadId, c.expect.uploadId);
        assert.equal(out.answer, c.expect.answer);
        assert.equal(out.event.e_type, 50);
      } else {
        await assert.rejects(run, (e) => {
          assert.equal(e.code, 'UPLOAD_FAILED');
          assert.equal(e.result, c.error.result);
          assert.equal(e.uploadId, c.error.uploadId);
          assert.match(e.message, c.error.message);
          return true;
        });
      }
      assert.deepEqual(server.received[0].para, { a: 'http://127.0.0.1:9/up', b: 'C:\\rec\\a.wav' });
    });
  }

  test('ZHT_Remote sends address, path and remove flag in c, d and b', async (t) => {
    const server = wsUploadService((id) => [event(50, id, 1, 'result:1'), id]);
    const box = await connect({ transport: 'websocket', WebSocket: server.WebSocket });
    t.after(() => box.close());
    const out = await box.remote('http://127.0.0.1:9/up?id=7', 'D:\\r.wav', 1);
    assert.equal(out.uploadId, 201);
    assert.deepEqual(server.received[0], {
      act: 'ZHT_Remote', para: { b: 1, c: 'http://127.0.0.1:9/up?id=7', d: 'D:\\r.wav' },
      tokenid: server.received[0].tokenid,
    });
  });

  test('concurrent uploads each settle with their own event', async (t) => {
    const server = new FakeWsServer();
    let nextId = 200;
    const held = [];
    server.handle = (req) => {
      held.push([++nextId, req]);
      if (held.length < 2) return undefined;
      // Events of both first, then replies in reverse order.
      for (const [id] of held) server.push(event(50, id, 1, `ok ${id}`));
      for (const [id, r] of held.reverse()) server.send(server.newest, { result: id, tokenid: r.tokenid });
    };
    const box = await connect({ transport: 'websocket', WebSocket: server.WebSocket });
    t.after(() => box.close());
    const [a, b] = await Promise.all([box.uploadFile('http://h/1', 'a.wav'), box.uploadFile('http://h/2', 'b.wav')]);
    assert.deepEqual([a.uploadId, a.answer, b.uploadId, b.answer], [201, 'ok 201', 202, 'ok 202']);
  });
});

test('over jsonp the event fetched after the reply settles the upload', async (t) => {
  const fake = new FakeJsonp();
  const queue = new EventQueue();
  fake.handle = async (p) => {
    if (p.get('act') === 'get') return queue.fetch(p);
    if (p.get('act') === 'UploadFile') {
      setTimeout(() => queue.post(event(50, 201, 1, 'upload ok')), 30);
      return FakeJsonp.reply(p, { result: 201 });
    }
    return FakeJsonp.reply(p, { result: 0 });
  };
  const box = await connect({ transport: 'jsonp', document: fake.document, global: fake.global, pollTimeout: 2000 });
  t.after(() => box.close());
  const out = await box.uploadFile('http://127.0.0.1:9/up', 'a.wav');
  assert.equal(out.uploadId, 201);
  assert.equal(out.answer, 'upload ok');
});
