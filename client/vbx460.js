// vbx460 client: drives the vbx460-bridge service from a web page.
//
// Two transports reach the service on the local machine:
//   - WebSocket (default ws://127.0.0.1:1234): each call carries a unique "tokenid" and its reply is
//     matched by it; device events are pushed as objects with an "e_type" member.
//   - JSONP (default http://127.0.0.1:3001): each call is a <script> element whose reply calls a
//     one-off callback; events are fetched by a long-poll loop (act "get").
// Both feed the same listeners, so a page does not care which one it got.
//
// Only the newest WebSocket connection to the service receives pushed events. When another page (or
// another tab) connects later, this page keeps getting replies but no more events, and the service
// gives no sign of it. A page that needs the events back calls reclaim(). JSONP pages share one read
// position in the service's event queue: an event fetched by one JSONP page is not seen by another.
//
// No dependencies; works in browsers and in Node (with a WebSocket implementation passed in).

/** Default host of the service. */
export const DEFAULT_HOST = '127.0.0.1';
/** Default port of the AJAX (JSONP) endpoint. */
export const DEFAULT_AJAX_PORT = 3001;
/** Default port of the WebSocket endpoint. */
export const DEFAULT_WS_PORT = 1234;

/** Event type of a confirmed upload (handle = upload id, e_data = the server's answer). */
export const EVENT_UPLOAD_OK = 50;
/** Event type of an upload that was not confirmed or failed (l_result = 0 or the failure code). */
export const EVENT_UPLOAD_FAILED = 51;

// Replies the service writes without a "tokenid" member. -1239 replaces an event that could not be
// written, so it arrives in place of an event, never as a reply.
const RESULT_EVENT_UNWRITABLE = -1239;
const MAX_TOKEN = 2147483647;

/**
 * Error raised by the client. `code` tells what went wrong:
 * 'DISCONNECTED' (the connection dropped while the call waited), 'NOT_CONNECTED' (no open
 * connection), 'TIMEOUT', 'SCRIPT_ERROR' (a JSONP script failed to load), 'BAD_REPLY',
 * 'CONNECT_FAILED', 'CLOSED' (close() was called), 'UPLOAD_FAILED'.
 */
export class Vbx460Error extends Error {
  /**
   * @param {string} code
   * @param {string} message
   * @param {object} [details] extra fields copied onto the error (act, result, uploadId, event...)
   */
  constructor(code, message, details) {
    super(message);
    this.name = 'Vbx460Error';
    this.code = code;
    if (details) Object.assign(this, details);
  }
}

/** Tiny listener registry shared by the client and its transports. */
class Emitter {
  constructor() {
    /** @type {Map<string, Set<Function>>} */
    this._listeners = new Map();
  }
  /**
   * Adds a listener; returns a function that removes it.
   * @param {string} type
   * @param {Function} fn
   * @returns {() => void}
   */
  on(type, fn) {
    if (!this._listeners.has(type)) this._listeners.set(type, new Set());
    this._listeners.get(type).add(fn);
    return () => this.off(type, fn);
  }
  /** @param {string} type @param {Function} fn */
  off(type, fn) {
    const set = this._listeners.get(type);
    if (set) set.delete(fn);
  }
  /** @param {string} type @param {Function} fn @returns {() => void} */
  once(type, fn) {
    const off = this.on(type, (...args) => {
      off();
      fn(...args);
    });
    return off;
  }
  /** @param {string} type @param {...any} args */
  emit(type, ...args) {
    const set = this._listeners.get(type);
    if (!set) return;
    for (const fn of [...set]) {
      try {
        fn(...args);
      } catch (err) {
        // A faulty listener must not break delivery to the others nor the transport.
        if (typeof console !== 'undefined') console.error('vbx460 listener failed:', err);
      }
    }
  }
}

function backoffDelay(attempt, { initialDelay, maxDelay, factor }) {
  return Math.min(maxDelay, initialDelay * Math.pow(factor, attempt));
}

const DEFAULT_RECONNECT = { initialDelay: 500, maxDelay: 10000, factor: 2 };

function reconnectSettings(option) {
  if (option === false) return null;
  return { ...DEFAULT_RECONNECT, ...(option && typeof option === 'object' ? option : {}) };
}

/**
 * WebSocket transport: one connection, replies matched by "tokenid", pushed events forwarded.
 * Reconnects with back-off when the connection drops, unless closed on purpose.
 */
class WebSocketTransport extends Emitter {
  constructor(url, opts) {
    super();
    this.name = 'websocket';
    this.url = url;
    this.WebSocket = opts.WebSocket;
    this.callTimeout = opts.callTimeout;
    this.connectTimeout = opts.connectTimeout;
    this.reconnect = reconnectSettings(opts.reconnect);
    this.state = 'idle';
    this.socket = null;
    this.nextToken = 1;
    /** @type {Map<number, {resolve: Function, reject: Function, timer: any, act: string}>} */
    this.pending = new Map();
    this.attempt = 0;
    this.retryTimer = null;
    this.closedByUser = false;
  }

  /** Opens the first connection; resolves when it is open, rejects when it can't be made. */
  open() {
    this.closedByUser = false;
    return new Promise((resolve, reject) => {
      this._dial(resolve, reject);
    });
  }

  _setState(state) {
    if (this.state === state) return;
    this.state = state;
    this.emit('state', state);
  }

  // Makes one connection attempt; onOpen/onFail are used only for the first connect().
  _dial(onOpen, onFail) {
    let socket;
    this._setState(this.attempt === 0 && onOpen ? 'connecting' : 'reconnecting');
    try {
      socket = new this.WebSocket(this.url);
    } catch (err) {
      if (onFail) onFail(new Vbx460Error('CONNECT_FAILED', `Cannot connect to ${this.url}: ${err.message}`));
      else this._scheduleRetry();
      return;
    }
    this.socket = socket;
    let opened = false;
    const connectTimer = setTimeout(() => {
      if (!opened) socket.close();
    }, this.connectTimeout);
    socket.onopen = () => {
      opened = true;
      clearTimeout(connectTimer);
      this.attempt = 0;
      this._setState('open');
      if (onOpen) onOpen();
    };
    socket.onmessage = (msg) => this._onMessage(msg.data);
    socket.onerror = () => {}; // onclose follows and carries the outcome
    socket.onclose = () => {
      clearTimeout(connectTimer);
      if (this.socket !== socket) return; // an older socket replaced by reclaim()
      this.socket = null;
      this._failPending(
        new Vbx460Error('DISCONNECTED', `Connection to ${this.url} closed before the reply arrived`),
      );
      if (!opened && onFail) {
        this._setState('closed');
        onFail(new Vbx460Error('CONNECT_FAILED', `Cannot connect to ${this.url}`));
        return;
      }
      if (this.closedByUser || !this.reconnect) {
        this._setState('closed');
        return;
      }
      this._scheduleRetry();
    };
  }

  _scheduleRetry() {
    this._setState('reconnecting');
    const delay = backoffDelay(this.attempt++, this.reconnect);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (!this.closedByUser) this._dial(null, null);
    }, delay);
  }

  _onMessage(data) {
    let msg;
    try {
      msg = JSON.parse(typeof data === 'string' ? data : new TextDecoder().decode(data));
    } catch {
      this.emit('error', new Vbx460Error('BAD_REPLY', 'Message from the service is not JSON'));
      return;
    }
    if (msg === null || typeof msg !== 'object') return;
    if ('e_type' in msg) {
      this.emit('event', msg);
      return;
    }
    if (msg.result === RESULT_EVENT_UNWRITABLE && !('tokenid' in msg)) {
      this.emit('error', new Vbx460Error('BAD_REPLY', 'The service could not write an event'));
      return;
    }
    let token = msg.tokenid;
    if (!('tokenid' in msg)) {
      // The fixed error replies carry no tokenid. The service answers a connection's messages one
      // at a time, in order, so such a reply belongs to the oldest call still waiting.
      const oldest = this.pending.keys().next();
      if (oldest.done) return;
      token = oldest.value;
    }
    const call = this.pending.get(token);
    if (!call) return; // a reply to a call that has already timed out
    this.pending.delete(token);
    clearTimeout(call.timer);
    delete msg.tokenid;
    call.resolve(msg);
  }

  _takeToken() {
    // Unique among the calls in flight, positive, within int32; 0 is avoided because the service
    // uses it for requests that carry no token.
    for (;;) {
      const token = this.nextToken;
      this.nextToken = token >= MAX_TOKEN ? 1 : token + 1;
      if (!this.pending.has(token)) return token;
    }
  }

  call(act, para, timeout) {
    const socket = this.socket;
    if (!socket || this.state !== 'open') {
      return Promise.reject(
        new Vbx460Error('NOT_CONNECTED', `Not connected to ${this.url} (${this.state})`, { act }),
      );
    }
    return new Promise((resolve, reject) => {
      const tokenid = this._takeToken();
      const limit = timeout ?? this.callTimeout;
      const timer = setTimeout(() => {
        this.pending.delete(tokenid);
        reject(new Vbx460Error('TIMEOUT', `${act}: no reply within ${limit} ms`, { act }));
      }, limit);
      this.pending.set(tokenid, { resolve, reject, timer, act });
      try {
        socket.send(JSON.stringify({ act, para, tokenid }));
      } catch (err) {
        this.pending.delete(tokenid);
        clearTimeout(timer);
        reject(new Vbx460Error('DISCONNECTED', `${act}: send failed: ${err.message}`, { act }));
      }
    });
  }

  _failPending(error) {
    const calls = [...this.pending.values()];
    this.pending.clear();
    for (const call of calls) {
      clearTimeout(call.timer);
      const err = new Vbx460Error(error.code, `${call.act}: ${error.message}`, { act: call.act });
      call.reject(err);
    }
  }

  /** Drops the current connection and connects again, so this page becomes the push target. */
  reclaim() {
    this.closedByUser = false;
    if (this.retryTimer) {
      clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    const old = this.socket;
    this.socket = null;
    if (old) {
      this._failPending(new Vbx460Error('DISCONNECTED', 'Connection replaced by reclaim()'));
      old.close();
    }
    this.attempt = 0;
    return new Promise((resolve, reject) => {
      this._dial(resolve, (err) => {
        if (this.reconnect && !this.closedByUser) this._scheduleRetry();
        reject(err);
      });
    });
  }

  close() {
    this.closedByUser = true;
    if (this.retryTimer) {
      clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    this._failPending(new Vbx460Error('CLOSED', 'Client closed'));
    const socket = this.socket;
    this.socket = null;
    if (socket) socket.close();
    this._setState('closed');
  }
}

/**
 * JSONP transport: every call is a script element; events come from a long-poll loop.
 * The AJAX endpoint's replies carry no tokenid: each call has its own callback instead.
 */
class JsonpTransport extends Emitter {
  constructor(baseUrl, opts) {
    super();
    this.name = 'jsonp';
    this.baseUrl = baseUrl;
    this.global = opts.global;
    this.document = opts.document;
    this.callTimeout = opts.callTimeout;
    this.pollTimeout = opts.pollTimeout;
    this.reconnect = reconnectSettings(opts.reconnect) || DEFAULT_RECONNECT;
    this.state = 'idle';
    this.prefix = `__vbx460_${Math.random().toString(36).slice(2, 10)}_`;
    this.seq = 0;
    /** @type {Set<() => void>} aborts of the scripts in flight */
    this.inFlight = new Set();
    this.polling = false;
    this.attempt = 0;
    this.retryTimer = null;
  }

  _setState(state) {
    if (this.state === state) return;
    this.state = state;
    this.emit('state', state);
  }

  /** Checks that the endpoint answers, then starts the long-poll loop. */
  async open() {
    this._setState('connecting');
    try {
      await this.call('check_ver', {});
    } catch (err) {
      this._setState('closed');
      throw new Vbx460Error('CONNECT_FAILED', `Cannot reach ${this.baseUrl}: ${err.message}`);
    }
    this._setState('open');
    this._startPolling();
  }

  /**
   * Loads one script. Resolves with the argument of the callback, or with `undefined` when the
   * script ran without calling it (the long-poll's time-out answer is the bare callback name).
   */
  _script(query, timeout) {
    return new Promise((resolve, reject) => {
      const g = this.global;
      const name = `${this.prefix}${++this.seq}`;
      const script = this.document.createElement('script');
      let called = false;
      let value;
      let finished = false;
      const finish = (fn, arg) => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        script.onload = script.onerror = null;
        if (script.parentNode) script.parentNode.removeChild(script);
        this.inFlight.delete(abort);
        if (called || fn === resolve) {
          delete g[name];
        } else {
          // The script may still arrive and call the name; leave a no-op that removes itself.
          g[name] = () => delete g[name];
        }
        fn(arg);
      };
      const abort = () => finish(reject, new Vbx460Error('CLOSED', 'Client closed'));
      g[name] = (reply) => {
        called = true;
        value = reply;
      };
      const timer = setTimeout(
        () => finish(reject, new Vbx460Error('TIMEOUT', `no reply within ${timeout} ms`)),
        timeout,
      );
      script.onload = () => finish(resolve, called ? value : undefined);
      script.onerror = () =>
        finish(reject, new Vbx460Error('SCRIPT_ERROR', `request to ${this.baseUrl} failed`));
      const params = new URLSearchParams({ callback: name, ...query });
      script.src = `${this.baseUrl}/?${params.toString()}`;
      this.inFlight.add(abort);
      (this.document.head || this.document.documentElement || this.document.body).appendChild(script);
    });
  }

  async call(act, para, timeout) {
    if (this.state === 'closed') {
      throw new Vbx460Error('NOT_CONNECTED', `${act}: client is closed`, { act });
    }
    const limit = timeout ?? this.callTimeout;
    let reply;
    try {
      reply = await this._script({ act, para: JSON.stringify(para) }, limit);
    } catch (err) {
      throw new Vbx460Error(err.code, `${act}: ${err.message}`, { act });
    }
    if (reply === undefined || reply === null || typeof reply !== 'object') {
      throw new Vbx460Error('BAD_REPLY', `${act}: the service sent no reply`, { act });
    }
    return reply;
  }

  /** Fetches at most one event; resolves null when the time-out passes with none. */
  async fetchEvent(timeoutMs) {
    // The service waits (timeout - 1000) ms for values above 1000; the script is given extra time.
    const reply = await this._script({ act: 'get', para: '{}', timeout: String(timeoutMs) },
                                     timeoutMs + 15000);
    return reply && typeof reply === 'object' ? reply : null;
  }

  _startPolling() {
    if (this.polling) return;
    this.polling = true;
    // A script element added while the page is still loading holds back its load event; the
    // long-poll would hold it back for ever, so it starts once the page has loaded.
    const doc = this.document;
    if (doc.readyState && doc.readyState !== 'complete' && this.global.addEventListener) {
      this.global.addEventListener('load', () => this.polling && this._pollLoop(), { once: true });
    } else {
      this._pollLoop();
    }
  }

  async _pollLoop() {
    while (this.polling) {
      let event;
      try {
        event = await this.fetchEvent(this.pollTimeout);
      } catch (err) {
        if (!this.polling) return;
        this._setState('reconnecting');
        const delay = backoffDelay(this.attempt++, this.reconnect);
        await new Promise((r) => (this.retryTimer = setTimeout(r, delay)));
        this.retryTimer = null;
        continue;
      }
      if (!this.polling) return;
      this.attempt = 0;
      this._setState('open');
      if (!event) continue;
      if ('e_type' in event) this.emit('event', event);
      else if (event.result === RESULT_EVENT_UNWRITABLE) {
        this.emit('error', new Vbx460Error('BAD_REPLY', 'The service could not write an event'));
      }
    }
  }

  /** JSONP has no connection to take back; restarts the long-poll loop if it had stopped. */
  async reclaim() {
    if (this.state === 'closed') await this.open();
  }

  close() {
    this.polling = false;
    if (this.retryTimer) {
      clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    for (const abort of [...this.inFlight]) abort();
    this._setState('closed');
  }
}

/**
 * @typedef {object} ConnectOptions
 * @property {'auto'|'websocket'|'jsonp'} [transport] 'auto' (default) tries WebSocket, then JSONP.
 * @property {string} [host] host of the service, default '127.0.0.1'.
 * @property {number} [wsPort] WebSocket port, default 1234.
 * @property {number} [ajaxPort] AJAX (JSONP) port, default 3001.
 * @property {boolean} [secure] use wss:// and https:// (the service configured for TLS).
 * @property {string} [wsUrl] full WebSocket address; overrides host, wsPort and secure.
 * @property {string} [ajaxUrl] full AJAX address; overrides host, ajaxPort and secure.
 * @property {number} [callTimeout] ms to wait for a reply, default 30000.
 * @property {number} [uploadTimeout] ms to wait for an upload act's reply, default 300000.
 * @property {number} [eventTimeout] ms an upload waits for its event after the reply, default 5000.
 * @property {number} [connectTimeout] ms for one WebSocket connection attempt, default 5000.
 * @property {number} [pollTimeout] long-poll "timeout" in ms (JSONP), default 25000.
 * @property {false|{initialDelay?: number, maxDelay?: number, factor?: number}} [reconnect]
 *   back-off between reconnection attempts (default 500 ms doubling up to 10 s); false: no
 *   reconnection (WebSocket).
 * @property {any} [WebSocket] WebSocket constructor (default globalThis.WebSocket).
 * @property {any} [document] document used for JSONP script elements (default globalThis.document).
 * @property {any} [global] object on which JSONP callbacks are defined (default globalThis).
 */

/**
 * @typedef {object} Vbx460Event
 * @property {number} ch channel
 * @property {number} e_type event type (50/51: upload outcome)
 * @property {number} e_handle handle (upload id for types 50/51)
 * @property {number} l_result result
 * @property {string} e_data data text
 */

/**
 * @typedef {object} UploadOutcome
 * @property {number} uploadId the upload id (the act's result)
 * @property {Vbx460Event|null} event the type-50 event, or null when it did not reach this page
 * @property {string} answer the upload server's answer (e_data of the event; '' without event)
 */

/**
 * A connection to the service. Create it with connect().
 * Listener types: 'event' (a device or upload event, {@link Vbx460Event}), 'state' ('connecting',
 * 'open', 'reconnecting', 'closed'), 'error' (a {@link Vbx460Error} not tied to a call).
 */
export class Vbx460Client extends Emitter {
  /** @param {any} transport @param {Required<ConnectOptions>} options */
  constructor(transport, options) {
    super();
    this._transport = transport;
    this._options = options;
    // Upload events seen lately, so an upload can find its event whether it came before or after
    // the act's reply (WebSocket pushes it before the reply; long-poll may fetch it later).
    /** @type {Vbx460Event[]} */
    this._uploadEvents = [];
    /** @type {Set<(ev: Vbx460Event) => boolean>} */
    this._uploadWaiters = new Set();
    transport.on('event', (ev) => this._onEvent(ev));
    transport.on('state', (s) => this.emit('state', s));
    transport.on('error', (e) => this.emit('error', e));
  }

  /** 'websocket' or 'jsonp'. */
  get transport() {
    return this._transport.name;
  }

  /** 'connecting', 'open', 'reconnecting' or 'closed'. */
  get state() {
    return this._transport.state;
  }

  _onEvent(ev) {
    if (ev.e_type === EVENT_UPLOAD_OK || ev.e_type === EVENT_UPLOAD_FAILED) {
      let claimed = false;
      for (const waiter of [...this._uploadWaiters]) {
        if (waiter(ev)) {
          claimed = true;
          break;
        }
      }
      if (!claimed) {
        this._uploadEvents.push(ev);
        if (this._uploadEvents.length > 64) this._uploadEvents.shift();
      }
    }
    this.emit('event', ev);
  }

  /**
   * Sends any act and resolves with the reply object without its tokenid, e.g. {result: 1} or
   * {result: 0, outbuf: '...'}.
   * @param {string} act
   * @param {Record<string, any>} [para] members "a" to "f"
   * @param {{timeout?: number}} [opts]
   * @returns {Promise<{result: number|string, outbuf?: string}>}
   */
  call(act, para = {}, opts = {}) {
    return this._transport.call(act, para, opts.timeout);
  }

  async _result(act, para, opts) {
    return (await this.call(act, para, opts)).result;
  }

  /**
   * Opens the device and registers for its events. Resolves with the result (non-zero: opened).
   * @param {number} [a] uDevType @param {number} [b] uValue @param {string} [c] strValue
   * @returns {Promise<number>}
   */
  openDevice(a = 0, b = 0, c = '') {
    return this._result('ZHT_OpenDevice', { a, b, c });
  }
  /** @param {number} [a] uDevType @param {number} [b] uValue @returns {Promise<number>} */
  closeDevice(a = 0, b = 0) {
    return this._result('ZHT_CloseDevice', { a, b });
  }
  /** @param {number} a nChannelID @param {number} b uDevInfoType @returns {Promise<number>} */
  devInfo(a, b) {
    return this._result('ZHT_DevInfo', { a, b });
  }
  /**
   * @param {number} a nChannelID @param {number} b uParamType @param {number} c nValue
   * @returns {Promise<number>}
   */
  setParam(a, b, c) {
    return this._result('ZHT_SetParam', { a, b, c });
  }
  /** @param {number} a nChannelID @param {number} b uParamType @returns {Promise<number>} */
  getParam(a, b) {
    return this._result('ZHT_GetParam', { a, b });
  }
  /**
   * @param {number} a nChannelID @param {number} b uCtrlType @param {number} c nValue
   * @returns {Promise<number>}
   */
  setDevCtrl(a, b, c) {
    return this._result('ZHT_SetDevCtrl', { a, b, c });
  }
  /**
   * @param {number} a nChannelID @param {number} b uCtrlType @param {number} [c] nValue
   * @returns {Promise<number>}
   */
  getDevCtrl(a, b, c = 0) {
    return this._result('ZHT_GetDevCtrl', { a, b, c });
  }
  /**
   * Plays a sound file or address (host names are resolved by the service).
   * @param {number} a nChannelID @param {number} b uPlayType @param {number} c nValue
   * @param {number} d nValueEx @param {string} e pValue: the file or address
   * @returns {Promise<number>}
   */
  playFile(a, b, c, d, e) {
    return this._result('ZHT_PlayFile', { a, b, c, d, e });
  }
  /**
   * @param {number} a nChannelID @param {number} b uPlayType @param {number} c nValue
   * @param {number} d nValueEx @param {string} e pValue: several files or addresses
   * @returns {Promise<number>}
   */
  playMultiFile(a, b, c, d, e) {
    return this._result('ZHT_PlayMultiFile', { a, b, c, d, e });
  }
  /**
   * @param {number} a nChannelID @param {number} b uPlayType @param {number} c nValue
   * @param {number} d nValueEx @param {string} e pValue: the text
   * @returns {Promise<number>}
   */
  playString(a, b, c, d, e) {
    return this._result('ZHT_PlayString', { a, b, c, d, e });
  }
  /**
   * Recording: type 1 starts recording into file e (a start within 1 s of the last one on the same
   * channel is ignored and answered with that one's result); type 8 is the query (see recordQuery).
   * @param {number} a nChannelID @param {number} b uRecordType @param {number} [c] nValue
   * @param {number} [d] nValueEx @param {string} [e] file name (type 1)
   * @returns {Promise<number>}
   */
  recordFile(a, b, c = 0, d = 0, e) {
    const para = e === undefined ? { a, b, c, d } : { a, b, c, d, e };
    return this._result('ZHT_RecordFile', para);
  }
  /**
   * Recording query (type 8): resolves with the text the device reports.
   * @param {number} a nChannelID @param {number} [c] nValue @returns {Promise<string>}
   */
  recordQuery(a, c = 0) {
    return this._result('ZHT_RecordFile', { a, b: 8, c });
  }
  /**
   * Conference: type b = 30 takes the file name e; b = 34 is the query (resolves with text).
   * @param {number} a nChannelID @param {number} b nConfID (the type) @param {number} [c] uConfType
   * @param {number} [d] nValue @param {string} [e] file name (type 30)
   * @returns {Promise<number|string>}
   */
  conference(a, b, c = 0, d = 0, e) {
    const para = e === undefined ? { a, b, c, d } : { a, b, c, d, e };
    return this._result('ZHT_Conference', para);
  }
  /**
   * @param {number} a nChannelID @param {number} b uGeneralType @param {number} c nValue
   * @param {string} d pValue @returns {Promise<number>}
   */
  general(a, b, c, d) {
    return this._result('ZHT_General', { a, b, c, d });
  }
  /**
   * @param {number} a nChannelID @param {number} b uLogType
   * @returns {Promise<{result: number, outbuf: string}>}
   */
  callLog(a, b) {
    return this.call('ZHT_CallLog', { a, b });
  }
  /**
   * @param {number} a uToolType @param {number} b nValue @param {string} c pInValue
   * @param {string} d pInValueEx @returns {Promise<{result: number, outbuf: string}>}
   */
  tool(a, b, c, d) {
    return this.call('ZHT_Tool', { a, b, c, d });
  }
  /**
   * Device storage. Operations 1 and 2 read f bytes (default 1024); others write text e.
   * @param {number} a nDevID @param {number} b uOPType @param {number} c nSeek
   * @param {string} d pPwd: the storage password @param {string} [e] data to write
   * @param {number} [f] bytes to read (operations 1, 2)
   * @returns {Promise<{result: number, outbuf: string}>}
   */
  storage(a, b, c, d, e = '', f = 0) {
    return this.call('ZHT_Storage', { a, b, c, d, e, f });
  }
  /** Resolves with 0 when the service answers. @returns {Promise<number>} */
  checkVersion() {
    return this._result('check_ver', {});
  }

  /**
   * Uploads a recording ("ZHT_Remote", form field "filedata1"). Resolves when the upload's type-50
   * event arrives; rejects with code 'UPLOAD_FAILED' (with `result`, `uploadId` when known, and the
   * type-51 `event`) when the server did not confirm or the upload failed.
   * @param {string} c the upload address @param {string} d path of the .wav file
   * @param {number} [b] 1: delete the file after a confirmed upload
   * @returns {Promise<UploadOutcome>}
   */
  remote(c, d, b = 0) {
    return this._upload('ZHT_Remote', { b, c, d });
  }
  /**
   * Uploads a file ("UploadFile", form field "file"; the file is kept). Settles like remote().
   * @param {string} a the upload address @param {string} b path of the .wav file
   * @returns {Promise<UploadOutcome>}
   */
  uploadFile(a, b) {
    return this._upload('UploadFile', { a, b });
  }

  // Finds the upload's event among those already seen or waits for it. A confirmed upload's id is
  // the act's result; otherwise the id is not in the reply, and the event is found by its result
  // (0 or the failure code), which is what the service puts into it.
  _awaitUploadEvent(match) {
    const seen = lastIndex(this._uploadEvents, match);
    if (seen >= 0) return Promise.resolve(this._uploadEvents.splice(seen, 1)[0]);
    return new Promise((resolve) => {
      const waiter = (ev) => {
        if (!match(ev)) return false;
        done(ev);
        return true;
      };
      const done = (ev) => {
        clearTimeout(timer);
        this._uploadWaiters.delete(waiter);
        offState();
        resolve(ev);
      };
      const timer = setTimeout(() => done(null), this._options.eventTimeout);
      const offState = this.on('state', (s) => s === 'closed' && done(null));
      this._uploadWaiters.add(waiter);
    });
  }

  async _upload(act, para) {
    const { result } = await this.call(act, para, { timeout: this._options.uploadTimeout });
    if (typeof result === 'number' && result > 0) {
      const event = await this._awaitUploadEvent(
        (ev) => ev.e_type === EVENT_UPLOAD_OK && ev.e_handle === result);
      return { uploadId: result, event, answer: event ? event.e_data : '' };
    }
    const event = await this._awaitUploadEvent(
      (ev) => ev.e_type === EVENT_UPLOAD_FAILED && ev.l_result === result);
    const why = event && event.e_data ? event.e_data : `result ${result}`;
    throw new Vbx460Error('UPLOAD_FAILED', `${act}: upload failed: ${why}`, {
      act,
      result,
      uploadId: event ? event.e_handle : undefined,
      event,
    });
  }

  /**
   * WebSocket: drops this page's connection and connects again, making this page the one that
   * receives pushed events (only the newest connection gets them). JSONP: restarts the long-poll
   * loop if the client was closed.
   * @returns {Promise<void>}
   */
  reclaim() {
    return this._transport.reclaim();
  }

  /** Closes the connection for good: pending calls reject with code 'CLOSED'; no reconnection. */
  close() {
    this._transport.close();
  }
}

function lastIndex(list, match) {
  for (let i = list.length - 1; i >= 0; i--) if (match(list[i])) return i;
  return -1;
}

/**
 * Connects to the service.
 * @param {ConnectOptions} [options]
 * @returns {Promise<Vbx460Client>}
 */
export async function connect(options = {}) {
  const g = options.global || globalThis;
  const opts = {
    transport: 'auto',
    host: DEFAULT_HOST,
    wsPort: DEFAULT_WS_PORT,
    ajaxPort: DEFAULT_AJAX_PORT,
    secure: false,
    callTimeout: 30000,
    uploadTimeout: 300000,
    eventTimeout: 5000,
    connectTimeout: 5000,
    pollTimeout: 25000,
    reconnect: DEFAULT_RECONNECT,
    WebSocket: g.WebSocket,
    document: g.document,
    ...options,
    global: g,
  };
  const host = opts.host.includes(':') && !opts.host.startsWith('[') ? `[${opts.host}]` : opts.host;
  const wsUrl = opts.wsUrl || `${opts.secure ? 'wss' : 'ws'}://${host}:${opts.wsPort}/`;
  const ajaxUrl = (opts.ajaxUrl || `${opts.secure ? 'https' : 'http'}://${host}:${opts.ajaxPort}`)
    .replace(/\/+$/, '');
  const errors = [];
  const tryWs = opts.transport === 'auto' || opts.transport === 'websocket';
  const tryJsonp = opts.transport === 'auto' || opts.transport === 'jsonp';
  if (!tryWs && !tryJsonp) throw new TypeError(`Unknown transport '${opts.transport}'`);
  if (tryWs) {
    if (!opts.WebSocket) {
      errors.push('no WebSocket implementation');
    } else {
      const ws = new WebSocketTransport(wsUrl, opts);
      try {
        await ws.open();
        return new Vbx460Client(ws, opts);
      } catch (err) {
        ws.close();
        errors.push(err.message);
      }
    }
  }
  if (tryJsonp) {
    if (!opts.document) {
      errors.push('no document for JSONP');
    } else {
      const jsonp = new JsonpTransport(ajaxUrl, opts);
      const client = new Vbx460Client(jsonp, opts);
      try {
        await jsonp.open();
        return client;
      } catch (err) {
        jsonp.close();
        errors.push(err.message);
      }
    }
  }
  throw new Vbx460Error('CONNECT_FAILED', `Cannot connect to the vbx460 service: ${errors.join('; ')}`);
}
