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
  'camoes-amor-e-fogo': 'pt',
  'catullus-vivamus-mea-lesbia': null,
  'maragall-cant-espiritual': null,
  'carroll-walrus-carpenter': 'en',
  'garcilaso-soneto-xxiii': 'es',
  'gongora-sonetos': 'es',
  'hugo-demain-des-l-aube': 'fr',
  'leopardi-l-infinito': 'it',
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
    words: ['y', 'e'],
    // Words whose capital may only be one of a verse's or sentence's start.
    plain: new Set(('el la los las lo un una unos unas al a en con por para sin sobre entre hacia hasta desde ' +
      'tras se me te nos le les su sus mi mis tu tus yo t\u00fa \u00e9l ella ellos este esta esto ese esa eso ' +
      'aquel aquella aquellas aquellos \u00e9sas hay es era fue ha he no todo toda todos nada nunca siempre ' +
      'tan muy otro otra cada hoy ahora aqu\u00ed all\u00ed tal m\u00e1s').split(' ')),
    names: new Set(['dios', 'se\u00f1or', 'cristo']),
    // No linking word before these.
    never: new Set(('que qu\u00e9 quien qui\u00e9n quienes cuyo cuya cuyos cuyas cual cu\u00e1l cuales cuanto ' +
      'cu\u00e1nto cuanta cu\u00e1nta cuantos cu\u00e1ntos c\u00f3mo d\u00f3nde cu\u00e1ndo ad\u00f3nde donde ' +
      'y e o u ni pero mas sino aunque mientras como cuando porque pues si de del oh ay qu').split(' ')),
    // A verse ending in a comma that starts with these leaves its sentence open.
    hanging: new Set('si cuando aunque mientras como porque que quien donde c\u00f3mo'.split(' ')),
    same: { e: 'y' },
    sound(word, next) {
      if ((word === 'y' || word === 'e') && /^h?[i\u00ed](?![aeiou\u00e1\u00e9\u00f3\u00fa])/.test(next))
        return 'e';
      return word === 'e' ? 'y' : word;
    },
  },
  en: {
    words: ['and'],
    plain: new Set(('the a an my your his her its our their this these those he she it we they you me him us them thou thee thy ' +
      'there here then to in on at by with from into upon all no not some every each such one were was is are be').split(' ')),
    names: new Set(['god', 'lord']),
    never: new Set(('and or but nor yet so for while as when though although because if unless until since than ' +
      'whether who whom whose which that what where why how of o oh is are was were do did shall will').split(' ')),
    hanging: new Set('if when while though although because who which that'.split(' ')),
    same: {},
    sound: (word) => word,
  },
};
const wordsOf = (text) => text.toLowerCase().match(/[a-z\u00aa\u00b5\u00ba\u00c0-\u024f]+/g) || [];
const firstWord = (text) => (/^[^A-Za-z\u00c0-\u024f]*([A-Za-z\u00c0-\u024f]+)/.exec(text) || [])[1] || null;

// How a shown verse ends: a sentence (a pause after ! or ? closes one too),
// a pause (... or the sign), a semicolon or a comma, a word, or a mark after
// which no word may come.
function ending(text) {
  const t = text.replace(/[\s"'\u00bb\u201d\u2019)\]]+$/, '');
  if (/[!?](\.\.+|\u2026)[.\u2026]*$/.test(t))
    return 'sentence';
  if (/(\.\.|\u2026)$/.test(t) || /\u2026[.]$/.test(t))
    return 'pause';
  if (/[.!?]$/.test(t))
    return 'sentence';
  if (/[;,]$/.test(t))
    return 'clause';
  if (/[:\-\u2013\u2014\u00bf\u00a1(\[\u00ab\u201c\u2018]$/.test(t) || t === '')
    return 'none';
  return 'word';
}

// Whether a verse leaves a mark open that it opened.
function leavesOpen(text) {
  const count = (ch) => text.split(ch).length - 1;
  return [['\u00a1', '!'], ['\u00bf', '?'], ['\u00ab', '\u00bb'], ['\u201c', '\u201d'], ['(', ')']]
    .some(([open, close]) => count(open) > count(close)) || count('"') % 2 === 1;
}

// '!' or '?' where a verse ends a question or an exclamation.
const endMark = (line) => (/([!?])[\s"'\u00bb\u201d\u2019).\u2026]*$/.exec(line) || [])[1] || '';

const letterWords = (text) => text.toLowerCase().match(/\p{L}+/gu) || [];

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
// the verse it began as) and the tail it ends with: another verse's tail, a
// whole verse that has no break (whole; inside: its first letter lowered), or
// nothing, where the verse is a tail shown alone in a whole verse's place
// (alone: i is the verse the tail is of, head '').
function readPoem(body, text, cuts) {
  assert.ok(body.startsWith('<p>') && body.endsWith('</p>'), body.slice(0, 80));
  const shown = body.slice(3, -4).split('<BR>');
  assert.strictEqual(shown.pop(), '');
  assert.strictEqual(shown.length, text.lines.length);
  const heads = new Set(text.lines.map((_, i) => i)), tails = new Set(heads);
  const lowerFirst = (s) => s.replace(/\p{L}/u, (c) => c.toLowerCase());
  return shown.map((line) => {
    let linking = null, rest = line;
    const m = /^([A-Za-z]+) (.*)$/.exec(line);
    const tryRest = (candidate) => {
      for (const i of heads) {
        const verse = text.lines[i], head = cuts[i] ? verse.slice(0, cuts[i]) : verse;
        const blank = /^\s*/.exec(cuts[i] ? verse.slice(cuts[i]) : '')[0];
        for (const variant of [head, lowerFirst(head)]) {
          if (!candidate.startsWith(variant))
            continue;
          const tail = candidate.slice(variant.length);
          for (const j of tails) {
            const own = cuts[j] ? text.lines[j].slice(cuts[j]) : '';
            if (tail === own && (i === j || (cuts[i] && cuts[j])))
              return { i, j, lowered: variant !== head, head: variant, tail };
            if (cuts[i] && !cuts[j] && heads.has(j) && j !== i &&
                [blank + text.lines[j], blank + lowerFirst(text.lines[j])].includes(tail))
              return { i, j, lowered: variant !== head, head: variant, tail, whole: true,
                inside: tail !== blank + text.lines[j] };
          }
        }
      }
      for (const i of tails) {
        const own = cuts[i] ? text.lines[i].slice(cuts[i]).trimStart() : null;
        if (own !== null && [own, lowerFirst(own)].includes(candidate))
          return { i, j: i, alone: true, lowered: candidate !== own, head: '', tail: candidate };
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
    if (found.alone) {
      tails.delete(found.i);
    } else {
      heads.delete(found.i);
      tails.delete(found.j);
      if (found.i !== found.j && !cuts[found.j])
        heads.delete(found.j);
    }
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
  // Over the texts whose verse takes words: joints, and linking words.
  const all = { joints: 0, links: 0 };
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
      // Where most verses start with a capital, a first capital tells nothing;
      // a capital inside a verse (not after a sentence's end) tells a name.
      const capitalised = text.lines.filter((l) => /^[^\p{L}]*\p{Lu}/u.test(l)).length * 2 >
        text.lines.filter((l) => /^[^\p{L}]*\p{L}/u.test(l)).length;
      const inside = new Set();
      for (const l of text.lines) {
        for (const m of l.matchAll(/(?<=[^.!?\u00a1\u00bf\u00ab\u201c"\u2014\u2013\u2026:\s]\s+)\p{Lu}\p{L}*/gu))
          inside.add(m[0].toLowerCase());
      }
      const speech = text.lines.some((l) => /^\s*(\u2014|\u2013|--?\s)/.test(l) || leavesOpen(l.replace(/[\u00a1\u00bf(!?)]/g, '')) ||
        (l.match(/\u00bb/g) || []).length > (l.match(/\u00ab/g) || []).length || (l.match(/\u201d/g) || []).length > (l.match(/\u201c/g) || []).length);
      for (let seed = 1; seed <= POEMS_PER_TEXT; seed++) {
        const run = H.runPage(page, { location: { hash: `#semilla=${seed}`, href: `file:///p.html#semilla=${seed}` } });
        const poem = readPoem(run.draw(), text, cuts);
        poem.forEach((v, k) => {
          if (v.i !== v.j || v.alone) {
            exchanged++;
            if (speech)
              fault('an exchange on a page of speech across verses', v.line);
            if (!balanced(v.head, language === 'es') || !balanced(v.tail, language === 'es'))
              fault('an exchanged half with an unbalanced pair', v.line);
            if ((!v.alone && letterWords(v.head).length < 2) || letterWords(v.tail).length < 2)
              fault('an exchanged half of one word', v.line);
            if (!v.alone && endMark(v.tail) !== endMark(text.lines[v.i]))
              fault('a question or exclamation ending on a head of another kind', v.line);
            // A whole verse after a half goes to lower case only where its
            // capital is there because verses start with one.
            const taken = v.whole && firstWord(text.lines[v.j]);
            if (v.inside && (!capitalised || rules.names.has(taken.toLowerCase()) || inside.has(taken.toLowerCase())))
              fault('a capital lowered inside a verse where it may be a name', v.line);
            if (v.whole && !v.inside && /^\p{Lu}/u.test(taken) && !/[.!?\u2026]\s*$/.test(v.head) &&
              taken !== 'I' && !rules.names.has(taken.toLowerCase()))
              fault('a capital kept inside a verse after no sentence', v.line);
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
            return fault('a linking word of another kind', where);
          if (!before)
            return fault('a word before the first verse', where);
          if (before.linking)
            fault('words at two joints in a row', where);
          const end = ending(before.line), own = v.head + v.tail;
          const ownWords = letterWords(own), beforeWords = letterWords(before.line);
          const ownFirst = firstWord(own), ownLower = ownFirst && ownFirst.toLowerCase();
          const original = firstWord(v.alone ? text.lines[v.i].slice(cuts[v.i]) : text.lines[v.i]);
          if (end === 'none' || end === 'word')
            fault('a word after a verse that ends in no mark, a colon, a dash or an opening mark', where);
          if ((word !== lower) !== (end === 'sentence'))
            fault(end === 'sentence' ? 'a small letter after a full stop' : 'a capital in mid-sentence', where);
          if (/^\p{Lu}/u.test(original)) {
            const lowerOriginal = original.toLowerCase();
            if (original === 'I' && language === 'en') {
              if (v.lowered)
                fault('"I" lowered', where);
            } else if (!v.lowered || rules.names.has(lowerOriginal) || inside.has(lowerOriginal) ||
              (!capitalised && !rules.plain.has(lowerOriginal)) || (original.length > 1 && original === original.toUpperCase())) {
              fault('a word before a name or a stressed capital', where);
            }
          }
          if (!/^[\s<]*\p{L}/u.test(own))
            fault('a word before a verse that starts with a mark', where);
          if (rules.never.has(ownLower))
            fault('a word before a relative, a question or a conjunction', where);
          if (/^[^\p{L}]*\p{L}+\s*[,;:!?.\u2026]/u.test(own))
            fault('a word before a word set apart', where);
          if (leavesOpen(before.line) || /^\s*(\u2014|\u2013|--?\s)/.test(before.line))
            fault('a word after a verse that leaves a mark or a turn open', where);
          if (end === 'clause' && /,$/.test(before.line.replace(/[\s"'\u00bb\u201d\u2019)\]]+$/, '')) &&
            rules.hanging.has(beforeWords[0]))
            fault('a word after a clause still waiting for its sentence', where);
          if (ownWords.join(' ') === beforeWords.join(' '))
            fault('a word before a verse said again', where);
          const same = (w) => rules.same[w] || w;
          if ([beforeWords[0], ownLower].includes(same(lower)))
            fault('an echo of the word before', where);
          if (language === 'es' && rules.sound(lower, ownLower) !== lower)
            fault('y/e against the next sound', where);
        });
      }
      assert.deepStrictEqual(faults, {}, `${links} linking words in ${joints} joints, ${exchanged} verses exchanged`);
      if (rules) {
        // No more than three joints in ten take a word. (A text may take
        // none: a sonnet whose verses open with no subject of their own.)
        assert.ok(links < joints * 0.3, `${links} linking words in ${joints} joints`);
        all.joints += joints;
        all.links += links;
      }
    });
  }
  // Over them all, some words are put: one joint in a hundred at least.
  assert.ok(all.links >= all.joints / 100, `${all.links} linking words in ${all.joints} joints`);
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
