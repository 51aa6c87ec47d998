// Firefox for the web tests: Debian's Firefox ESR, headless, driven over
// WebDriver BiDi by puppeteer-core (tools/setup-web.sh installs it into
// build/web-tools), each browser with a fresh profile of its own.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { deadline, track, lazily, profileDir, removeProfile } = require('./processes.js');
const inPage = require('./in-page.js');

const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
const PUPPETEER = process.env.PUPPETEER_CORE ||
  path.join(__dirname, '..', '..', 'build', 'web-tools', 'node_modules', 'puppeteer-core');

async function openBrowser({ timeoutMs = 60000 } = {}) {
  if (!fs.existsSync(PUPPETEER))
    throw new Error(`puppeteer-core is missing at ${PUPPETEER}: run tools/setup-web.sh`);
  const puppeteer = require(PUPPETEER);
  const profile = profileDir('firefox');
  // Over WebDriver BiDi this Firefox cannot switch a page's scripts off: a
  // page without them is in a browser of its own, started with them off.
  const browsers = lazily(async (scripts) => {
    const folder = path.join(profile, scripts ? 'scripts' : 'no-scripts');
    fs.mkdirSync(folder);
    const browser = await deadline(puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: folder,
      protocolTimeout: timeoutMs,
      // The tests read the page's own style sheets (scripts/tools.css beside
      // the page) to put media in force: one origin for the page's folder.
      extraPrefsFirefox: { 'security.fileuri.strict_origin_policy': false, 'javascript.enabled': scripts },
    }), 'Firefox to start', timeoutMs);
    if (browser.process())
      track(browser.process());
    return browser;
  }, (browser) => deadline(browser.close(), 'Firefox to close', 20000).catch(() => {
    if (browser.process())
      browser.process().kill('SIGKILL');
  }));
  await browsers.get(true);

  async function newPage({ scripts = true, width = 1280, height = 800 } = {}) {
    const page = await (await browsers.get(scripts)).newPage();
    page.setDefaultTimeout(timeoutMs);
    await page.setViewport({ width, height });
    if (scripts)
      await page.evaluateOnNewDocument(`${inPage.pageClock}()`);
    return {
      open: (url) => page.goto(url, { waitUntil: 'load' }),
      async evaluate(expression) {
        const value = await deadline(page.evaluate(expression), 'evaluate', timeoutMs);
        return value === undefined ? null : value;
      },
      key: (key) => page.keyboard.press(key),
      click: (x, y) => page.mouse.click(x, y),
    };
  }

  async function close() {
    await browsers.endAll();
    removeProfile(profile);
  }

  return { newPage, close };
}

module.exports = { openBrowser };
