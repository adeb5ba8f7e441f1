// Headless Chromium for the page's tests, driven through the DevTools
// protocol over a WebSocket (Debian's node-ws), and static file servers
// (Python's http.server) for the site and for lesson hosts.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const kChromium = process.env.MORVANEL_CHROMIUM || '/usr/bin/chromium';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Repeats probe until it returns something truthy; fails with what() after limitMs.
async function until(probe, what, limitMs = 30000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + (typeof what === 'function' ? await what() : what));
    await sleep(20);
  }
}

function getJson(url) {
  return new Promise((resolve, reject) => {
    http
      .get(url, (res) => {
        let body = '';
        res.on('data', (d) => (body += d));
        res.on('end', () => {
          try {
            resolve(JSON.parse(body));
          } catch (e) {
            reject(e);
          }
        });
      })
      .on('error', reject);
  });
}

// A static server for one directory; resolves once it answers.
async function serve(directory) {
  const port = await freePort();
  const child = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', directory], {
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const origin = 'http://127.0.0.1:' + port;
  await until(
    () =>
      new Promise((resolve) => {
        http.get(origin + '/', (res) => { res.resume(); resolve(true); }).on('error', () => resolve(false));
      }),
    'the server at ' + origin,
    15000,
  );
  return { origin, port, close: () => child.kill() };
}

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json', '.css': 'text/css; charset=utf-8', '.png': 'image/png',
};

// A static server for one directory that keeps the path of every request
// (`asked`), as a web server would serve the site: gzip for the types that
// shrink (when `gzip`), no-cache for index.html and the worker.
async function serveSite(directory, { gzip = false } = {}) {
  const zlib = require('zlib');
  const asked = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    asked.push(url.pathname);
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(directory, path.normalize(name));
    if (!file.startsWith(directory + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(file);
    const ext = path.extname(file);
    const headers = { 'Content-Type': kTypes[ext] || 'application/octet-stream' };
    headers['Cache-Control'] = /^(index\.html|sw\.js)$/.test(path.basename(file)) ? 'no-cache' : 'max-age=0, must-revalidate';
    if (gzip && /\.(wasm|data|js|html|json|svg|webmanifest|css)$/.test(file) && /gzip/.test(req.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, { level: 6 });
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = 'http://127.0.0.1:' + server.address().port;
  const close = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return { origin, asked, close, server };
}

const kContentTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.data': 'application/octet-stream',
};

// A static server of our own, for what http.server cannot do: headers on
// every answer (a Content-Security-Policy, CORS), and a request held back
// until the test lets it go (hold: a path, answered after release()).
async function serveWithHeaders(directory, { headers = {}, hold = null } = {}) {
  let release = null;
  const held = hold ? new Promise((resolve) => (release = resolve)) : Promise.resolve();
  const server = http.createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (pathname === hold) await held;
    let file = path.join(directory, pathname);
    if (!file.startsWith(directory)) file = directory + '/-';
    try {
      if (fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
      const body = fs.readFileSync(file);
      res.writeHead(200, { 'Content-Type': kContentTypes[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store', ...headers });
      res.end(body);
    } catch (error) {
      res.writeHead(404, headers);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = 'http://127.0.0.1:' + server.address().port;
  return { origin, release: () => release && release(), close: () => { server.closeAllConnections(); server.close(); } };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = require('net').createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

class Session {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }
  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }
  on(method, handler) {
    this.browser.listeners.push({ sessionId: this.sessionId, method, handler });
  }
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text));
    return r.result.value;
  }
}

class Browser {
  static async launch({ width = 1280, height = 720 } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
      '--remote-debugging-port=0', '--window-size=' + width + ',' + height,
      '--autoplay-policy=no-user-gesture-required', 'about:blank',
    ];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(kChromium, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    const wsUrl = await new Promise((resolve, reject) => {
      child.stderr.on('data', (d) => {
        stderr += d;
        const m = /DevTools listening on (ws:\S+)/.exec(stderr);
        if (m) resolve(m[1]);
      });
      child.on('exit', (code) => reject(new Error('chromium ended (' + code + '): ' + stderr)));
    });
    const socket = new WebSocket(wsUrl, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
    await new Promise((resolve, reject) => {
      socket.on('open', resolve);
      socket.on('error', reject);
    });
    return new Browser(child, socket, profile, { width, height });
  }

  constructor(child, socket, profile, size) {
    this.child = child;
    this.socket = socket;
    this.profile = profile;
    this.size = size;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    socket.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject, method } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(method + ': ' + msg.error.message));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners)
          if (l.method === msg.method && l.sessionId === msg.sessionId) l.handler(msg.params);
      }
    });
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify(message));
    });
  }

  // Attaches to every service worker that starts, so that the network's
  // emulation can reach what they fetch too (this.workers).
  async watchWorkers() {
    this.workers = [];
    this.listeners.push({ sessionId: undefined, method: 'Target.targetCreated', handler: async ({ targetInfo }) => {
      if (targetInfo.type !== 'service_worker') return;
      const { sessionId } = await this.send('Target.attachToTarget', { targetId: targetInfo.targetId, flatten: true });
      const worker = new Session(this, sessionId);
      worker.targetId = targetInfo.targetId;
      this.workers.push(worker);
      await worker.send('Network.enable').catch(() => {});
    } });
    // An ended worker answers nothing more, so it is forgotten.
    const forget = (p) => {
      this.workers = this.workers.filter((w) => w.targetId !== p.targetId && w.sessionId !== p.sessionId);
    };
    this.listeners.push({ sessionId: undefined, method: 'Target.targetDestroyed', handler: forget });
    this.listeners.push({ sessionId: undefined, method: 'Target.detachedFromTarget', handler: forget });
    await this.send('Target.setDiscoverTargets', { discover: true });
  }

  // A fresh tab, its page and runtime domains on, the page seen as focused.
  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Session(this, sessionId);
    page.targetId = targetId;
    page.console = [];
    page.on('Runtime.consoleAPICalled', (p) => page.console.push(p.args.map((a) => a.value).join(' ')));
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    await page.send('Emulation.setDeviceMetricsOverride', {
      width: this.size.width, height: this.size.height, deviceScaleFactor: 1, mobile: false,
    });
    return page;
  }

  async close() {
    const ended = new Promise((resolve) => {
      if (this.child.exitCode !== null) resolve();
      else this.child.once('exit', resolve);
    });
    const hurry = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    this.send('Browser.close').catch(() => {});
    await ended;
    clearTimeout(hurry);
    this.socket.terminate();
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 10 });
    } catch (error) {
      console.warn('could not remove the profile ' + this.profile + ': ' + error.message);
    }
  }
}

// Waits until the page has loaded after a navigation.
async function navigate(page, url) {
  const loaded = new Promise((resolve) => page.on('Page.loadEventFired', resolve));
  await page.send('Page.navigate', { url });
  await loaded;
}

module.exports = { Browser, serve, serveSite, serveWithHeaders, until, sleep, navigate };
