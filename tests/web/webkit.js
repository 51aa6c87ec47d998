// WebKit for the web tests: WebKitGTK's MiniBrowser driven by WebKitWebDriver
// (W3C WebDriver over HTTP, a small client of our own) on an Xvfb display of
// our own, the pages served by a loopback HTTP server of the test's own:
// from file:// WebKitGTK takes a page whose doctype says XHTML for XML.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { deadline, track, stop, lazily, profileDir, removeProfile } = require('./processes.js');
const inPage = require('./in-page.js');

const DRIVER = process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver';
// Debian puts the browser in its architecture's library folder.
function findMiniBrowser() {
  const lib = '/usr/lib';
  const found = fs.existsSync(lib) && fs.readdirSync(lib).map((arch) => path.join(lib, arch, 'webkit2gtk-4.1', 'MiniBrowser'))
    .find((file) => fs.existsSync(file));
  return found || path.join(lib, 'webkit2gtk-4.1', 'MiniBrowser');
}
const MINIBROWSER = process.env.WEBKIT_MINIBROWSER || findMiniBrowser();
// The window's toolbar keeps it this wide at least: narrower screens are a
// frame of that size in a page of the server's own.
const NARROWEST_WINDOW = 480;

// An X display of our own: Xvfb picks a free number and writes it on fd 3.
async function startXvfb() {
  const child = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] }));
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  const display = await deadline(new Promise((resolve, reject) => {
    let text = '';
    child.on('error', (e) => reject(new Error(`Xvfb: ${e.message} (Debian's xvfb)`)));
    child.on('exit', () => reject(new Error(`Xvfb exited: ${errors}`)));
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n'))
        resolve(':' + text.trim());
    });
  }), 'Xvfb to start', 30000);
  return { display, child };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The loopback server: files under the system's temporary folder (where the
// tests write their pages) as a web server sends them, HTML as text/html
// with the test's clock put in as its first script; and the frame page.
// WebKit's WebDriver times each script it runs with the page's own
// setTimeout: that timer is the driver's, not the page's.
const CLOCK = `<script>${inPage.pageClock}(function (fn) { return /JavaScriptTimeout/.test(String(fn)); });</script>`;
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
let server = null;
function serve() {
  if (server)
    return server;
  const root = fs.realpathSync(os.tmpdir());
  server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/.tolvane-frame') {
      const [w, h] = [Number(url.searchParams.get('w')), Number(url.searchParams.get('h'))];
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(`<!DOCTYPE html><html><body style="margin:0"><iframe src="${url.searchParams.get('src').replace(/"/g, '&quot;')}"` +
        ` style="border:0;display:block;width:${w}px;height:${h}px"></iframe></body></html>`);
      return;
    }
    const file = path.resolve(root, '.' + decodeURIComponent(url.pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(file);
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    if (type === 'text/html') {
      const text = body.toString('latin1');
      const head = text.search(/<head[^>]*>/i);
      const at = head < 0 ? 0 : text.indexOf('>', head) + 1;
      body = Buffer.concat([body.subarray(0, at), Buffer.from(CLOCK, 'latin1'), body.subarray(at)]);
    }
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    res.end(body);
  });
  // Addresses are asked for before anything is awaited: a free port is
  // found at once by a short process of its own.
  server.port = Number(execFileSync(process.execPath, ['-e', `const s = require('node:net').createServer();
    s.listen(0, '127.0.0.1', () => { process.stdout.write(String(s.address().port)); s.close(); });`],
  { encoding: 'utf8', timeout: 30000 }));
  server.on('error', (e) => {
    throw new Error(`the test's web server on port ${server.port}: ${e.message}`);
  });
  server.listen(server.port, '127.0.0.1');
  server.unref();
  return server;
}

function url(file) {
  const root = fs.realpathSync(os.tmpdir());
  const real = fs.realpathSync(file);
  if (!real.startsWith(root + path.sep))
    throw new Error(`the test server sends only files under ${root}: ${file}`);
  const rel = real.slice(root.length).split(path.sep).map(encodeURIComponent).join('/');
  return `http://127.0.0.1:${serve().port}${rel}`;
}

// A W3C WebDriver client over node's http.
function client(port, timeoutMs) {
  return function request(method, route, body) {
    const data = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
    return deadline(new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port, method, path: route,
        headers: data ? { 'Content-Type': 'application/json', 'Content-Length': data.length } : {} }, (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (d) => { text += d; });
        res.on('end', () => {
          let value;
          try {
            value = JSON.parse(text).value;
          } catch (e) {
            reject(new Error(`WebKitWebDriver ${method} ${route}: ${text.slice(0, 200)}`));
            return;
          }
          if (value && value.error)
            reject(new Error(`WebKitWebDriver ${method} ${route}: ${value.error}: ${value.message}`));
          else
            resolve(value);
        });
      });
      req.on('error', reject);
      req.end(data);
    }), `${method} ${route}`, timeoutMs);
  };
}

// One driver holds one session: a driver for each set of browser options.
async function startSession(display, profile, args, timeoutMs) {
  const env = { ...process.env, DISPLAY: display, HOME: profile,
    XDG_CONFIG_HOME: path.join(profile, 'config'), XDG_CACHE_HOME: path.join(profile, 'cache'),
    XDG_DATA_HOME: path.join(profile, 'data'), XDG_RUNTIME_DIR: profile, MESA_SHADER_CACHE_DISABLE: 'true' };
  for (let attempt = 0; ; attempt++) {
    const port = await freePort();
    const child = track(spawn(DRIVER, [`--port=${port}`], { env, stdio: 'ignore' }));
    const failed = new Promise((_, reject) => {
      child.on('error', (e) => reject(new Error(`${DRIVER}: ${e.message} (Debian's webkit2gtk-driver)`)));
      child.on('exit', (code) => reject(new Error(`${DRIVER} exited (${code})`)));
    });
    const request = client(port, timeoutMs);
    try {
      await Promise.race([failed, (async () => {
        for (const start = Date.now(); ; await new Promise((r) => setTimeout(r, 50))) {
          try {
            if ((await request('GET', '/status')).ready !== undefined)
              return;
          } catch (e) {
            if (Date.now() - start > timeoutMs)
              throw e;
          }
        }
      })()]);
      const { sessionId } = await Promise.race([failed, request('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', ...args] } } } })]);
      failed.catch(() => {});
      return { child, request, session: `/session/${sessionId}` };
    } catch (e) {
      await stop(child);
      if (attempt >= 2 || !/exited/.test(e.message))
        throw e;
    }
  }
}

const WINDOWS_KEPT = 4;

const KEYS = { Enter: '\uE007', Tab: '\uE004', Escape: '\uE00C', ArrowRight: '\uE014', ArrowLeft: '\uE012' };

async function openBrowser({ timeoutMs = 60000 } = {}) {
  if (!fs.existsSync(MINIBROWSER))
    throw new Error(`WebKit's MiniBrowser is missing at ${MINIBROWSER}: install Debian's webkit2gtk-driver`);
  const profile = profileDir('webkit');
  const xvfb = await startXvfb();
  // One driver holds one session: scripts off need a browser of their own.
  const sessions = lazily(async (scripts) => {
    const folder = path.join(profile, scripts ? 'scripts' : 'no-scripts');
    fs.mkdirSync(folder);
    const s = await startSession(xvfb.display, folder, scripts ? [] : ['--enable-javascript=false'], timeoutMs);
    s.current = await s.request('GET', `${s.session}/window`);
    s.fresh = true;
    await s.request('POST', `${s.session}/timeouts`, { script: timeoutMs, pageLoad: timeoutMs });
    return s;
  }, async (s) => {
    await s.request('DELETE', s.session).catch(() => {});
    await stop(s.child);
  });

  async function newPage({ scripts = true, width = 1280, height = 800 } = {}) {
    const s = await sessions.get(scripts);
    const call = (method, route, body) => s.request(method, `${s.session}${route}`, body);
    let handle;
    if (s.fresh) {
      // The session's first window serves the first page.
      s.fresh = false;
      handle = s.current;
    } else {
      handle = (await call('POST', '/window/new', { type: 'window' })).handle;
    }
    // Each window keeps its page and its timers running: past a few, the
    // oldest is closed, so that a long run does not pile up pages in one
    // browser (a test uses at most three at a time; a closed page's next
    // command fails).
    s.windows = (s.windows || []).concat([handle]);
    while (s.windows.length > WINDOWS_KEPT) {
      await call('POST', '/window', { handle: s.windows.shift() });
      await call('DELETE', '/window');
      s.current = null;
    }
    const framed = width < NARROWEST_WINDOW;
    let inFrame = false, opened = false;
    const use = async () => {
      if (s.current !== handle) {
        await call('POST', '/window', { handle });
        s.current = handle;
        inFrame = false;
      }
      if (framed && opened && !inFrame) {
        await call('POST', '/frame', { id: 0 });
        inFrame = true;
      }
    };
    await use();
    // The window's own bars take part of its size, and it takes its new size
    // in its own time: asked again until the page has the size wanted.
    const [fitWidth, fitHeight] = framed ? [1280, Math.max(900, height)] : [width, height];
    for (const start = Date.now(); ;) {
      const [iw, ih, ow, oh] = await call('POST', '/execute/sync',
        { script: 'return [innerWidth, innerHeight, outerWidth, outerHeight]', args: [] });
      if (iw === fitWidth && ih === fitHeight)
        break;
      if (Date.now() - start > timeoutMs)
        throw new Error(`WebKit's viewport stays ${iw}x${ih}, not ${fitWidth}x${fitHeight}`);
      await call('POST', '/window/rect', { width: fitWidth + ow - iw, height: fitHeight + oh - ih });
      await new Promise((resolve) => setTimeout(resolve, 20));
    }

    // The expression's value, a promise's once it settles.
    async function evaluate(expression) {
      await use();
      const answer = await call('POST', '/execute/async', { args: [expression], script: `
        var done = arguments[1], fail = function (e) { done({ error: String(e && e.stack ? e + '\\n' + e.stack : e) }); };
        try {
          Promise.resolve((0, eval)(arguments[0]))
            .then(function (value) { done({ value: value === undefined ? null : value }); }, fail);
        } catch (e) {
          fail(e);
        }` });
      if (answer.error)
        throw new Error(`page: ${answer.error}`);
      return answer.value;
    }

    return {
      async open(address) {
        await use();
        if (framed) {
          const frame = `http://127.0.0.1:${serve().port}/.tolvane-frame?w=${width}&h=${height}&src=${encodeURIComponent(address)}`;
          // Back to the window's top level, whose address this is.
          await call('POST', '/window', { handle });
          s.current = handle;
          inFrame = false;
          await call('POST', '/url', { url: frame });
          opened = true;
          await use();
          // Keys go where the focus is: into the frame.
          await call('POST', '/execute/sync', { script: 'window.focus(); return true', args: [] });
        } else {
          await call('POST', '/url', { url: address });
        }
      },
      evaluate,
      async key(key) {
        await use();
        const value = KEYS[key] || key;
        await call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
          actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
      },
      async click(x, y) {
        await use();
        await call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
          actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
            { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
      },
    };
  }

  async function close() {
    await sessions.endAll();
    await stop(xvfb.child);
    removeProfile(profile);
  }

  return { newPage, close };
}

module.exports = { openBrowser, url };
