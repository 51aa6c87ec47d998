// Headless Chromium for the web tests: --dump-dom runs, and a small client of
// the DevTools protocol over --remote-debugging-pipe for what a dump cannot
// show (a page with scripts switched off, keys pressed by a reader).
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir } = require('./helpers.js');
const { deadline, track, profileDir, removeProfile } = require('./processes.js');

const CHROMIUM = process.env.CHROMIUM || 'chromium';

function flags(userDataDir) {
  const list = ['--headless', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--hide-scrollbars', `--user-data-dir=${userDataDir}`];
  if (typeof process.getuid === 'function' && process.getuid() === 0)
    list.push('--no-sandbox');
  return list;
}

function withProfile(fn) {
  const dir = tempDir('chromium');
  const done = () => fs.rmSync(dir, { recursive: true, force: true });
  let result;
  try {
    result = fn(dir);
  } catch (e) {
    done();
    throw e;
  }
  if (result && typeof result.then === 'function')
    return result.finally(done);
  done();
  return result;
}

// The DOM of the page after virtualMs of virtual time.
function dumpDom(url, virtualMs, { timeoutMs = 120000 } = {}) {
  return withProfile((dir) => execFileSync(CHROMIUM,
    [...flags(dir), `--virtual-time-budget=${virtualMs}`, '--dump-dom', url],
    { encoding: 'utf8', timeout: timeoutMs, killSignal: 'SIGKILL',
      maxBuffer: 64 * 1024 * 1024, stdio: ['ignore', 'pipe', 'ignore'] }));
}

function screenshot(url, file, { width = 1280, height = 800, virtualMs = 5000 } = {}) {
  withProfile((dir) => execFileSync(CHROMIUM,
    [...flags(dir), `--window-size=${width},${height}`, `--virtual-time-budget=${virtualMs}`,
      `--screenshot=${file}`, url],
    { timeout: 120000, killSignal: 'SIGKILL', stdio: 'ignore' }));
}

// A browser driven over the DevTools protocol; every call has a deadline.
async function openBrowser({ timeoutMs = 60000 } = {}) {
  const dir = profileDir('chromium');
  const child = spawn(CHROMIUM, [...flags(dir), '--remote-debugging-pipe', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  track(child);
  const toBrowser = child.stdio[3], fromBrowser = child.stdio[4];
  let nextId = 1, pending = new Map(), listeners = [], buffered = '', exited = false;

  function failAll(error) {
    for (const { reject } of pending.values())
      reject(error);
    pending.clear();
  }
  child.on('exit', () => {
    exited = true;
    failAll(new Error('chromium exited'));
  });
  child.on('error', failAll);
  fromBrowser.setEncoding('utf8');
  fromBrowser.on('data', (chunk) => {
    buffered += chunk;
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error)
          reject(new Error(`${message.error.message} (${message.error.code})`));
        else
          resolve(message.result);
      } else if (message.method) {
        for (const listener of listeners.slice())
          listener(message);
      }
    }
  });

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    const message = { id, method, params };
    if (sessionId)
      message.sessionId = sessionId;
    const reply = new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    toBrowser.write(JSON.stringify(message) + '\0');
    return deadline(reply, method, timeoutMs);
  }

  function once(method, sessionId) {
    return deadline(new Promise((resolve) => {
      const listener = (message) => {
        if (message.method === method && message.sessionId === sessionId) {
          listeners = listeners.filter((l) => l !== listener);
          resolve(message.params);
        }
      };
      listeners.push(listener);
    }), method, timeoutMs);
  }

  async function newPage({ scripts = true } = {}) {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => send(method, params, sessionId);
    await call('Page.enable');
    if (!scripts)
      await call('Emulation.setScriptExecutionDisabled', { value: true });
    return {
      async open(url) {
        const loaded = once('Page.loadEventFired', sessionId);
        await call('Page.navigate', { url });
        await loaded;
      },
      async evaluate(expression) {
        const { result, exceptionDetails } = await call('Runtime.evaluate',
          { expression, returnByValue: true, awaitPromise: true });
        if (exceptionDetails)
          throw new Error(`page: ${exceptionDetails.text} ${JSON.stringify(exceptionDetails.exception)}`);
        return result.value;
      },
      async key(key, code, keyCode) {
        const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
        const text = key === 'Enter' ? '\r' : key.length === 1 ? key : undefined;
        await call('Input.dispatchKeyEvent', { type: 'keyDown', ...base, text });
        await call('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
      },
      // Lets budgetMs of the page's time pass at once.
      async passTime(budgetMs) {
        const expired = once('Emulation.virtualTimeBudgetExpired', sessionId);
        await call('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: budgetMs });
        await expired;
      },
      call,
    };
  }

  async function close() {
    if (!exited) {
      const gone = new Promise((resolve) => child.once('exit', resolve));
      send('Browser.close').catch(() => {});
      const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
      await gone;
      clearTimeout(timer);
    }
    removeProfile(dir);
  }

  return { newPage, close };
}

module.exports = { dumpDom, screenshot, openBrowser };
