// The poems that fixed seeds give on the corpus texts and on the largest
// table, as digests: tests/web/corpus/poems.json holds them as the runtime
// drew them, so that a faster runtime can be shown to draw the same poems.
//   node tests/web/seeded-poems.js --write    records them again (only when
//                                              the poems are meant to change)
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./helpers.js');

const FILE = path.join(__dirname, 'corpus', 'poems.json');
const SEEDS = 40;

// The largest table the page holds, with breaks and words to link.
function largestTable() {
  return Array.from({ length: 255 }, (_, k) => {
    let line = `la sombra ${k + 1} de los \u00e1rboles`;
    while (line.length < 2047)
      line += line.length % 300 < 8 ? ', y el agua' : ' del r\u00edo';
    return line.slice(0, 2047);
  });
}

function texts() {
  return [...H.corpus().map((t) => [t.name, t.lines]), ['largest-table', largestTable()]];
}

// One poem drawn as a page's hazlo draws it, from the verses in this order.
function draw(verses, seed) {
  const context = H.loadRuntime();
  context.Tolvane.ask(String(seed));
  const framed = verses.map((v) => ']' + v + '\n[-');
  const mixed = context.intercambiar_frases(framed);
  const order = context.generar_orden(mixed.length, []);
  let text = '';
  for (let i = 0; i < mixed.length; i++)
    text += mixed[order[i]];
  return context.poner_string_char(context.ponerConjunciones(text), '\n', '<BR>');
}

const digest = (text) => crypto.createHash('sha256').update(text).digest('hex').slice(0, 16);

function poems() {
  const out = {};
  for (const [name, verses] of texts()) {
    const list = [];
    for (let seed = 1; seed <= SEEDS; seed++)
      list.push(digest(draw(verses, seed)));
    out[name] = { first: name === 'largest-table' ? undefined : draw(verses, 1), digests: list };
  }
  return out;
}

if (require.main === module && process.argv[2] === '--write')
  fs.writeFileSync(FILE, JSON.stringify(poems(), null, 1) + '\n');

module.exports = { FILE, poems, draw, largestTable };
