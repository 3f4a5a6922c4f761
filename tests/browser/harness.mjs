// Test fixtures for the browser tests: the real service (with the simulator device) in a
// temporary directory, a static web server for the demo page, an upload receiver, and Debian's
// chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { basename, extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

export const SOURCE_DIR = process.env.VBX_SOURCE_DIR || new URL('../..', import.meta.url).pathname;
const CHROMIUM = process.env.VBX_CHROMIUM || '/usr/bin/chromium';

/** A TCP port that was free a moment ago on 127.0.0.1. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitUntil(what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function accepts(port) {
  return new Promise((resolve) => {
    const sock = net.connect({ port, host: '127.0.0.1' });
    sock.once('connect', () => {
      sock.destroy();
      resolve(true);
    });
    sock.once('error', () => resolve(false));
  });
}

/**
 * Starts the service from a copy in a fresh directory, with a config.ini that enables both
 * endpoints on free ports and the simulator library beside it. The simulator's control port is
 * chosen by the simulator and written to a file once the device library is first used.
 */
export async function startService() {
  const dir = mkdtempSync(join(tmpdir(), 'vbx460-browser-'));
  const server = join(dir, basename(process.env.VBX_SERVER_PATH));
  copyFileSync(process.env.VBX_SERVER_PATH, server);
  if (process.env.VBX_SIMULATOR_PATH) {
    copyFileSync(process.env.VBX_SIMULATOR_PATH, join(dir, basename(process.env.VBX_SIMULATOR_PATH)));
  }
  const [ajaxPort, wsPort] = [await freePort(), await freePort()];
  writeFileSync(join(dir, 'config.ini'), [
    '[Framework]', 'Framework_TYPE=all', '',
    '[AJAX]', 'AJAX_TYPE=http', `AJAX_PORT=${ajaxPort}`, '',
    '[WebSocket]', 'WebSocket_TYPE=ws', `WebSocket_PORT=${wsPort}`, '',
  ].join('\r\n'));
  const controlFile = join(dir, 'control-port');
  const service = {
    dir, ajaxPort, wsPort, output: '', proc: null,
    async start() {
      rmSync(controlFile, { force: true });
      const proc = spawn(server, [], {
        cwd: dir,
        env: {
          ...process.env,
          XDG_CONFIG_HOME: dir, // the autostart entry lands here, not in the user's profile
          ZHT_SIM_CONTROL_PORT: '0',
          ZHT_SIM_CONTROL_PORT_FILE: controlFile,
        },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      this.proc = proc;
      const keep = (chunk) => {
        this.output += chunk;
        if (this.output.length > 200000) this.output = this.output.slice(-100000);
      };
      proc.stdout.on('data', keep);
      proc.stderr.on('data', keep);
      await waitUntil('the service to listen', async () => {
        if (proc.exitCode !== null) throw new Error(`service exited (${proc.exitCode}):\n${this.output}`);
        return (await accepts(ajaxPort)) && (await accepts(wsPort));
      });
    },
    async stop() {
      const proc = this.proc;
      if (!proc || proc.exitCode !== null || proc.signalCode !== null) return;
      const exited = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      const killer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(killer);
    },
    /** Sends one line to the simulator's control side; resolves with its reply. */
    async control(line) {
      await waitUntil('the simulator control port', () => existsSync(controlFile), 10000);
      const port = Number(readFileSync(controlFile, 'utf8'));
      return new Promise((resolve, reject) => {
        const sock = net.connect({ port, host: '127.0.0.1' }, () => sock.end(`${line}\n`));
        let reply = '';
        sock.on('data', (d) => (reply += d));
        sock.on('end', () => (reply.startsWith('ok') ? resolve(reply) : reject(new Error(`${line}: ${reply}`))));
        sock.on('error', reject);
      });
    },
    async dispose() {
      await this.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
  await service.start();
  return service;
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.png': 'image/png' };

/** Serves the repository's files (the demo page and the client) on a free port. */
export function startStatic(root = SOURCE_DIR) {
  const srv = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(root, path);
    if (!file.startsWith(normalize(root)) || !existsSync(file)) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return listen(srv);
}

/**
 * Receives multipart uploads and confirms each with "upload ok". `uploads` holds each request's
 * content type and raw body.
 */
export function startUploadReceiver() {
  const uploads = [];
  const srv = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      uploads.push({ url: req.url, contentType: req.headers['content-type'] || '', body: Buffer.concat(chunks) });
      res.writeHead(200, { 'Content-Type': 'text/plain' }).end('upload ok');
    });
  });
  return listen(srv).then((s) => Object.assign(s, { uploads }));
}

function listen(srv) {
  return new Promise((resolve) => {
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      resolve({ port, url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => srv.close(r)) });
    });
  });
}

/** Launches Debian's chromium, headless, with a fresh profile. */
export async function launchBrowser(extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), 'vbx460-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 900 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', ...extraArgs],
  });
  const problems = [];
  const newPage = async () => {
    const page = await context.newPage();
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    return page;
  };
  return {
    context, newPage, problems,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Address of the demo page for a service, over file:// or a web server. */
export function demoUrl(service, { transport, base, extra = {} }) {
  const query = new URLSearchParams({ transport, ws: service.wsPort, ajax: service.ajaxPort, ...extra });
  const page = base ? `${base}/demo/index.html` : `file://${join(SOURCE_DIR, 'demo/index.html')}`;
  return `${page}?${query}`;
}
