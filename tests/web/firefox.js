// Firefox for the web tests: Debian's Firefox ESR, headless, driven over
// WebDriver BiDi by puppeteer-core (tools/setup-web.sh installs it into
// build/web-tools), each browser with a fresh profile of its own.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { tempDir } = require('./helpers.js');
const inPage = require('./in-page.js');

const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
const PUPPETEER = process.env.PUPPETEER_CORE ||
  path.join(__dirname, '..', '..', 'build', 'web-tools', 'node_modules', 'puppeteer-core');

const running = new Set();
process.on('exit', () => {
  for (const child of running)
    child.kill('SIGKILL');
});

function deadline(promise, what, ms) {
  let timer;
  return Promise.race([promise, new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms);
  })]).finally(() => clearTimeout(timer));
}

async function openBrowser({ timeoutMs = 60000 } = {}) {
  if (!fs.existsSync(PUPPETEER))
    throw new Error(`puppeteer-core is missing at ${PUPPETEER}: run tools/setup-web.sh`);
  const puppeteer = require(PUPPETEER);
  const profile = tempDir('firefox');
  // Over WebDriver BiDi this Firefox cannot switch a page's scripts off: a
  // page without them is in a browser of its own, started with them off.
  const browsers = new Map();
  function browserFor(scripts) {
    if (!browsers.has(scripts)) {
      const folder = path.join(profile, scripts ? 'scripts' : 'no-scripts');
      fs.mkdirSync(folder);
      browsers.set(scripts, deadline(puppeteer.launch({
        browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: folder,
        protocolTimeout: timeoutMs,
        // The tests read the page's own style sheets (scripts/tools.css
        // beside the page) to put media in force: one origin for the
        // page's folder.
        extraPrefsFirefox: { 'security.fileuri.strict_origin_policy': false, 'javascript.enabled': scripts },
      }), 'Firefox to start', timeoutMs).then((browser) => {
        const child = browser.process();
        if (child) {
          running.add(child);
          child.on('exit', () => running.delete(child));
        }
        return browser;
      }));
    }
    return browsers.get(scripts);
  }
  await browserFor(true);
  let closed = false;

  async function newPage({ scripts = true, width = 1280, height = 800, emulate = {} } = {}) {
    const page = await (await browserFor(scripts)).newPage();
    page.setDefaultTimeout(timeoutMs);
    await page.setViewport({ width, height });
    if (scripts)
      await page.evaluateOnNewDocument(`${inPage.pageClock}()`);
    const evaluate = (expression) => deadline(page.evaluate(expression), 'evaluate', timeoutMs);
    return {
      async open(url) {
        await page.goto(url, { waitUntil: 'load' });
        if (scripts && Object.keys(emulate).length)
          await evaluate(`${inPage.emulateMedia}(${JSON.stringify(emulate)})`);
      },
      async evaluate(expression) {
        const value = await evaluate(expression);
        return value === undefined ? null : value;
      },
      key: (key) => page.keyboard.press(key),
      click: (x, y) => page.mouse.click(x, y),
      async passTime(ms) {
        await evaluate(`__tolvaneClock.pass(${Number(ms)}), true`);
      },
    };
  }

  async function close() {
    if (closed)
      return;
    closed = true;
    for (const started of browsers.values()) {
      const browser = await started.catch(() => null);
      if (!browser)
        continue;
      await deadline(browser.close(), 'Firefox to close', 20000).catch(() => {
        if (browser.process())
          browser.process().kill('SIGKILL');
      });
    }
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }

  return { newPage, close };
}

module.exports = { openBrowser };
