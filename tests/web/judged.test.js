// The verdicts of native readers (tests/web/judged/verdicts.tsv) on joints
// and exchanged verses drawn from fresh verse (tests/web/judged/texts): over
// many seeds of those texts, no joint and no exchanged verse a reader judged
// ungrammatical, jarring or broken comes back, and links and exchanges stay
// at least as frequent as their floors.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./helpers.js');
const { drawText } = require('./judge/draw.js');

const dir = H.tempDir('judged');
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const SEEDS = Array.from({ length: 300 }, (_, k) => k + 1);
const BAD = new Set(['ungrammatical', 'jarring', 'broken']);
// Per 100 verses of all the texts, those in languages that take neither
// links nor exchanges too. These are the floors the rules reach now: links
// above the goal of 2, since a verse that may take a word is moved after
// one it may follow; exchanged verses under the goal of 3, with halves
// exchanged only with halves of one kind or of lists, a noun's complement
// with a phrase after a noun, or a sentence with a sentence, English
// phrases only after a half that opens with its subject and holds no noun
// after its verb, and a whole verse only for a second half that may stand
// alone.
const LINKS_PER_100 = 3.0, EXCHANGES_PER_100 = 2.1;

function verdicts() {
  const lines = fs.readFileSync(path.join(__dirname, 'judged', 'verdicts.tsv'), 'utf8').split('\n').filter(Boolean);
  const columns = lines.shift().split('\t');
  assert.deepStrictEqual(columns, ['text', 'seed', 'before', 'word', 'verse', 'verdict', 'reason']);
  return lines.map((line) => {
    const fields = line.split('\t');
    assert.strictEqual(fields.length, columns.length, line);
    return Object.fromEntries(columns.map((c, i) => [c, fields[i]]));
  });
}

// An exchanged verse as it was made, with no linking word before it.
const { Tolvane } = H.loadRuntime();
const LINKING = new Set(Object.values(Tolvane.tables.grammars).flatMap((g) =>
  g.links.flatMap((l) => [l.word, ...(l.sounds || []).map((s) => s[1])])));
function made(verse) {
  const m = /^(\S+) (.*)$/.exec(verse);
  return m && LINKING.has(m[1].toLowerCase()) ? m[2].charAt(0).toLowerCase() + m[2].slice(1) : verse;
}
const exchangeKey = (text, verse) => `${text}\t${made(verse).toLowerCase()}`;
const linkKey = (text, before, word, verse) => `${text}\t${before}\t${word}\t${verse}`;

test('no joint or exchanged verse the readers judged bad comes back, and links and exchanges stay frequent', (t) => {
  const judged = verdicts(), bad = new Map();
  for (const v of judged.filter((v) => BAD.has(v.verdict))) {
    const key = v.word ? linkKey(v.text, v.before, v.word, v.verse) : exchangeKey(v.text, v.verse);
    bad.set(key, `${v.verdict} (${v.reason})`);
  }
  const texts = H.corpus(H.JUDGED);
  const unknown = judged.filter((v) => !texts.some((t) => t.name === v.text)).map((v) => v.text);
  assert.deepStrictEqual([...new Set(unknown)], [], 'verdicts on texts that are not among the judged texts');
  const again = new Map();
  let verses = 0, links = 0, exchanges = 0, all = 0;
  for (const text of texts) {
    for (const poem of drawText(text, SEEDS, dir)) {
      all += poem.shown.length;
      if (Tolvane.tables.grammars[poem.language])
        verses += poem.shown.length;
      for (const row of poem.rows) {
        const key = row.kind === 'link' ? linkKey(text.name, row.before, row.word, row.verse) : exchangeKey(text.name, row.verse);
        if (row.kind === 'link')
          links++;
        else
          exchanges++;
        if (bad.has(key) && !again.has(key))
          again.set(key, `${text.name}, seed ${poem.seed}: ${row.before} / ${row.verse} -- judged ${bad.get(key)}`);
      }
    }
  }
  assert.deepStrictEqual([...again.values()], [], 'joints and exchanged verses judged bad, drawn again');
  const per100 = (n, of) => (100 * n) / of;
  t.diagnostic(`per 100 verses of the Spanish and English texts: ${per100(links, verses).toFixed(2)} links, ` +
    `${per100(exchanges, verses).toFixed(2)} exchanged; over all the texts: ${per100(links, all).toFixed(2)} links, ` +
    `${per100(exchanges, all).toFixed(2)} exchanged`);
  assert.ok(per100(links, all) >= LINKS_PER_100, `${links} linking words in ${all} verses`);
  assert.ok(per100(exchanges, all) >= EXCHANGES_PER_100, `${exchanges} exchanged verses in ${all} verses`);
});
