// What the web tests share: pages made by tolvane-page, and the runtime
// loaded into a script context the way a page loads it.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const assert = require('node:assert');

const SCRIPTS = path.join(__dirname, '..', '..', 'web', 'scripts');
const TOLVANE_PAGE = process.env.TOLVANE_PAGE;

function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `tolvane-${tag}-`));
}

// Writes the typed lines (latin1 strings, one byte a character) as INPUT and
// runs tolvane-page on them; returns the page's path.
function makePage(dir, lines, { withScripts = true, name = 'poema.html' } = {}) {
  const input = path.join(dir, 'versos.txt');
  const output = path.join(dir, name);
  fs.writeFileSync(input, Buffer.from(lines.join('\r\n') + '\r\n', 'latin1'));
  execFileSync(TOLVANE_PAGE, [...(withScripts ? ['--with-scripts'] : []), input, output],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  return output;
}

// Bytes as a browser reads a page that declares ISO-8859-1: as windows-1252.
// (Node's own decoder reads 0x80 to 0x9F as ISO-8859-1 does.)
const CP1252_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];
function decode1252(bytes) {
  let text = '';
  for (const b of bytes)
    text += String.fromCharCode(b >= 0x80 && b < 0xa0 ? CP1252_HIGH[b - 0x80] : b);
  return text;
}

function readPage(file) {
  return decode1252(fs.readFileSync(file));
}

function inlineScript(page) {
  const open = '<script language="JavaScript" type="text/javascript">';
  const start = page.indexOf(open);
  if (start < 0)
    throw new Error('the page has no script of its own');
  return page.slice(start + open.length, page.lastIndexOf('</script>'));
}

// A context holding aleatorio.js and tools.js, as the page's head loads them.
// extras become globals of the context (crypto, location, document ...).
function loadRuntime(extras = {}) {
  const context = vm.createContext({ crypto: globalThis.crypto, ...extras });
  for (const name of ['aleatorio.js', 'tools.js']) {
    vm.runInContext(fs.readFileSync(path.join(SCRIPTS, name), 'utf8'), context,
      { filename: name });
  }
  return context;
}

// A generated page's own script running over the runtime: each draw() is one
// hazlo() and gives the body's new content.
function runPage(page, extras = {}) {
  const body = { innerHTML: '' };
  const timers = { set: 0, cleared: 0 };
  const context = loadRuntime({
    document: { body },
    setInterval: () => ++timers.set,
    clearInterval: () => ++timers.cleared,
    ...extras,
  });
  vm.runInContext(inlineScript(page), context, { filename: 'poema.html' });
  return {
    context,
    timers,
    draw() {
      vm.runInContext('hazlo()', context);
      return body.innerHTML;
    },
  };
}

// The verses' values as the page's script holds them (framing included).
function pageElements(page) {
  const open = 'function hazlo () {var estribillo = new Array (';
  const start = page.indexOf(open) + open.length;
  const end = page.indexOf(');var anclados = new Array();');
  return vm.runInNewContext('[' + page.slice(start, end) + ']');
}

// A fake crypto whose numbers come from a counter-driven sequence.
function fakeCrypto(start = 1) {
  let x = start >>> 0;
  const calls = { count: 0 };
  return {
    calls,
    getRandomValues(array) {
      calls.count++;
      for (let i = 0; i < array.length; i++) {
        x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
        array[i] = x;
      }
      return array;
    },
  };
}

const SPANISH_LINKING_WORDS = ['y', 'e', 'o', 'u', 'ni', 'pero', 'mientras', 'como', 'cuando', 'aunque'];
const ENGLISH_LINKING_WORDS = ['and', 'or', 'but', 'nor', 'while', 'as', 'when', 'though'];
const LINKING_WORDS = [...SPANISH_LINKING_WORDS, ...ENGLISH_LINKING_WORDS];

// The verse as the poem may show it: as it is, or after a linking word (with
// a capital or not), the verse's first letter lowered when the word took it.
function shownAs(line, verse) {
  if (line === verse)
    return { linked: null };
  const lead = /^\s*/.exec(verse)[0];
  if (!line.startsWith(lead))
    return null;
  const m = /^([A-Za-z]+) ([\s\S]*)$/.exec(line.slice(lead.length));
  if (!m || !LINKING_WORDS.includes(m[1].toLowerCase()))
    return null;
  const own = verse.slice(lead.length);
  if (m[2] === own)
    return { linked: m[1] };
  const lowered = own.replace(/^((?:<[^>]*>|\s)*)(.)/, (all, pre, c) => pre + c.toLowerCase());
  if (lowered !== own && m[2] === lowered)
    return { linked: m[1], lowered: true };
  return null;
}

// A text file of verse as Tolvane reads one (Windows-1252, CR LF): its name,
// its lines as typed (latin1 strings, one byte a character, for makePage)
// and as a browser reads them (windows-1252). Empty lines (stanza breaks)
// are dropped, as the program drops them.
function readText(file) {
  const typed = fs.readFileSync(file, 'latin1').split('\r\n');
  assert.strictEqual(typed.pop(), '', `${file} ends in CR LF`);
  assert.ok(typed.every((l) => !l.includes('\n') && !l.includes('\r')), `${file}: one verse a line, CR LF`);
  const lines = typed.filter((l) => l !== '');
  return { name: path.basename(file).replace(/\.txt$/, ''), typed: lines,
    lines: lines.map((l) => decode1252(Buffer.from(l, 'latin1'))), stanzas: lines.length < typed.length };
}

// The verse of a folder of texts: tests/web/corpus (no empty lines there),
// or the judged texts.
const CORPUS = path.join(__dirname, 'corpus');
const JUDGED = path.join(__dirname, 'judged', 'texts');
function corpus(folder = CORPUS) {
  return fs.readdirSync(folder).filter((f) => f.endsWith('.txt')).sort().map((file) => {
    const text = readText(path.join(folder, file));
    assert.ok(folder !== CORPUS || !text.stanzas, `${file}: no empty lines in the corpus`);
    return text;
  });
}

// The largest table the page holds: 255 verses of 2047 plain bytes.
function largestVerses() {
  return Array.from({ length: 255 }, (_, k) => {
    let line = `verso ${k + 1}`;
    while (line.length < 2047)
      line += ' lejos';
    return line.slice(0, 2047);
  });
}

module.exports = {
  corpus, readText, JUDGED, largestVerses,
  SCRIPTS, TOLVANE_PAGE, tempDir, makePage, decode1252, readPage, inlineScript, loadRuntime,
  runPage, pageElements, fakeCrypto, shownAs, LINKING_WORDS, SPANISH_LINKING_WORDS, ENGLISH_LINKING_WORDS,
};
