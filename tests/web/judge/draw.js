// The joints a reader judges: for each text (Windows-1252, one verse a line,
// CR LF, as tolvane-page reads it) and each seed, the poem its page shows at
// #semilla=SEED, and every linking word and exchanged verse in it.
//   node tests/web/judge/draw.js [--seeds FROM-TO] [--poems FILE] [--out FILE] TEXT...
// writes a TSV (text, seed, kind, before, word, verse, partner) to --out or
// to the standard output. kind is "link" (before: the verse shown before;
// word: the linking word; verse: the verse it opens, as shown) or "exchange"
// (verse: the exchanged verse as shown; partner: the verses it was made of).
// --poems writes each poem as plain text, for context.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

process.env.TOLVANE_PAGE = process.env.TOLVANE_PAGE ||
  path.join(__dirname, '..', '..', '..', 'build', 'native', 'src', 'tolvane-page');
const H = require('../helpers.js');

const COLUMNS = ['text', 'seed', 'kind', 'before', 'word', 'verse', 'partner'];

const ENTITIES = { nbsp: ' ', amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", laquo: '\u00ab', raquo: '\u00bb',
  iexcl: '\u00a1', iquest: '\u00bf', ldquo: '\u201c', rdquo: '\u201d', lsquo: '\u2018', rsquo: '\u2019',
  mdash: '\u2014', ndash: '\u2013', hellip: '\u2026' };

// A verse as a reader sees it: no tags, entities read, one line, no tabs.
function plain(html) {
  return html.replace(/<!--[\s\S]*?-->|<[^>]*>/g, '')
    .replace(/&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);/g, (all, name) => {
      if (name.charAt(0) !== '#')
        return ENTITIES[name] || all;
      const code = /^#[xX]/.test(name) ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return code > 0 && code < 0x110000 ? String.fromCodePoint(code) : all;
    })
    .replace(/[\t\r\n]+/g, ' ').trim();
}

const inner = (element) => element.slice(1, -3);

// The linking word the shown verse starts with, where it is not the verse
// as it was put in the poem.
function linkingWord(shown, verse) {
  if (shown === verse)
    return null;
  const lead = /^(?:\s|<[^>]*>)*/.exec(verse)[0];
  const m = /^(\S+) /.exec(shown.slice(lead.length));
  if (!shown.startsWith(lead) || !m)
    throw new Error(`cannot read the word put before ${JSON.stringify(verse)}: ${JSON.stringify(shown)}`);
  return m[1];
}

// The verse the exchanged verse took its new half from: one whose second
// half it ends with, a whole verse it ends with (its first letter maybe
// lowered), or, where it shows a half alone, the verse that half was of.
function partnerOf(verse, from, lines, cuts) {
  if (cuts[from]) {
    const tail = verse.slice(cuts[from]), low = tail.trim().toLowerCase();
    const other = lines.findIndex((l, j) => j !== from && cuts[j] && l.slice(cuts[j]) === tail);
    return other >= 0 ? other : lines.findIndex((l, j) => j !== from && !cuts[j] && l.toLowerCase() === low);
  }
  return lines.findIndex((l, j) => j !== from && cuts[j] && l.slice(cuts[j]).trim() === verse);
}

// A page's poems, one per seed: for each, the verses shown (as HTML) and its
// joints. The page is the one tolvane-page makes of the text; its script
// runs over the runtime as a browser runs it, once per address.
function drawText(text, seeds, dir) {
  const page = H.readPage(H.makePage(dir, text.typed, { withScripts: false, name: `${text.name}.html` }));
  const location = { hash: '', href: '' };
  const run = H.runPage(page, { location });
  const { context } = run;
  const start = context.intercambiar_frases, order = context.generar_orden;
  let verses = null, mixed = null, drawn = null;
  context.intercambiar_frases = (list) => {
    verses = Array.from(list);
    mixed = start(list);
    return mixed;
  };
  context.generar_orden = (n, anchors) => {
    drawn = order(n, anchors);
    return drawn;
  };
  const poems = [];
  for (const seed of seeds) {
    location.hash = `#semilla=${seed}`;
    location.href = `file:///poema.html#semilla=${seed}`;
    const body = run.draw();
    if (String(context.Tolvane.seed()) !== String(seed))
      throw new Error(`${text.name}: the page drew seed ${context.Tolvane.seed()}, not ${seed}`);
    const shown = body.replace(/^<p>|<\/p>$/g, '').split('<BR>');
    shown.pop();
    const language = context.Tolvane.language();
    const lines = verses.map(inner), cuts = lines.map((l) => context.Tolvane.breakOf(l, language));
    const rows = [];
    drawn.forEach((from, k) => {
      const verse = inner(mixed[from]), before = k > 0 ? plain(shown[k - 1]) : '';
      const word = linkingWord(shown[k], verse);
      if (word !== null)
        rows.push({ kind: 'link', before, word, verse: plain(shown[k]), partner: '' });
      if (verse !== lines[from]) {
        const other = partnerOf(verse, from, lines, cuts);
        rows.push({ kind: 'exchange', before, word: '', verse: plain(shown[k]),
          partner: plain(lines[from]) + ' / ' + (other >= 0 ? plain(lines[other]) : '?') });
      }
    });
    poems.push({ seed, language, shown: shown.map(plain), rows });
  }
  return poems;
}

function seedRange(text) {
  const m = /^([0-9]+)(?:-([0-9]+))?$/.exec(text);
  if (!m)
    throw new Error(`--seeds FROM-TO, not ${text}`);
  const seeds = [];
  for (let s = Number(m[1]); s <= Number(m[2] || m[1]); s++)
    seeds.push(s);
  return seeds;
}

function main(argv) {
  let seeds = seedRange('1-20'), poemsFile = null, out = null;
  const files = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--seeds')
      seeds = seedRange(argv[++i]);
    else if (argv[i] === '--poems')
      poemsFile = argv[++i];
    else if (argv[i] === '--out')
      out = argv[++i];
    else
      files.push(argv[i]);
  }
  if (!files.length)
    throw new Error('usage: draw.js [--seeds FROM-TO] [--poems FILE] [--out FILE] TEXT...');
  const dir = H.tempDir('judge');
  const tsv = [COLUMNS.join('\t')], poems = [];
  try {
    for (const file of files.sort()) {
      const text = H.readText(file);
      for (const poem of drawText(text, seeds, dir)) {
        for (const row of poem.rows)
          tsv.push([text.name, poem.seed, row.kind, row.before, row.word, row.verse, row.partner].join('\t'));
        poems.push(`== ${text.name}, seed ${poem.seed} (${poem.language || 'unknown'})\n${poem.shown.join('\n')}\n`);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  if (out)
    fs.writeFileSync(out, tsv.join('\n') + '\n');
  else
    process.stdout.write(tsv.join('\n') + '\n');
  if (poemsFile)
    fs.writeFileSync(poemsFile, poems.join('\n'));
}

if (require.main === module)
  main(process.argv.slice(2));

module.exports = { COLUMNS, drawText, plain };
