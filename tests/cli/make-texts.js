// Writes the texts that the native and the Windows companion must turn into
// the same pages, and a list of them with the options to run each with:
//   node make-texts.js FOLDER COUNT
// The texts come from a fixed seed, so every run checks the same ones.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const [folder, countArg] = process.argv.slice(2);
const count = Number(countArg);

// mulberry32: small and fixed, so the texts never depend on node's version.
let state = 0x7017a9e;
function next() {
  state = (state + 0x6d2b79f5) | 0;
  let t = Math.imul(state ^ (state >>> 15), 1 | state);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = (n) => Math.floor(next() * n);
const pick = (list) => list[below(list.length)];

const WORDS = ['uno', 'dos', 'tres', 'la', 'noche', 'vuelve,', 'mar:', 'y', 'ni;',
  'sombra', 'Luz', '"dijo"', "'tal'", '\\', '\\\\', '\\n', '\\x4', '\\u00e9', '</script>',
  '</SCRIPT', '<b>', '&amp;', '<!--', '-->'];
// Bytes taken as Windows-1252 characters, above 127 among them.
const BYTES = ['\xe1', '\xe9', '\xf1', '\xbf', '\x80', '\x81', '\x9d', '\xff', '\t', '\r', '\x01'];
// UTF-8 text, and what --encoding=utf-8 must refuse.
const UTF8 = ['Volverán', 'niño', 'canción', '¿qué?', '€', '“así”', 'œuvre', '—', 'ÿ'];
const NOT_1252 = ['中', 'ā', '😀', '\u0081', '\u2028'];
const NOT_UTF8 = [Buffer.from([0xc3, 0x28]), Buffer.from([0xe2, 0x82]), Buffer.from([0xff]),
  Buffer.from([0xed, 0xa0, 0x80]), Buffer.from([0xc0, 0xaf]), Buffer.from([0xf4, 0x90, 0x80, 0x80])];

function line(pool, words) {
  const parts = [];
  for (let i = 0; i < words; i++) parts.push(next() < 0.3 ? pick(BYTES) : pick(pool));
  return parts.join(pick([' ', ' ', '', '  ']));
}

function lines(n, pool) {
  const out = [];
  for (let i = 0; i < n; i++) {
    out.push(line(pool, below(12)));
    if (next() < 0.15) out.push(''); // a blank line, which the cleaning drops
  }
  return out.join(pick(['\n', '\r\n', '\r\n', '\n\r\n'])) + (next() < 0.5 ? '\r\n' : '');
}

const cases = [];
function add(options, bytes) {
  const name = `t${String(cases.length).padStart(3, '0')}`;
  fs.writeFileSync(path.join(folder, `${name}.txt`), bytes);
  cases.push(`${name} ${options}`.trim());
}

for (let i = 0; i < count; i++) {
  const kind = i % 10;
  if (kind < 5) {
    // As the program takes them: 1 to 255 lines, and some it refuses.
    const n = pick([1, 2, 3, 5, 8, 13, 30, 60, 255, 256, 1 + below(40)]);
    let text = lines(n, WORDS);
    if (next() < 0.05) text += '\n' + 'x'.repeat(2040 + below(12));
    if (next() < 0.1) text = text.slice(0, below(text.length)) + '\0' + lines(3, WORDS);
    add('', Buffer.from(text, 'latin1'));
  } else if (kind < 8) {
    const text = lines(1 + below(30), UTF8.concat(WORDS));
    add(kind === 7 ? '' : '--encoding=utf-8',
      Buffer.concat([next() < 0.2 ? Buffer.from([0xef, 0xbb, 0xbf]) : Buffer.alloc(0),
        Buffer.from(text, 'utf8')]));
  } else {
    const head = Buffer.from(lines(1 + below(5), UTF8), 'utf8');
    const bad = kind === 8 ? Buffer.from(pick(NOT_1252), 'utf8') : pick(NOT_UTF8);
    const tail = Buffer.from(lines(1 + below(3), UTF8), 'utf8');
    add('--encoding=utf-8', Buffer.concat([head, Buffer.from(' '), bad, tail]));
  }
}
fs.writeFileSync(path.join(folder, 'cases'), cases.join('\n') + '\n');
