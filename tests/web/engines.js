// The browser the web tests drive, named by TOLVANE_ENGINE (chromium by
// default): Chromium over the DevTools protocol (chromium.js), Firefox ESR
// over WebDriver BiDi (firefox.js), WebKit over W3C WebDriver (webkit.js).
// The tests see one browser and one page, the same in all three:
//
//   engine.url(file)           the address to open a page file at
//   engine.openBrowser()       { newPage(options), close() }
//   engine.browserForFile()    { newPage(options) }, open for the file's tests
//     newPage({ width, height, mobile, touch, scripts, media, reducedMotion })
//       open(url), evaluate(expression), key(key, code, keyCode),
//       click(x, y), passTime(ms)
//   engine.dumpDom(url, ms)    the document after ms of the page's time
//
// What differs between the engines is said here, and only here.
'use strict';
const fs = require('node:fs');
const { pathToFileURL } = require('node:url');
const inPage = require('./in-page.js');

const NAMES = ['chromium', 'firefox', 'webkit'];
const name = process.env.TOLVANE_ENGINE || 'chromium';
if (!NAMES.includes(name))
  throw new Error(`TOLVANE_ENGINE=${name}: one of ${NAMES.join(', ')}`);

// How each engine differs where the tests can see it. Alike in all three,
// so the tests ask the same of each: a button clicked with the mouse takes
// the focus (WebKitGTK does so; Safari on a Mac would not), Tab reaches the
// buttons, the field the E key opens matches :focus-visible, and the
// layout holds with each engine's stand-in for Verdana (no engine here has
// the font; the tests measure boxes, never widths of text). Keys and clicks
// reach the page as a reader's would in each: the DevTools protocol's input
// events, WebDriver BiDi's and W3C WebDriver's actions.
const DIFFERENCES = {
  chromium: {
    // Pages from file://. Screen size, touch and media come from the
    // DevTools protocol's emulation; time from its virtual time.
    fileUrls: true,
    // What the page records for an error thrown by a timer's code.
    errorText: (message) => new RegExp(`^Uncaught Error: ${message} \\(poema\\.html:1\\)$`),
  },
  firefox: {
    // Pages from file://. Over WebDriver BiDi Firefox sets the viewport but
    // emulates neither media (print, reduced motion) nor a coarse pointer:
    // those are put in force in the page's own style sheets (in-page.js).
    // No virtual time: a clock of the test's own runs in the page before
    // its scripts. The page ignores the viewport a phone would obey, so
    // "mobile" is the screen's size alone. Firefox's messages say no
    // "Uncaught".
    fileUrls: true,
    errorText: (message) => new RegExp(`^Error: ${message} \\(poema\\.html:1\\)$`),
  },
  webkit: {
    // WebKitGTK takes a local page with an XHTML doctype for XML and fails
    // on its head: the pages go through the test's own loopback server
    // (webkit.js), which puts the test's clock in as the first script. The
    // window cannot be narrower than its toolbar: narrower screens are a
    // frame of that size. Media, a coarse pointer and "mobile" as in
    // Firefox. An error the test's clock passes on names no file a reader
    // would see ("undefined").
    fileUrls: false,
    errorText: (message) => new RegExp(`^Error: ${message} \\(undefined:1\\)$`),
  },
}[name];

const driver = () => require(`./${name}.js`);

// Each engine's program, where the tests are told it is, and its package.
const PROGRAMS = {
  chromium: ['CHROMIUM', 'chromium', 'chromium'],
  firefox: ['FIREFOX', '/usr/bin/firefox-esr', 'firefox-esr'],
  webkit: ['WEBKIT_WEBDRIVER', 'WebKitWebDriver', 'webkit2gtk-driver'],
};

// A missing browser fails the test and names what to install: one CMake did
// not find, or a path that is not there.
function checkProgram() {
  const [variable, fallback, pkg] = PROGRAMS[name];
  const program = process.env[variable] || fallback;
  if (/NOTFOUND$/.test(program) || (program.includes('/') && !fs.existsSync(program)))
    throw new Error(`${name} is missing (${variable}=${program}): install Debian's ${pkg} (tools/setup.sh)`);
}

function url(file) {
  return DIFFERENCES.fileUrls ? pathToFileURL(file).href : driver().url(file);
}

// A test that spoke the DevTools protocol to its page is told what to ask
// for instead, in every engine.
function devtoolsOnly(method) {
  throw new Error(`page.call(${JSON.stringify(method)}): the DevTools protocol is Chromium's alone; ` +
    'ask browser.newPage({ width, height, mobile, touch, media, reducedMotion }) and use page.click(x, y)');
}

async function chromiumBrowser(options) {
  const chromium = require('./chromium.js');
  const browser = await chromium.openBrowser(options);
  return {
    async newPage({ scripts = true, width = 1280, height = 800, mobile = false, touch = false,
      media = '', reducedMotion = false } = {}) {
      const page = await browser.newPage({ scripts });
      // The page in front: a page behind others gets no animation frames.
      await page.call('Page.bringToFront');
      await page.call('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile });
      if (touch)
        await page.call('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
      if (media || reducedMotion) {
        await page.call('Emulation.setEmulatedMedia', { media,
          features: reducedMotion ? [{ name: 'prefers-reduced-motion', value: 'reduce' }] : [] });
      }
      return {
        open: page.open,
        evaluate: page.evaluate,
        key: page.key,
        passTime: page.passTime,
        call: devtoolsOnly,
        async click(x, y) {
          for (const type of ['mousePressed', 'mouseReleased'])
            await page.call('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
        },
      };
    },
    close: browser.close,
  };
}

// Firefox and WebKit pages: media and a coarse pointer put in force in the
// page's style sheets once it has loaded, the page's time moved on by the
// test's clock (in-page.js).
async function driverBrowser(options) {
  const browser = await driver().openBrowser(options);
  return {
    async newPage({ scripts = true, width, height, touch = false, media = '', reducedMotion = false } = {}) {
      const page = await browser.newPage({ scripts, width, height });
      const emulate = { coarse: touch, media, reducedMotion };
      return {
        ...page,
        call: devtoolsOnly,
        async open(url) {
          await page.open(url);
          if (scripts && (touch || media || reducedMotion))
            await page.evaluate(`${inPage.emulateMedia}(${JSON.stringify(emulate)})`);
        },
        async passTime(ms) {
          await page.evaluate(`__tolvaneClock.pass(${Number(ms)}), true`);
        },
      };
    },
    close: browser.close,
  };
}

function openBrowser(options) {
  checkProgram();
  return name === 'chromium' ? chromiumBrowser(options) : driverBrowser(options);
}

// One browser for a test file: opened before its first test, closed after
// its last.
function browserForFile(options) {
  const { before, after } = require('node:test');
  let browser = null;
  before(async () => {
    browser = await openBrowser(options);
  });
  after(async () => {
    if (browser)
      await browser.close();
  });
  return { newPage: (pageOptions) => browser.newPage(pageOptions) };
}

async function dumpDom(address, virtualMs) {
  if (name === 'chromium') {
    checkProgram();
    return require('./chromium.js').dumpDom(address, virtualMs);
  }
  const browser = await openBrowser();
  try {
    const page = await browser.newPage();
    await page.open(address);
    await page.passTime(virtualMs);
    return await page.evaluate('document.documentElement.outerHTML');
  } finally {
    await browser.close();
  }
}

module.exports = { name, url, openBrowser, browserForFile, dumpDom, differences: DIFFERENCES };
