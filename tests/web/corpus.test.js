// Real verse (tests/web/corpus) through the pages tolvane-page makes: the
// language each text is told to be, and, over hundreds of poems per text,
// every linking word and every exchanged half against the rules a reader
// expects. Each kind of fault is counted; every count must be zero.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const H = require('./helpers.js');

const dir = H.tempDir('corpus');
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const TEXTS = H.corpus();
const POEMS_PER_TEXT = 300;

const LANGUAGE = {
  'becquer-rima-liii': 'es',
  'bello-silva-zona-torrida': 'es',
  'camoes-amor-e-fogo': null,
  'carroll-walrus-carpenter': 'en',
  'garcilaso-soneto-xxiii': 'es',
  'gongora-sonetos': 'es',
  'hugo-demain-des-l-aube': null,
  'leopardi-l-infinito': null,
  'marti-versos-sencillos-i': 'es',
  'romance-conde-arnaldos': 'es',
  'espronceda-cancion-del-pirata': 'es',
  'wordsworth-daffodils': 'en',
  'dario-sonatina': 'es',
  'shakespeare-sonnet-18': 'en',
};

// What the checks below know of each language, written apart from the
// runtime's own lists.
const RULES = {
  es: {
    words: H.SPANISH_LINKING_WORDS,
    // Words whose capital may only be one of a verse's or sentence's start.
    plain: new Set(('el la los las lo un una unos unas al a en con por para sin sobre entre hacia hasta desde ' +
      'tras se me te nos le les su sus mi mis tu tus yo t\u00fa \u00e9l ella ellos este esta esto ese esa eso ' +
      'aquel aquella aquellas aquellos \u00e9sas hay es era fue ha he no todo toda todos nada nunca siempre ya ' +
      'tan muy otro otra cada hoy ahora aqu\u00ed all\u00ed tal m\u00e1s').split(' ')),
    // No linking word before these.
    never: new Set(('que qu\u00e9 quien qui\u00e9n quienes cuyo cuya cuyos cuyas cual cu\u00e1l cuales cuanto ' +
      'cu\u00e1nto cuanta cu\u00e1nta cuantos cu\u00e1ntos c\u00f3mo d\u00f3nde cu\u00e1ndo ad\u00f3nde donde ' +
      'y e o u ni pero mas sino aunque mientras como cuando porque pues si de del').split(' ')),
    subordinate: new Set(['mientras', 'cuando', 'aunque', 'como']),
    awkward: (words) => words.slice(0, 2).some((w) => /(ando|iendo|yendo)$/.test(w.normalize('NFD').replace(/[\u0300-\u036f]/g, ''))) ||
      words.some((w) => /r(\u00e9|\u00e1s|\u00e1|emos|\u00e9is|\u00e1n|\u00eda|\u00edas|\u00edamos|\u00edais|\u00edan)$/.test(w)),
    negation: /(^|[^a-z\u00e0-\u00ff])(no|ni|nunca|nadie|nada|jam\u00e1s|tampoco|ning\u00fan|ninguno|ninguna)([^a-z\u00e0-\u00ff]|$)/,
    nor: 'ni',
    same: { e: 'y', u: 'o' },
    sound(word, next) {
      if ((word === 'y' || word === 'e') && /^h?[i\u00ed](?![aeiou\u00e1\u00e9\u00f3\u00fa])/.test(next))
        return 'e';
      if ((word === 'o' || word === 'u') && /^h?[o\u00f3]/.test(next))
        return 'u';
      return word === 'e' ? 'y' : word === 'u' ? 'o' : word;
    },
  },
  en: {
    words: H.ENGLISH_LINKING_WORDS,
    plain: new Set(('the a an my your his her its our their this these those he she it we they you me him us them thou thee thy ' +
      'there here then to in on at by with from into upon all no not some every each such one were was is are be').split(' ')),
    never: new Set(('and or but nor yet so for while as when though although because if unless until since than ' +
      'whether who whom whose which that what where why how of').split(' ')),
    subordinate: new Set(['while', 'as', 'when', 'though']),
    awkward: (words) => /...ing$/.test(words[0] || '') || words.slice(0, 2).some((w) => /^(will|shall|would|should)$/.test(w)),
    negation: /(^|[^a-z])(no|not|never|nor|nothing|none|nobody|neither|cannot)([^a-z]|$)|n[\u2019']t\b/,
    nor: 'nor',
    same: {},
    sound: (word) => word,
  },
};

const wordsOf = (text) => text.toLowerCase().match(/[a-z\u00aa\u00b5\u00ba\u00c0-\u024f]+/g) || [];
const firstWord = (text) => (/^[^A-Za-z\u00c0-\u024f]*([A-Za-z\u00c0-\u024f]+)/.exec(text) || [])[1] || null;

// How a shown verse ends: a sentence, a pause (... or the sign), a plain
// flow, or a mark after which no word may come.
function ending(text) {
  const t = text.replace(/[\s"'\u00bb\u201d\u2019)\]]+$/, '');
  if (/(\.\.|\u2026)$/.test(t) || /\u2026[.]$/.test(t))
    return 'pause';
  if (/[.!?]$/.test(t))
    return 'sentence';
  if (/[:\-\u2013\u2014\u00bf\u00a1(\[\u00ab\u201c\u2018]$/.test(t) || t === '')
    return 'none';
  return 'flow';
}

// Whether a piece of verse holds both sides of every pair it opens or closes.
function balanced(text, spanish) {
  const pairs = [['\u00ab', '\u00bb'], ['\u201c', '\u201d'], ['(', ')'], ['[', ']']];
  if (spanish)
    pairs.push(['\u00a1', '!'], ['\u00bf', '?']);
  else if (/[\u00a1\u00bf]/.test(text))
    return false;
  const stack = [];
  for (const ch of text) {
    const open = pairs.find((p) => p[0] === ch), close = pairs.find((p) => p[1] === ch);
    if (open) {
      stack.push(ch);
    } else if (close) {
      if (stack.pop() !== close[0])
        return false;
    }
  }
  if (stack.length)
    return false;
  const straight = (text.match(/"/g) || []).length;
  const single = (text.match(/\u2018/g) || []).length;
  const singleClosed = (text.replace(/\p{L}\u2019\p{L}/gu, '').match(/\u2019/g) || []).length;
  const dashes = (text.replace(/^\s*[\u2014\u2013-]/, '').match(/[\u2014\u2013]|(^|\s)-|-(\s|$)/g) || []).length;
  return straight % 2 === 0 && single === singleClosed && dashes % 2 === 0;
}

// The poem's verses, each split into its linking word, the verse's head (from
// the verse it began as) and the tail it ends with.
function readPoem(body, text, cuts) {
  assert.ok(body.startsWith('<p>') && body.endsWith('</p>'), body.slice(0, 80));
  const shown = body.slice(3, -4).split('<BR>');
  assert.strictEqual(shown.pop(), '');
  assert.strictEqual(shown.length, text.lines.length);
  const heads = new Set(text.lines.map((_, i) => i)), tails = new Set(heads);
  return shown.map((line) => {
    let linking = null, rest = line;
    const m = /^([A-Za-z]+) (.*)$/.exec(line);
    const tryRest = (candidate) => {
      for (const i of heads) {
        const verse = text.lines[i], head = cuts[i] ? verse.slice(0, cuts[i]) : verse;
        for (const variant of [head, head.charAt(0).toLowerCase() + head.slice(1)]) {
          if (!candidate.startsWith(variant))
            continue;
          const tail = candidate.slice(variant.length);
          for (const j of tails) {
            const own = cuts[j] ? text.lines[j].slice(cuts[j]) : '';
            if (tail === own && (i === j || (cuts[i] && cuts[j])))
              return { i, j, lowered: variant !== head, head: variant, tail };
          }
        }
      }
      return null;
    };
    let found = null;
    if (m && H.LINKING_WORDS.includes(m[1].toLowerCase())) {
      found = tryRest(m[2]);
      if (found)
        linking = m[1];
    }
    if (!found)
      found = tryRest(rest);
    assert.ok(found, `no verse of ${text.name} shows as ${JSON.stringify(line)}`);
    heads.delete(found.i);
    tails.delete(found.j);
    return { line, linking, ...found };
  });
}

test('each text of the corpus is told to be in its own language', () => {
  const { Tolvane } = H.loadRuntime();
  for (const text of TEXTS)
    assert.strictEqual(Tolvane.languageOf(text.lines), LANGUAGE[text.name], text.name);
  const by = (name) => TEXTS.find((t) => t.name === name).lines;
  const cases = [
    ['one line', ['Caminante']],
    ['one Spanish word', ['y']],
    ['markup only', ['<b></b>', '<br />', '<a href="https://orvanda.example/">&nbsp;</a>', '<!-- y de la -->']],
    ['Spanish and English half and half', [...by('becquer-rima-liii').slice(0, 8), ...by('carroll-walrus-carpenter').slice(0, 8)]],
    ['Spanish and Portuguese half and half', [...by('marti-versos-sencillos-i').slice(0, 7), ...by('camoes-amor-e-fogo').slice(0, 7)]],
    ['nothing at all', []],
  ];
  for (const [name, lines] of cases)
    assert.strictEqual(Tolvane.languageOf(lines), null, name);
  // A handful of verses is enough where the words are clear.
  assert.strictEqual(Tolvane.languageOf(by('romance-conde-arnaldos').slice(0, 4)), 'es');
  assert.strictEqual(Tolvane.languageOf(by('carroll-walrus-carpenter').slice(0, 2)), 'en');
});

test('hundreds of poems of real verse break no rule of reading', async (t) => {
  for (const text of TEXTS) {
    await t.test(text.name, () => {
      const page = H.readPage(H.makePage(dir, text.typed, { withScripts: false, name: `${text.name}.html` }));
      const language = LANGUAGE[text.name], rules = RULES[language];
      const { Tolvane } = H.loadRuntime();
      const cuts = text.lines.map((l) => Tolvane.breakOf(l, language));
      const faults = {}, fault = (kind, what) => {
        faults[kind] = faults[kind] || [];
        if (faults[kind].length < 3)
          faults[kind].push(what);
      };
      let joints = 0, links = 0, exchanged = 0;
      for (let seed = 1; seed <= POEMS_PER_TEXT; seed++) {
        const run = H.runPage(page, { location: { hash: `#semilla=${seed}`, href: `file:///p.html#semilla=${seed}` } });
        const poem = readPoem(run.draw(), text, cuts);
        let lastLink = null;
        poem.forEach((v, k) => {
          if (v.i !== v.j) {
            exchanged++;
            if (!balanced(v.head, language === 'es') || !balanced(v.tail, language === 'es'))
              fault('an exchanged half with an unbalanced pair', v.line);
          }
          if (k > 0)
            joints++;
          if (v.lowered && !v.linking)
            fault('a capital lowered with no word before it', v.line);
          if (!v.linking)
            return;
          links++;
          const word = v.linking, lower = word.toLowerCase(), before = poem[k - 1];
          const where = `${before ? before.line : '(first)'} / ${v.line}`;
          if (!rules)
            return fault('a linking word in a poem that is neither Spanish nor English', where);
          if (!rules.words.includes(lower))
            return fault('a linking word of another language', where);
          if (!before)
            return fault('a word before the first verse', where);
          if (before.linking)
            fault('words at two joints in a row', where);
          const end = ending(before.line), own = v.head + v.tail;
          const ownFirst = firstWord(own), ownLower = ownFirst && ownFirst.toLowerCase();
          const original = firstWord(text.lines[v.i]);
          if (end === 'none')
            fault('a word after a colon, a dash or an opening mark', where);
          if ((word !== lower) !== (end === 'sentence'))
            fault(end === 'sentence' ? 'a small letter after a full stop' : 'a capital in mid-sentence', where);
          if (/^\p{Lu}/u.test(original)) {
            if (original === 'I' && language === 'en') {
              if (v.lowered)
                fault('"I" lowered', where);
            } else if (!rules.plain.has(original.toLowerCase()) || !v.lowered) {
              fault('a word before a name or a stressed capital', where);
            }
          }
          if (!/^[\s<]*\p{L}/u.test(own))
            fault('a word before a verse that starts with a mark', where);
          if (rules.never.has(ownLower))
            fault('a word before a relative, a question or a conjunction', where);
          if (rules.subordinate.has(lower) && rules.awkward(wordsOf(own)))
            fault('a subordinator before a gerund or a future', where);
          const same = (w) => rules.same[w] || w;
          const beforeFirst = firstWord(before.line);
          if ([beforeFirst && beforeFirst.toLowerCase(), ownLower, lastLink].includes(same(lower)))
            fault('an echo of the word before', where);
          if (lower === rules.nor && !rules.negation.test(before.line.toLowerCase()))
            fault(`"${rules.nor}" after a verse with no negation`, where);
          if (language === 'es' && rules.sound(lower, ownLower) !== lower && ['y', 'e', 'o', 'u'].includes(lower))
            fault('y/e or o/u against the next sound', where);
          lastLink = same(lower);
        });
      }
      assert.deepStrictEqual(faults, {}, `${links} linking words in ${joints} joints`);
      if (rules) {
        // Some words are put, and no more than three joints in ten take one.
        assert.ok(links >= 50, `${links} linking words in ${joints} joints`);
        assert.ok(links < joints * 0.3, `${links} linking words in ${joints} joints`);
      }
      if (cuts.filter(Boolean).length >= 2)
        assert.ok(exchanged > 0, 'some halves were exchanged');
    });
  }
});

test('fixed seeds give the poems they gave when they were recorded', () => {
  const seeded = require('./seeded-poems.js');
  const recorded = JSON.parse(fs.readFileSync(seeded.FILE, 'utf8'));
  const now = seeded.poems();
  assert.deepStrictEqual(Object.keys(now).sort(), Object.keys(recorded).sort(), 'every text has its poems recorded');
  for (const name of Object.keys(recorded)) {
    if (recorded[name].first !== undefined)
      assert.strictEqual(now[name].first, recorded[name].first, `${name}, seed 1`);
    assert.deepStrictEqual(now[name].digests, recorded[name].digests, name);
  }
});
