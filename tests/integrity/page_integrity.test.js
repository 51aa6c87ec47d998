// Pages of generated texts read by a real script engine and an HTML script
// tokenizer: every typed line must reach the page's script as one string of
// the value that was typed, once, in the order drawn, and nothing typed may
// end the script element early or break the script.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const { tempDir } = require('../web/helpers.js');

const TOLVANE_PAGE = process.env.TOLVANE_PAGE;
const TEXTS = 3000;
const SCRIPT_OPEN = '<script language="JavaScript" type="text/javascript">';

// The companion builds each page as the first poem command of a run would.
// The texts go through files in a temporary folder, a few shells running the
// companion over them side by side: one spawn from node per text would cost
// more than all the checks.
async function runAll(texts) {
  const dir = tempDir('integrity');
  try {
    const names = texts.map((text, i) => {
      const name = path.join(dir, String(i));
      fs.writeFileSync(name, text);
      return name;
    });
    const shells = Math.max(1, Math.min(os.cpus().length, names.length));
    const loop = 'page="$1"; shift; for f; do "$page" "$f" "$f.html" 2>"$f.err"; echo $? >"$f.rc"; done';
    await Promise.all(Array.from({ length: shells }, (_, w) => new Promise((resolve, reject) => {
      const mine = names.filter((_, i) => i % shells === w);
      const child = spawn('sh', ['-c', loop, 'sh', TOLVANE_PAGE, ...mine], { stdio: 'inherit' });
      child.on('error', reject);
      child.on('close', (status) => (status === 0 ? resolve() : reject(new Error(`shell ${status}`))));
    })));
    return names.map((name) => ({
      status: Number(fs.readFileSync(name + '.rc', 'latin1')),
      page: fs.existsSync(name + '.html') ? fs.readFileSync(name + '.html').toString('latin1') : '',
      stderr: fs.readFileSync(name + '.err', 'latin1'),
    }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// mulberry32: small, fixed-seed, the same sequence everywhere.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  return { int, pick };
}

const BREAKS = ['\r\n', '\r\n', '\n', '\r', '\r\r\n', '\n\n', '\n\r', '\r\n\r\n'];
const QUOTES = ["'", '"', "\\'", '\\"', "''", '""', 'a', ' '];
const HEX = ['\\x', '\\x4', '\\x41', '\\xg1', '\\xFf', '\\u', '\\u1', '\\u12', '\\u123',
  '\\u00e9', '\\uD83D\\uDE00', '\\uD800', '\\u{', '\\u{}', '\\u{41}', '\\u{10FFFF}',
  '\\u{110000}', '\\u{0000000000041}', '\\u{12', '\\u{g}', '}', '{', '0', 'F'];
const MARKUP = ['</script', '</script>', '</script ', '</script/', '<\\/script', '<</script',
  '</scr', '<script>', '<!--', '-->', '<!-- <script>', '--!>', '<', '>', '&', '&amp;', '/'];
const ESCAPES = ['\\n', '\\t', '\\r', '\\b', '\\f', '\\v', '\\0', '\\08', '\\101', '\\47',
  '\\400', '\\8', '\\9', '\\q', '\\ ', '\\\xe9'];

function randomCase(g, word) {
  return Array.from(word, (c) => (g.int(2) ? c.toUpperCase() : c)).join('');
}

// One piece of a text, from the kind of text being made.
function piece(g, kind) {
  switch (kind) {
    case 'bytes':
      return String.fromCharCode(g.int(4) ? 1 + g.int(255) : g.pick([0, 10, 13, 13, 92, 34, 39, 60]));
    case 'quotes':
      return g.pick(QUOTES);
    case 'backslashes':
      return '\\'.repeat(1 + g.int(9)) + g.pick(['', '', "'", '"', 'x', 'u', 'n', 'x41', 'u0041', 'a', '7']);
    case 'hex':
      return g.pick(HEX);
    case 'markup':
      return randomCase(g, g.pick(MARKUP));
    case 'high':
      return String.fromCharCode(128 + g.int(128));
    case 'escapes':
      return g.pick(ESCAPES);
    default:
      throw new Error(kind);
  }
}

const KINDS = ['bytes', 'quotes', 'backslashes', 'hex', 'markup', 'high', 'escapes'];

// A text of lines, with line breaks of every kind between, before and after
// them. A lone carriage return joins two lines, and random bytes may hold
// breaks of their own: fits() keeps the texts the table takes.
function makeText(g) {
  const kinds = g.int(3) ? [g.pick(KINDS)] : KINDS;
  const lines = g.int(20) ? 1 + g.int(12) : 1 + g.int(255);
  let text = g.int(4) ? '' : g.pick(BREAKS);
  for (let k = 0; k < lines; k++) {
    let line = '';
    const pieces = g.int(10) ? g.int(12) : g.int(150);
    for (let p = 0; p < pieces; p++) {
      const add = piece(g, g.pick(kinds));
      if (line.length + add.length > 1000) break;
      line += add;
    }
    text += line + g.pick(BREAKS);
  }
  return text;
}

// The lines the cleaning must leave, without the builder's code.
function cleanLines(text) {
  const t = text.split('\0')[0].replace(/\r/g, '');
  const lines = t.split('\n').filter((l) => l !== '');
  return lines.length ? lines : [''];
}

// At most 255 lines, none longer than 1000 bytes, so that none can pass
// 2047 bytes once escaped.
function fits(lines) {
  return lines.length <= 255 && lines.every((l) => l.length <= 1000);
}

// What the script must see for a typed line: the user's own escapes read by
// the engine itself; backslashes pair from the left; an unpaired backslash
// that would break the literal (at the end, before a quote, before a \x or
// \u that makes no escape) stands as typed.
const engine = vm.createContext({});
const readCache = new Map();
function engineRead(escape) {
  let v = readCache.get(escape);
  if (v === undefined) {
    v = vm.runInContext('"' + escape + '"', engine);
    readCache.set(escape, v);
  }
  return v;
}

function typedValue(line) {
  let out = '';
  for (let i = 0; i < line.length;) {
    const c = line[i];
    if (c !== '\\') {
      out += c;
      i++;
      continue;
    }
    const next = line[i + 1];
    if (next === '\\') {
      out += '\\';
      i += 2;
      continue;
    }
    if (next === undefined || next === "'" || next === '"') {
      out += '\\';
      i++;
      continue;
    }
    let m;
    if (next === 'x' || next === 'u') {
      m = /^\\(x[0-9a-fA-F]{2}|u[0-9a-fA-F]{4}|u\{[0-9a-fA-F]+\})/.exec(line.slice(i, i + 64));
      if (m && m[1][1] === '{' && parseInt(m[1].slice(2, -1), 16) > 0x10ffff) m = null;
      if (!m) {
        out += '\\';
        i++;
        continue;
      }
    } else {
      m = /^\\([0-3][0-7]{0,2}|[4-7][0-7]?|[^])/.exec(line.slice(i, i + 4));
    }
    out += engineRead(m[0]);
    i += m[0].length;
  }
  return out;
}

// Where an HTML parser ends the script element whose content starts at
// start: the index of the "<" of its end tag, following the tokenizer's
// script data states (escaped inside "<!--", double escaped after a
// "<script" there), or -1.
function scriptElementEnd(html, start) {
  const alpha = (c) => /^[A-Za-z]$/.test(c);
  const space = (c) => c === '\t' || c === '\n' || c === '\r' || c === '\f' || c === ' ';
  let state = 'data';
  let buffer = '';
  let tagStart = -1;
  for (let i = start; i < html.length; i++) {
    const c = html[i];
    switch (state) {
      case 'data':
        if (c === '<') { state = 'lt'; tagStart = i; }
        break;
      case 'lt':
        if (c === '/') { state = 'endOpen'; buffer = ''; }
        else if (c === '!') state = 'escStart';
        else { state = 'data'; i--; }
        break;
      case 'endOpen':
      case 'escEndOpen':
        if (alpha(c)) { state = state === 'endOpen' ? 'endName' : 'escEndName'; i--; }
        else { state = state === 'endOpen' ? 'data' : 'esc'; i--; }
        break;
      case 'endName':
      case 'escEndName':
        if (alpha(c)) buffer += c.toLowerCase();
        else if ((space(c) || c === '/' || c === '>') && buffer === 'script') return tagStart;
        else { state = state === 'endName' ? 'data' : 'esc'; i--; }
        break;
      case 'escStart':
        if (c === '-') state = 'escStartDash';
        else { state = 'data'; i--; }
        break;
      case 'escStartDash':
        if (c === '-') state = 'escDashDash';
        else { state = 'data'; i--; }
        break;
      case 'esc':
        if (c === '-') state = 'escDash';
        else if (c === '<') { state = 'escLt'; tagStart = i; }
        break;
      case 'escDash':
        if (c === '-') state = 'escDashDash';
        else if (c === '<') { state = 'escLt'; tagStart = i; }
        else state = 'esc';
        break;
      case 'escDashDash':
        if (c === '-') break;
        if (c === '<') { state = 'escLt'; tagStart = i; }
        else if (c === '>') state = 'data';
        else state = 'esc';
        break;
      case 'escLt':
        if (c === '/') { state = 'escEndOpen'; buffer = ''; }
        else if (alpha(c)) { state = 'dblStart'; buffer = ''; i--; }
        else { state = 'esc'; i--; }
        break;
      case 'dblStart':
        if (space(c) || c === '/' || c === '>') state = buffer === 'script' ? 'dbl' : 'esc';
        else if (alpha(c)) buffer += c.toLowerCase();
        else { state = 'esc'; i--; }
        break;
      case 'dbl':
        if (c === '-') state = 'dblDash';
        else if (c === '<') state = 'dblLt';
        break;
      case 'dblDash':
        if (c === '-') state = 'dblDashDash';
        else if (c === '<') state = 'dblLt';
        else state = 'dbl';
        break;
      case 'dblDashDash':
        if (c === '-') break;
        if (c === '<') state = 'dblLt';
        else if (c === '>') state = 'data';
        else state = 'dbl';
        break;
      case 'dblLt':
        if (c === '/') { state = 'dblEnd'; buffer = ''; }
        else { state = 'dbl'; i--; }
        break;
      case 'dblEnd':
        if (space(c) || c === '/' || c === '>') state = buffer === 'script' ? 'esc' : 'dbl';
        else if (alpha(c)) buffer += c.toLowerCase();
        else { state = 'dbl'; i--; }
        break;
      default:
        throw new Error(state);
    }
  }
  return -1;
}

// The page's head and tail, from the page of one known line.
let HEAD;
let TAIL;
async function learnFrame() {
  const [{ status, page }] = await runAll([Buffer.from('probe', 'latin1')]);
  assert.strictEqual(status, 0);
  const element = '"]probe\\n[-"';
  const at = page.indexOf(element);
  assert.ok(at > 0 && page.indexOf(element, at + 1) < 0);
  HEAD = page.slice(0, at);
  TAIL = page.slice(at + element.length);
  assert.ok(HEAD.endsWith('new Array ('));
  assert.ok(TAIL.startsWith(');') && TAIL.endsWith('</html>'));
}

// The order the companion draws for n lines: it depends on n alone, so a
// text of n distinct lines shows it.
const orders = new Map();
async function learnOrders(counts) {
  const wanted = [...counts].filter((n) => !orders.has(n));
  const texts = wanted.map((n) =>
    Buffer.from(Array.from({ length: n }, (_, k) => 'line ' + (k + 1)).join('\r\n'), 'latin1'));
  const results = await runAll(texts);
  wanted.forEach((n, i) => {
    const values = listValues(results[i].page, n);
    const order = values.map((v) => Number(v.slice('line '.length)));
    assert.deepStrictEqual([...order].sort((a, b) => a - b),
      Array.from({ length: n }, (_, k) => k + 1), `order for ${n} lines`);
    orders.set(n, order);
  });
}

// The page's verse list, each element read by the engine and unframed.
function listValues(page, n) {
  assert.ok(page.startsWith(HEAD), 'page starts with the head');
  assert.ok(page.endsWith(TAIL), 'page ends with the tail');
  const list = page.slice(HEAD.length, page.length - TAIL.length);
  assert.ok(!/<\/script/i.test(list), 'no </script in the verse list');
  // Literals hold no line break, so the separators split them exactly.
  const elements = list.split(',\r\n');
  assert.strictEqual(elements.length, n, 'one element per line');
  const whole = vm.runInContext('[' + list + ']', engine);
  assert.strictEqual(whole.length, n, 'the list is n values');
  return elements.map((element, k) => {
    assert.ok(element.startsWith('"]') && element.endsWith('\\n[-"'), `element ${k} framed`);
    const one = vm.runInContext('[' + element + ']', engine);
    assert.strictEqual(one.length, 1, `element ${k} is one value`);
    assert.strictEqual(typeof one[0], 'string');
    assert.strictEqual(one[0], whole[k]);
    assert.ok(one[0].startsWith(']') && one[0].endsWith('\n[-'));
    return one[0].slice(1, -3);
  });
}

// The four functions of the scripts folder, as plain as they can be: the
// poem is then the listed values in their order.
const pageContext = vm.createContext({
  document: { body: {} },
  intercambiar_frases: (a) => a,
  generar_orden: (n) => Array.from({ length: n }, (_, k) => k),
  ponerConjunciones: (s) => s,
  poner_string_char: (s, from, to) => s.split(from).join(to),
  setInterval: () => 1,
  clearInterval: () => {},
});

// The inline script: it must end where the tail ends it, parse, and build
// the poem from exactly the listed values.
function checkScript(page, values) {
  const open = page.indexOf(SCRIPT_OPEN);
  assert.ok(open > 0);
  const start = open + SCRIPT_OPEN.length;
  const end = scriptElementEnd(page, start);
  assert.strictEqual(end, page.length - TAIL.length + TAIL.indexOf('</script>'),
    'the script element ends where the tail ends it');
  const script = new vm.Script(page.slice(start, end));
  const body = {};
  pageContext.document.body = body;
  script.runInContext(pageContext);
  vm.runInContext('hazlo()', pageContext);
  const poem = values.map((v) => ']' + v + '\n[-').join('').split('\n').join('<BR>');
  assert.strictEqual(body.innerHTML, '<p>' + poem + '</p>');
}

test('generated texts reach the page script line for line', async () => {
  assert.ok(TOLVANE_PAGE, 'TOLVANE_PAGE names the companion');
  await learnFrame();
  const g = generator(0x70656d61);
  const texts = [];
  while (texts.length < TEXTS) {
    const text = makeText(g);
    if (fits(cleanLines(text))) texts.push(text);
  }
  const expected = texts.map(cleanLines);
  await learnOrders(new Set(expected.map((lines) => lines.length)));
  const results = await runAll(texts.map((t) => Buffer.from(t, 'latin1')));

  let pages = 0;
  results.forEach((result, i) => {
    const lines = expected[i];
    const what = `text ${i} ${JSON.stringify(texts[i].slice(0, 200))}`;
    if (texts[i].split('\0')[0] === '') {
      assert.strictEqual(result.status, 1, what);
      assert.strictEqual(result.page, '', what);
      return;
    }
    assert.strictEqual(result.status, 0, `${what}: ${result.stderr}`);
    const values = listValues(result.page, lines.length);
    const order = orders.get(lines.length);
    values.forEach((value, k) => {
      assert.strictEqual(value, typedValue(lines[order[k] - 1]),
        `${what}, element ${k} (line ${order[k]})`);
    });
    checkScript(result.page, values);
    pages++;
  });
  assert.ok(pages > TEXTS * 0.9);
});

// Typed lines (latin1) with the value the script must see, worked out by
// hand: they hold the oracle above to account as well as the page.
const TYPED = [
  ['plain words', 'plain words'],
  ["it's", "it's"],
  ['say "hi"', 'say "hi"'],
  ['back\\"quote', 'back\\"quote'],
  ["back\\'tick", "back\\'tick"],
  ['ends in one\\', 'ends in one\\'],
  ['ends in three\\\\\\', 'ends in three\\\\'],
  ['two\\\\ stay', 'two\\ stay'],
  ['bad \\x4 and \\xg0', 'bad \\x4 and \\xg0'],
  ['bad \\u12 and \\u{110000} and \\u{}', 'bad \\u12 and \\u{110000} and \\u{}'],
  ['good \\x41\\u00e9\\u{1F600}', 'good A\u00e9\u{1F600}'],
  ['break\\nhere', 'break\nhere'],
  ['</script><script>alert(1)</SCRIPT>', '</script><script>alert(1)</SCRIPT>'],
  ['<a class="vinculo" href="x.html">&amp; m\xe1s</a>', '<a class="vinculo" href="x.html">&amp; m\xe1s</a>'],
  ['-->  <!-- <script>', '-->  <!-- <script>'],
];

test('lines worked out by hand reach the script with their own value', async () => {
  await learnFrame();
  for (const [typed, value] of TYPED) assert.strictEqual(typedValue(typed), value, typed);
  await learnOrders(new Set([TYPED.length]));
  const [result] = await runAll([Buffer.from(TYPED.map((c) => c[0]).join('\r\n') + '\r\n', 'latin1')]);
  assert.strictEqual(result.status, 0, result.stderr);
  const values = listValues(result.page, TYPED.length);
  const order = orders.get(TYPED.length);
  values.forEach((v, k) => assert.strictEqual(v, TYPED[order[k] - 1][1], TYPED[order[k] - 1][0]));
  checkScript(result.page, values);
});

test('texts at the table limits make the page or are refused with the reason', async () => {
  await learnFrame();
  const cases = [
    { text: 'x'.repeat(2047), lines: ['x'.repeat(2047)] },
    { text: '"'.repeat(1023) + 'x', lines: ['"'.repeat(1023) + 'x'] },
    { text: '</script'.repeat(227) + 'abcd', lines: ['</script'.repeat(227) + 'abcd'] },
    { text: '\\'.repeat(2047), refused: 'Line 1 is too long' },
    { text: '"'.repeat(1024), refused: 'Line 1 is too long' },
    { text: 'v\r\n'.repeat(255), lines: Array(255).fill('v') },
    { text: 'v\n'.repeat(256), refused: 'Too many lines' },
  ];
  await learnOrders(new Set(cases.filter((c) => c.lines).map((c) => c.lines.length)));
  const results = await runAll(cases.map((c) => Buffer.from(c.text, 'latin1')));
  cases.forEach((c, i) => {
    const result = results[i];
    if (c.refused) {
      assert.strictEqual(result.status, 1);
      assert.strictEqual(result.page, '');
      assert.match(result.stderr, new RegExp(c.refused));
      return;
    }
    assert.strictEqual(result.status, 0, result.stderr);
    const values = listValues(result.page, c.lines.length);
    const order = orders.get(c.lines.length);
    values.forEach((v, k) => assert.strictEqual(v, typedValue(c.lines[order[k] - 1])));
    checkScript(result.page, values);
  });
});

test('the tokenizer model ends script elements as HTML parsers do', () => {
  const at = (html) => scriptElementEnd(html, 0);
  assert.strictEqual(at('a</script>'), 1);
  assert.strictEqual(at('a</SCRIPT x'), 1);
  assert.strictEqual(at('a</scripty></script>'), 11);
  assert.strictEqual(at('<!-- </script>'), 5);
  assert.strictEqual(at('<!-- <script> </script> --></script>'), 27);
  assert.strictEqual(at('<!-- <script> --> </script>'), 18);
  assert.strictEqual(at('<\\/script>'), -1);
});
