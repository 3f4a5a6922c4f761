// Types of vbx460.js.

export declare const DEFAULT_HOST: '127.0.0.1';
export declare const DEFAULT_AJAX_PORT: 3001;
export declare const DEFAULT_WS_PORT: 1234;
/** Event type of a confirmed upload. */
export declare const EVENT_UPLOAD_OK: 50;
/** Event type of an upload that was not confirmed or failed. */
export declare const EVENT_UPLOAD_FAILED: 51;

export type TransportName = 'websocket' | 'jsonp';
export type ConnectionState = 'connecting' | 'open' | 'reconnecting' | 'closed';
export type ErrorCode =
  | 'DISCONNECTED'
  | 'NOT_CONNECTED'
  | 'TIMEOUT'
  | 'SCRIPT_ERROR'
  | 'BAD_REPLY'
  | 'CONNECT_FAILED'
  | 'CLOSED'
  | 'UPLOAD_FAILED';

export interface ReconnectOptions {
  /** First delay in ms (default 500). */
  initialDelay?: number;
  /** Longest delay in ms (default 10000). */
  maxDelay?: number;
  /** Growth per attempt (default 2). */
  factor?: number;
}

export interface ConnectOptions {
  /** 'auto' (default) tries WebSocket, then JSONP. */
  transport?: 'auto' | TransportName;
  /** Host of the service, default '127.0.0.1'. */
  host?: string;
  /** WebSocket port, default 1234. */
  wsPort?: number;
  /** AJAX (JSONP) port, default 3001. */
  ajaxPort?: number;
  /** Use wss:// and https://. */
  secure?: boolean;
  /** Full WebSocket address; overrides host, wsPort and secure. */
  wsUrl?: string;
  /** Full AJAX address; overrides host, ajaxPort and secure. */
  ajaxUrl?: string;
  /** ms to wait for a reply (default 30000). */
  callTimeout?: number;
  /** ms to wait for an upload act's reply (default 300000). */
  uploadTimeout?: number;
  /** ms an upload waits for its event after the reply (default 5000). */
  eventTimeout?: number;
  /** ms for one WebSocket connection attempt (default 5000). */
  connectTimeout?: number;
  /** Long-poll time-out in ms for JSONP (default 25000). */
  pollTimeout?: number;
  /** Back-off between reconnection attempts; false: do not reconnect (WebSocket). */
  reconnect?: false | ReconnectOptions;
  /** WebSocket constructor (default globalThis.WebSocket). */
  WebSocket?: unknown;
  /** Document for JSONP script elements (default globalThis.document). */
  document?: unknown;
  /** Object that holds the JSONP callbacks (default globalThis). */
  global?: Record<string, unknown>;
}

/** One device or upload event. */
export interface Vbx460Event {
  ch: number;
  e_type: number;
  e_handle: number;
  l_result: number;
  e_data: string;
}

export interface Reply {
  result: number | string;
  outbuf?: string;
}

export interface OutbufReply {
  result: number;
  outbuf: string;
}

export interface UploadOutcome {
  /** The upload id (the act's result and the event's handle). */
  uploadId: number;
  /** The type-50 event, or null when it did not reach this page in time. */
  event: Vbx460Event | null;
  /** The upload server's answer ('' without event). */
  answer: string;
}

export declare class Vbx460Error extends Error {
  constructor(code: ErrorCode, message: string, details?: object);
  code: ErrorCode;
  act?: string;
  /** UPLOAD_FAILED: the act's result (0 or a negative code). */
  result?: number;
  /** UPLOAD_FAILED: the upload id, when its event arrived. */
  uploadId?: number;
  /** UPLOAD_FAILED: the type-51 event, when it arrived. */
  event?: Vbx460Event | null;
}

export interface ClientEvents {
  event: (event: Vbx460Event) => void;
  state: (state: ConnectionState) => void;
  error: (error: Vbx460Error) => void;
}

export declare class Vbx460Client {
  readonly transport: TransportName;
  readonly state: ConnectionState;
  /** Adds a listener; returns a function that removes it. */
  on<K extends keyof ClientEvents>(type: K, fn: ClientEvents[K]): () => void;
  once<K extends keyof ClientEvents>(type: K, fn: ClientEvents[K]): () => void;
  off<K extends keyof ClientEvents>(type: K, fn: ClientEvents[K]): void;

  /** Sends any act; resolves with the reply without its tokenid. */
  call(act: string, para?: Record<string, unknown>, opts?: { timeout?: number }): Promise<Reply>;

  openDevice(a?: number, b?: number, c?: string): Promise<number>;
  closeDevice(a?: number, b?: number): Promise<number>;
  devInfo(nChannelID: number, uDevInfoType: number): Promise<number>;
  setParam(nChannelID: number, uParamType: number, nValue: number): Promise<number>;
  getParam(nChannelID: number, uParamType: number): Promise<number>;
  setDevCtrl(nChannelID: number, uCtrlType: number, nValue: number): Promise<number>;
  getDevCtrl(nChannelID: number, uCtrlType: number, nValue?: number): Promise<number>;
  playFile(nChannelID: number, uPlayType: number, nValue: number, nValueEx: number, pValue: string): Promise<number>;
  playMultiFile(nChannelID: number, uPlayType: number, nValue: number, nValueEx: number, pValue: string): Promise<number>;
  playString(nChannelID: number, uPlayType: number, nValue: number, nValueEx: number, pValue: string): Promise<number>;
  recordFile(nChannelID: number, uRecordType: number, nValue?: number, nValueEx?: number, fileName?: string): Promise<number>;
  recordQuery(nChannelID: number, nValue?: number): Promise<string>;
  conference(nChannelID: number, nConfID: number, uConfType?: number, nValue?: number, fileName?: string): Promise<number | string>;
  general(nChannelID: number, uGeneralType: number, nValue: number, pValue: string): Promise<number>;
  callLog(nChannelID: number, uLogType: number): Promise<OutbufReply>;
  tool(uToolType: number, nValue: number, pInValue: string, pInValueEx: string): Promise<OutbufReply>;
  storage(nDevID: number, uOPType: number, nSeek: number, pPwd: string, data?: string, readSize?: number): Promise<OutbufReply>;
  checkVersion(): Promise<number>;
  /** "ZHT_Remote": settles on the upload's event (50 resolves, 51 rejects with UPLOAD_FAILED). */
  remote(url: string, path: string, removeAfterUpload?: number): Promise<UploadOutcome>;
  /** "UploadFile": settles on the upload's event (50 resolves, 51 rejects with UPLOAD_FAILED). */
  uploadFile(url: string, path: string): Promise<UploadOutcome>;

  /** WebSocket: reconnect so this page becomes the one that receives pushed events. */
  reclaim(): Promise<void>;
  close(): void;
}

export declare function connect(options?: ConnectOptions): Promise<Vbx460Client>;
