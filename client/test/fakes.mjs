// In-memory stand-ins for the service's two endpoints, used by the unit tests.
import vm from 'node:vm';

const later = (fn) => setImmediate(fn);

/**
 * A WebSocket endpoint. `WebSocket` is a constructor to hand to connect(); every socket made by it
 * talks to this server. `handle(request, socket)` answers a request (return a reply object, a
 * string to send as is, or undefined for no answer); by default it echoes {result:0,tokenid}.
 */
export class FakeWsServer {
  constructor() {
    this.refuse = false;
    this.sockets = [];
    this.received = [];
    this.connections = 0;
    this.handle = (req) => ({ result: 0, tokenid: req.tokenid });
    const server = this;
    this.WebSocket = class FakeWebSocket {
      constructor(url) {
        this.url = url;
        this.readyState = 0;
        later(() => server._accept(this));
      }
      send(text) {
        if (this.readyState !== 1) throw new Error('socket is not open');
        later(() => server._receive(this, text));
      }
      close() {
        if (this.readyState === 3) return;
        this.readyState = 3;
        later(() => this.onclose && this.onclose({ code: 1000 }));
      }
    };
  }

  _accept(socket) {
    if (socket.readyState === 3) return; // closed while connecting
    if (this.refuse) {
      socket.readyState = 3;
      if (socket.onerror) socket.onerror({});
      if (socket.onclose) socket.onclose({ code: 1006 });
      return;
    }
    socket.readyState = 1;
    this.connections++;
    this.sockets.push(socket);
    if (socket.onopen) socket.onopen({});
  }

  _receive(socket, text) {
    if (socket.readyState !== 1) return;
    const req = JSON.parse(text);
    this.received.push(req);
    const reply = this.handle(req, socket);
    if (reply !== undefined) this.send(socket, reply);
  }

  /** Sends a message (object or raw text) on one socket. */
  send(socket, message) {
    if (socket.readyState !== 1) return;
    const data = typeof message === 'string' ? message : JSON.stringify(message);
    socket.onmessage && socket.onmessage({ data });
  }

  /** The connection that receives pushed events: the newest open one. */
  get newest() {
    const open = this.sockets.filter((s) => s.readyState === 1);
    return open[open.length - 1];
  }

  push(event) {
    this.send(this.newest, event);
  }

  /** Ends every open connection from the server's side, as when the service stops. */
  dropAll() {
    for (const s of this.sockets) {
      if (s.readyState === 1) {
        s.readyState = 3;
        later(() => s.onclose && s.onclose({ code: 1006 }));
      }
    }
  }
}

/**
 * An AJAX (JSONP) endpoint behind a fake document: appending a script element "requests" its src;
 * `handle(params)` resolves with the response text (JavaScript run in `global`), or rejects to make
 * the script fail. `reply(params, obj)` builds the service's framing.
 */
export class FakeJsonp {
  constructor() {
    this.global = vm.createContext({});
    this.requests = [];
    this.errors = [];
    this.attached = new Set();
    this.handle = async (params) => FakeJsonp.reply(params, { result: 0 });
    const fake = this;
    const head = {
      appendChild(el) {
        el.parentNode = head;
        fake.attached.add(el);
        fake._load(el);
        return el;
      },
      removeChild(el) {
        el.parentNode = null;
        fake.attached.delete(el);
        return el;
      },
    };
    this.document = { head, createElement: () => ({ src: '', onload: null, onerror: null }) };
  }

  static reply(params, obj) {
    return `${params.get('callback')}(${JSON.stringify(obj)})\n`;
  }

  async _load(el) {
    const url = new URL(el.src);
    const params = url.searchParams;
    this.requests.push(params);
    let text;
    try {
      text = await this.handle(params);
    } catch {
      later(() => el.onerror && el.onerror({}));
      return;
    }
    later(() => {
      try {
        vm.runInContext(text, this.global);
      } catch (err) {
        this.errors.push(err); // a browser reports it on the page and still fires load
      }
      el.onload && el.onload({});
    });
  }

  /** Names of the JSONP callbacks currently defined on the global object. */
  callbacks() {
    return Object.keys(this.global).filter((k) => k.startsWith('__vbx460_'));
  }
}

/** A long-poll event queue answering act "get" the way the service does. */
export class EventQueue {
  constructor() {
    this.events = [];
    this.waiters = [];
  }
  post(event) {
    this.events.push(event);
    const w = this.waiters.shift();
    if (w) w();
  }
  async fetch(params) {
    const cb = params.get('callback');
    let t = Number(params.get('timeout'));
    if (t > 1000) t -= 1000;
    if (!this.events.length) {
      await new Promise((resolve) => {
        const timer = setTimeout(() => {
          this.waiters = this.waiters.filter((w) => w !== wake);
          resolve();
        }, t);
        const wake = () => {
          clearTimeout(timer);
          resolve();
        };
        this.waiters.push(wake);
      });
    }
    const ev = this.events.shift();
    return ev ? `${cb}(${JSON.stringify(ev)})\n` : `${cb}\n`;
  }
}

/** Resolves when `emitter` emits `type` with a value accepted by `pred`. */
export function waitFor(emitter, type, pred = () => true) {
  return new Promise((resolve) => {
    const off = emitter.on(type, (v) => {
      if (pred(v)) {
        off();
        resolve(v);
      }
    });
  });
}
