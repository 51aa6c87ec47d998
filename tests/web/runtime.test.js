// The page's runtime (web/scripts) in a script context, loaded as a page
// loads it, and driven by the scripts of pages that tolvane-page makes.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const vm = require('node:vm');
const H = require('./helpers.js');

const dir = H.tempDir('runtime');
after(() => fs.rmSync(dir, { recursive: true, force: true }));

let pageCount = 0;
function page(lines) {
  return H.readPage(H.makePage(dir, lines, { withScripts: false, name: `p${pageCount++}.html` }));
}

const frame = (line) => ']' + line + '\n[-';
const plain = (value) => JSON.parse(JSON.stringify(value));
const location = (hash) => ({ hash, href: 'file:///poemas/poema.html' + hash });

function seeded(seed, extras) {
  const context = H.loadRuntime(extras);
  assert.strictEqual(context.Tolvane.ask(String(seed)), String(seed));
  return context;
}

// The verses of one drawn body, each matched to the verse it shows; fails
// unless every verse is there exactly once.
function versesOf(body, verses) {
  assert.ok(body.startsWith('<p>') && body.endsWith('</p>'), body.slice(0, 80));
  const lines = body.slice(3, -4).split('<BR>');
  assert.strictEqual(lines.pop(), '', 'the last verse ends in a line break');
  assert.strictEqual(lines.length, verses.length);
  const used = new Set();
  return lines.map((line) => {
    const k = verses.findIndex((v, i) => !used.has(i) && H.shownAs(line, v));
    assert.ok(k >= 0, `no verse shows as ${JSON.stringify(line)}`);
    used.add(k);
    return { line, verse: verses[k], index: k, ...H.shownAs(line, verses[k]) };
  });
}

test('the four functions are globals once the two scripts have run', () => {
  const context = H.loadRuntime();
  for (const name of ['intercambiar_frases', 'generar_orden', 'ponerConjunciones', 'poner_string_char'])
    assert.strictEqual(vm.runInContext(`typeof ${name}`, context), 'function', name);
});

test('generar_orden gives an order of every length from 0 to 255', () => {
  const context = H.loadRuntime();
  for (let n = 0; n <= 255; n++) {
    const order = Array.from(context.generar_orden(n, []));
    assert.strictEqual(order.length, n);
    assert.deepStrictEqual(order.slice().sort((a, b) => a - b), [...Array(n).keys()], `n = ${n}`);
  }
});

test('anchored indexes keep their place and the others are shuffled', () => {
  const cases = [
    [10, [0, 3, 9], [0, 3, 9]],
    [5, [4, 4, 1], [1, 4]],
    [6, [-1, 6, 2.5, NaN, null, '2'], []],
    [3, [0, 1, 2], [0, 1, 2]],
    [4, [1, 2], [1, 2]],
    [1, [0], [0]],
    [0, [0], []],
  ];
  const context = seeded(11);
  for (const [n, anchors, fixed] of cases) {
    const free = [...Array(n).keys()].filter((i) => !fixed.includes(i));
    const seen = free.map(() => new Set());
    for (let draw = 0; draw < 200; draw++) {
      const order = Array.from(context.generar_orden(n, anchors));
      assert.strictEqual(order.length, n);
      for (const i of fixed)
        assert.strictEqual(order[i], i, `n = ${n}, anchors ${anchors}`);
      assert.deepStrictEqual(free.map((i) => order[i]).sort((a, b) => a - b), free);
      free.forEach((i, k) => seen[k].add(order[i]));
    }
    if (free.length > 1)
      seen.forEach((values) => assert.strictEqual(values.size, free.length));
  }
});

test('every order is as likely as any other', () => {
  // Chi-square over the 24 orders of 4, and the 6 of 4 with one anchor.
  for (const [anchors, orders, limit] of [[[], 24, 49.73], [[2], 6, 20.52]]) {
    const context = seeded(2024);
    const counts = new Map();
    const draws = 1000 * orders;
    for (let i = 0; i < draws; i++) {
      const key = Array.from(context.generar_orden(4, anchors)).join('');
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    assert.strictEqual(counts.size, orders);
    let chi = 0;
    for (const count of counts.values())
      chi += (count - 1000) ** 2 / 1000;
    assert.ok(chi < limit, `chi-square ${chi} over ${orders} orders`);
  }
});

// Cases [line, language]: each line with "|" where its second half begins,
// no "|" where it has no break.
function assertBreaks(cases) {
  const { Tolvane } = H.loadRuntime();
  for (const [marked, language] of cases) {
    const line = marked.replace('|', ''), cut = Math.max(0, marked.indexOf('|'));
    assert.strictEqual(Tolvane.breakOf(line, language), cut, `${line} (${language})`);
  }
}

test('break points never fall inside a tag, a comment, an entity or an open element', () => {
  assertBreaks([
    'la una,| las dos',
    'la una;| las dos',
    'la una: las dos',
    'la una,las dos',
    'la una, ',
    ', la una',
    'a b,| c d, e f, g h, i j',
    '<b>la una, las dos</b>',
    '<b>la una</b>,| las dos',
    '<br>la una,| las dos',
    '<img src="a.png" /> la una,| las dos',
    '<a title="la una, las dos" href="x">tres</a> cuatro',
    "<a title='uno, dos'>la tres</a>,| el cuatro",
    '<!-- la una, las dos --> tres',
    'la una &amp; las dos',
    'la una &amp; dos;| las tres',
    'la a < la b,| la c',
    '<i>sin cerrar, nunca jam\u00e1s',
    '<em>la una</em>,| <em>las dos, tres</em>',
    '<em>la una, dos</em>,| las tres',
  ].map((marked) => [marked]));
});

test('each half keeps two words, words said twice stay whole, and no half hangs on its last word', () => {
  assertBreaks([
    ['uno, dos tres', null],
    ['uno dos, tres', null],
    ['uno dos,| tres cuatro', null],
    ['her wild, wild eyes', 'en'],
    ['her wild,| the sad eyes', 'en'],
    // An infinitive of purpose is done by the first half's subject.
    ['The nobles filled the benches, to prove his love, then look\'d at him', 'en'],
    ['la voz canta clara, para ver la mar serena', 'es'],
    ['the voice sings clear,| to the quiet sea', 'en'],
    ['Break, break, break,', 'en'],
    // Nor words said twice.
    ['la sombra, la sombra', 'es'],
    ['Es mi herencia, mi herencia la que llora', 'es'],
    ['On thee, on thee, thou art the book', 'en'],
    ['la sombra,| la luz sombra', 'es'],
    // Only the first mark: a later one leaves an aside in the first half.
    ['Deixo, en fin, canto ben quero', 'es'],
    // A later mark after a list of single words.
    ['\u00e1spero, tierno,| liberal, esquivo,', 'es'],
    ['la noche fr\u00eda, fr\u00eda, y oscura', 'es'],
    // A first half that opens a relative or subordinate clause.
    ['en que ard\u00edan en la sombra, las luci\u00e9rnagas', 'es'],
    ['antes que te derribe, olmo del Duero', 'es'],
    ['cuando la tarde cae, la sombra viene', 'es'],
    ['la tarde fr\u00eda,| la sombra que viene', 'es'],
  ]);
});

test('a verse with no mark inside is cut before a phrase that opens with a preposition and its determiner', () => {
  assertBreaks([
    ['Corriendo van| por la vega.', 'es'],
    ['El olmo centenario| en la colina,', 'es'],
    ['I leant| upon a coppice gate;', 'en'],
    // Not where the phrase says where a thing of the first half stands: after
    // a word of place, and in English after a half with no subject first,
    // with no verb, or with an object after its verb.
    ['El mar qued\u00f3se all\u00e1 sobre la yerta losa', 'es'],
    ['Was woven still on the alder bough;', 'en'],
    ['The sundown\u2019s blaze on her window-pane,', 'en'],
    ['You can see the gap in the old wall still,', 'en'],
    // Nor after a verb whose noun comes after it, nor where the phrase ends
    // in a word that may agree with a noun of the first half.
    ['hechizos mil| en tu redondo seno,', 'es'],
    ['si hay en tu coraz\u00f3n lodo y veneno?', 'es'],
    ['mujer preciosa por mi mal hallada,', 'es'],
    ['Con un infierno al pecho y un v\u00f3rtice en la mente,', 'es'],
    // A verse that runs on into the next, only after a main clause: a
    // first half with no verb, or a relative or subordinate one, goes on
    // in the next verse.
    ['The chaffinch sings| on the orchard bough', 'en'],
    ['pero he llorado| en mis versos', 'es'],
    ['Sus escudos en la paz', 'es'],
    ['los que viven por sus manos', 'es'],
    ['While the chaffinch sings on the orchard bough', 'en'],
    ['And Titan on the Eastern hill', 'en'],
    // No such phrase: a preposition with no determiner, a verb in the
    // phrase, a second noun phrase in it (a verb's object), a preposition
    // a verb asks for.
    ['canta en silencio la noche.', 'es'],
    ['la sombra cae sobre el campo y canta.', 'es'],
    ['que pone bajo el pecho la tierra americana,', 'es'],
    ['Can ever dissever my soul from the soul.', 'en'],
    // A relative, subordinate or conditional clause of the first half
    // with its verb there, but none with its verb still to come; and no
    // verse that holds a negation.
    ['que se esfuman lentamente| en los crep\u00fasculos.', 'es'],
    ['creer que el cielo en un infierno cabe;', 'es'],
    ['And we are here as on a darkling plain.', 'en'],
    ['si la noche en el campo.', 'es'],
    ['No escuchar en los \u00faltimos instantes.', 'es'],
    // Too few words on a side.
    ['canta en la mar serena.', 'es'],
    ['la voz canta en la.', 'es'],
    ['ella canta| en la mar.', 'es'],
    // A verse with a mark inside is cut only at its marks, and one that
    // closes a bracket or a quotation not at all.
    ['la voz, que canta en la mar.', 'es'],
    ['In this kingdom by the sea).', 'en'],
    ['la voz canta en la mar\u00bb.', 'es'],
    // And only verse of a language with rules.
    ['Corriendo van por la vega.', null],
    // Or before the complement of the noun before it, where that word is
    // a noun: not a verb or an adverb, nor a word that opens no noun or
    // phrase with no verb before it; and no phrase that holds a second noun
    // phrase or ends in a preposition.
    ['la augusta voz| de la verdad suprema.', 'es'],
    ['El aire| del monte alto.', 'es'],
    ['I am the master| of my fate:', 'en'],
    ['la brisa viene de la zona ardiente.', 'es'],
    ['y una estela dentro de tu alma.', 'es'],
    ['y siento las grandezas del siglo pasado.', 'es'],
    ['y al pie del muro el triste jaramago.', 'es'],
    ['The eternal note of the sadness in.', 'en'],
    // Nor after an adjective, nor one that ends in a word that may agree
    // with the first half's noun or holds a phrase of its own.
    ['The swain mistrustless of his smutted face,', 'en'],
    ['he sufrido de la ilusi\u00f3n perdida.', 'es'],
    ['Les pido de la verdad suprema.', 'es'],
    ['que van a dar de la mar serena.', 'es'],
    ['To muse of the perishing pleasures,', 'en'],
    ['At wrestling of the ground;', 'en'],
    ['tus minas el palacio del Rey de Oros,', 'es'],
    ['Floated midway of the waves;', 'en'],
    ['La ejecuci\u00f3n del hado presurosa.', 'es'],
    ['y se o\u00edan los ladridos de los perros a la luna,', 'es'],
    // Or before a relative clause that ends it, after a noun and its
    // determiner: not after a comparison, a word the noun phrase hangs on,
    // a first half that opens a clause; not where the clause holds no verb
    // or the verse runs on.
    ['la c\u00e1rcel| que al dolor te reten\u00eda.', 'es'],
    ['The decent church| that would crown the hill,', 'en'],
    ['m\u00e1s limpio que lo est\u00e1 el sol.', 'es'],
    ['la del que huye el mundanal ru\u00eddo,', 'es'],
    ['cuando la luz que al dolor te reten\u00eda.', 'es'],
    ['Beneath the elms that yew-tree\u2019s shade,', 'en'],
    ['la c\u00e1rcel que al dolor te reten\u00eda', 'es'],
  ]);
});

test('a verse is cut after a sentence that ends inside it, before the capital that opens the next', () => {
  assertBreaks([
    ['\u00a1Todo es silencio en torno!| Hasta las nubes', 'es'],
    ['Nadie responde\u2026| Al pomo de la espada', 'es'],
    ['Llega ya...| \u00bfNo le veis? \u00a1Cual desenvuelve', 'es'],
    ['Men marched asleep.| Many had lost their boots,', 'en'],
    ['What mad pursuit?| What struggle to escape?', 'en'],
    // After a first half of one word, at the next sentence's end.
    ['\u00a1Ay! \u00a1Qu\u00e9 triste es!| La noche cae', 'es'],
    // Not before a lower case: the sentence goes on, or it is no sentence.
    ['That sunny dome! those caves of ice!', 'en'],
    ['Entonces \u00a1ay de m\u00ed! pensando en ella', 'es'],
    ['\u00a1Qu\u00e9 de plagas! \u00a1oh Dios!| Su aliento impuro,', 'es'],
    // Nor where a half is one word, after an initial or an abbreviation,
    // inside a question or an exclamation, nor where someone speaks.
    ['\u00bfQu\u00e9 es la vida? Frenes\u00ed.', 'es'],
    ['Awake, my St. John! leave all meaner things', 'en'],
    ['vino el Sr. G\u00f3mez a la fiesta', 'es'],
    ['the letter J. Keats had sent', 'en'],
    ['\u00a1Ven pronto. Te espera la noche!', 'es'],
    ['\u2014\u00bfA Garrick? \u2014S\u00ed, a Garrick', 'es'],
    ['\u201cSpeak, father!\u201d Once again he cried,', 'en'],
    ['Gas! GAS! Quick, boys!--An ecstasy of fumbling', 'en'],
    // Nor where one half speaks as I or we, or to you, and the other does
    // not: the voice may change there.
    ['Buen Cid, pasad. El rey nos dar\u00e1 muerte,', 'es'],
    ['\u00bfD\u00f3 est\u00e1is? Os busco en vano:', 'es'],
    ['Yo te busco.| T\u00fa me olvidas', 'es'],
    // Nor in verse whose language the rules do not read.
    ['La nuit est noire. Le vent se l\u00e8ve', 'fr'],
  ]);
});

test('a second half that opens with and moves only where it holds a clause of its own or a phrase that opens as its first half', () => {
  assertBreaks([
    ['I was a child,| and she was a child,', 'en'],
    ['A burning forehead,| and a parching tongue.', 'en'],
    ['la tarde cae lenta,| y la sombra viene.', 'es'],
    ['la sombra del \u00e1rbol,| y la luz del d\u00eda.', 'es'],
    // A verb whose subject is in the first half, a phrase that opens
    // otherwise than the first half, a verse that runs on.
    ['Each Flower has wept, and bow\u2019d toward the East,', 'en'],
    ['Their homely joys, and destiny obscure;', 'en'],
    ['Las piedras de su lecho, y la infinita', 'es'],
    ['Heard it on the Aegean, and it brought', 'en'],
  ]);
});

test('no break falls inside a pair of marks, and both halves hold whole pairs', () => {
  assertBreaks([
    ['\u00a1Oh, dices mientras clavas!', 'es'],
    ['no puedo amarte. \u2014\u00a1Oh, dices mientras clavas', 'es'],
    ['\u00a1Oh excelso muro, oh torres coronadas', 'es'],
    ['de honor, de majestad, de gallard\u00eda!', 'es'],
    ['\u00a1Ay!, triste,| la voz se fue', 'es'],
    ['\u00a1Ay!, dijo', 'es'],
    ['\u00bfqui\u00e9n, si no t\u00fa?, dime ahora', 'es'],
    ['\u00bfes tu voz, amor?,| la voz lejana', 'es'],
    ['tu llano y sierra,| la patria, \u00a1oh flor de Espa\u00f1a!', 'es'],
    ['\u00abla luz, amor\u00bb,| la voz lejana', 'es'],
    ['la voz lejana,| \u00abla verde que te quiero\u00bb', 'es'],
    ['\u201cIt\u2019s very rude of him,\u201d she said,', 'en'],
    ['In the sea,| \u201cthe sky would be grand!\u201d', 'en'],
    ['\u201cIf seven maids, with seven mops', 'en'],
    ['"Oh, without shoes or socks,', 'en'],
    ['In the sea,| "the sky," and went', 'en'],
    ['the dogs\u2019 bones,| the cats', 'en'],
    ['a ray (of light, of dust) fell', 'es'],
    ['a ray [of light, of dust] fell', 'es'],
    ['la voz (dos),| la luz lejana', 'es'],
    ['\u2014Por Dios te ruego,| el buen marinero,', 'es'],
    ['no puedo \u2014dijo, llorando\u2014 amarte', 'es'],
    ['Tembl\u00e9 una vez, - en la reja,', 'es'],
    ['of shoes, and ships, and sealing-wax', 'en'],
    ['&iexcl;Oh, dices mientras clavas', 'es'],
    ['&laquo;verde, que te quiero&raquo; dijo', 'es'],
    // Outside Spanish a lone ! or ? is punctuation, in Spanish half a pair.
    ['all grand,| in the sea? they said', 'en'],
    ['all grand, is it not? they said', 'es'],
  ]);
});

test('intercambiar_frases exchanges whole second halves and loses no character', () => {
  const verses = [
    'Oh caminante, no hay camino,',
    'se hace camino al andar; golpe a golpe',
    'por el verso, por el camino',
    'el mar, la mar',
    '<b>negrita, sin corte</b>',
    'sin pausa alguna',
    'por la noche &amp; el mar, por la tarde',
  ];
  const { Tolvane } = H.loadRuntime();
  const cuts = verses.map((v) => Tolvane.breakOf(v));
  assert.deepStrictEqual(cuts.map((c) => c > 0), [true, true, true, true, false, false, true]);
  const heads = verses.map((v, i) => (cuts[i] ? v.slice(0, cuts[i]) : v));
  const tails = verses.map((v, i) => (cuts[i] ? v.slice(cuts[i]) : ''));
  const sorted = (list) => list.join('').split('').sort().join('');
  let exchanged = 0;
  for (let seed = 1; seed <= 300; seed++) {
    const context = seeded(seed);
    const given = verses.map(frame);
    const out = plain(context.intercambiar_frases(given));
    assert.deepStrictEqual(given, verses.map(frame), 'the page\'s array stays as it was');
    assert.strictEqual(out.length, verses.length);
    const lines = out.map((element) => {
      assert.ok(element.startsWith(']') && element.endsWith('\n[-'), JSON.stringify(element));
      return element.slice(1, -3);
    });
    assert.strictEqual(sorted(lines), sorted(verses));
    const tailsUsed = lines.map((line, i) => {
      assert.ok(line.startsWith(heads[i]), `${line} keeps its first half`);
      return line.slice(heads[i].length);
    });
    assert.deepStrictEqual(tailsUsed.slice().sort(), tails.slice().sort());
    tailsUsed.forEach((tail, i) => {
      if (!cuts[i])
        assert.strictEqual(tail, '');
      else if (tail !== tails[i])
        exchanged++;
    });
  }
  // Of the verses the Spanish rules cut, the two made of two phrases that
  // open with a preposition swap them in every poem (el mar, two phrases
  // that open with a determiner, has no partner of its kind; the others
  // hold a negation or open no half that moves).
  assert.strictEqual(exchanged, 600, `${exchanged} halves moved in 300 poems`);
});

// The second half each verse ends with, over many seeds: for each verse, the
// set of verses whose tails it took.
// Verses with no break, for a page to be told Spanish.
const PLAIN = ['yo no s\u00e9 por qu\u00e9 los ojos de ellos', 'est\u00e1 muy lejos el tiempo del amor'];

function tailsTaken(verses, seeds = 200) {
  const { Tolvane } = H.loadRuntime();
  const tails = verses.map((v) => v.slice(Tolvane.breakOf(v, 'es')));
  const taken = verses.map(() => new Set());
  for (let seed = 1; seed <= seeds; seed++) {
    const out = seeded(seed).intercambiar_frases(verses.map(frame));
    out.forEach((element, i) => {
      const line = element.slice(1, -3);
      taken[i].add(tails.findIndex((t) => line.endsWith(t)));
    });
  }
  return taken.map((s) => [...s].sort());
}

// What each verse shows over many seeds: for each, the set of lines.
function linesShown(verses, seeds = 200) {
  const shown = verses.map(() => new Set());
  for (let seed = 1; seed <= seeds; seed++) {
    seeded(seed).intercambiar_frases(verses.map(frame)).forEach((element, i) => shown[i].add(element.slice(1, -3)));
  }
  return shown.map((s) => [...s].sort());
}

test('a verse with no partner of its kind takes a whole verse for a second half that stands alone, which then shows in its place', () => {
  // For each verse, what it shows in every poem; null: not asked.
  const cases = [
    // A second half that holds a clause of its own goes alone; the whole
    // verse after the first half is one the rules would cut there so.
    [['la tarde cae despacio, el viento corre lejos,', 'el agua corre clara,', ...PLAIN],
      [['la tarde cae despacio, el agua corre clara,', 'la tarde cae despacio, yo no s\u00e9 por qu\u00e9 los ojos de ellos'],
        ['el agua corre clara,', 'el viento corre lejos,']]],
    // A phrase stands alone nowhere, and no whole verse goes before one.
    [['el viento canta en la sierra', 'la luna brilla', 'por el camino lejano,', ...PLAIN],
      [['el viento canta en la sierra'], ['la luna brilla'], ['por el camino lejano,']]],
    // A sentence only for a whole sentence of the same voice.
    [['Men marched asleep. Many had lost their boots,', 'The night was cold and still.', 'and the stars were out,',
      'I walked alone that night.', 'the long road went on and on'],
    [['Men marched asleep. The night was cold and still.'], ['Many had lost their boots,'], ['and the stars were out,'],
      ['I walked alone that night.'], ['the long road went on and on']]],
    // A capital goes to lower case where verses start with one; a verse
    // with no clause of its own (one that opens a relative clause, a noun
    // and its relative) cannot stand for a half that has one.
    [['And ever as he rode, his heart did yearn', 'For whose sweet sake that glorious badge he wore,',
      'His angry steed did chide his foaming bit,', 'The knight was pricking on the plain'],
    [['And ever as he rode, his angry steed did chide his foaming bit,'],
      ['For whose sweet sake that glorious badge he wore,'], ['his heart did yearn']]],
    [['Now cease, my lute, be still, for I have done.', 'The time that thou has lost and spent', 'Upon the plain'],
      [['Now cease, my lute, be still, for I have done.'], ['The time that thou has lost and spent']]],
    // Where verses do not start with a capital, one the language does not
    // list as common is a name, and its verse stays whole.
    [['la tarde cae despacio, el viento corre lejos,', 'Juan camina por la vega,', 'la noche llega.', ...PLAIN],
      [null, ['Juan camina por la vega,']]],
  ];
  for (const [verses, wanted] of cases) {
    const shown = linesShown(verses);
    wanted.forEach((lines, i) => lines && assert.deepStrictEqual(shown[i], lines, `${verses[0]}: ${verses[i]}`));
  }
});

test('halves are exchanged only with halves of their kind', () => {
  // A question's or an exclamation's end only after a head of one; and a
  // clause only for a clause, a phrase for a phrase.
  const verses = [
    'la sombra del \u00e1rbol, la luz del d\u00eda.',
    'el agua del r\u00edo, el viento del mar.',
    'viene la noche, su luz apagada.',
    'llega la tarde, su sombra callada.',
    'eres t\u00fa la sombra, \u00bfla luz lo sabe?',
    'es la noche larga, \u00bfla voz la mira?',
    'se muere la tarde, \u00a1la pena tan grande!',
    'se acaba el d\u00eda, \u00a1la luz tan honda!',
  ];
  assert.deepStrictEqual(tailsTaken(verses), [[1], [0], [3], [2], [5], [4], [7], [6]]);
  const shapes = [
    'la sombra del \u00e1rbol, la luz del d\u00eda.',
    'el agua del r\u00edo, el viento del mar.',
    'la sombra cae del \u00e1rbol, la luz de la tarde.',
    'el agua del r\u00edo, el viento llega del mar.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(shapes), [[1], [0], [2], [3], [4], [5]]);
  // After a clause, halves that open with words of different kinds (a
  // determiner, a preposition, a possessive) go to one another's verses;
  // three go round, so that none keeps its own.
  const kinds = [
    'la sombra cae del \u00e1rbol, la luz del d\u00eda.',
    'el agua corre del r\u00edo, sin viento del mar.',
    'la voz canta del monte, su canto lejano.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(kinds), [[1, 2], [0, 2], [0, 1], [3], [4]]);
  // A phrase cut where no mark stands goes to a verse cut so, with a verb
  // or not, and to none cut at a mark.
  const phrases = [
    'corriendo van por la vega.',
    'el olmo centenario en la colina.',
    'por la sombra del \u00e1rbol, en la luz del d\u00eda',
    'por el agua del r\u00edo, en el viento del mar',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(phrases), [[1], [0], [3], [2], [4], [5]]);
  // Two phrases with no verb go only to two that open as they do.
  const alike = [
    'la sombra del \u00e1rbol, la luz del d\u00eda.',
    'el agua del r\u00edo, su viento del mar.',
    'por la sombra del \u00e1rbol, en la luz de la tarde.',
    'por el agua del r\u00edo, en el canto del mar.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(alike), [[1], [0], [3], [2], [4], [5]]);
  // A noun's complement goes to any other, and to no other phrase.
  const complements = [
    'la augusta voz de la verdad suprema.',
    'en la rugosa palma de tu mano.',
    'el viento canta el canto de los montes.',
    'corriendo van por la vega.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(complements), [[1, 2], [0, 2], [0, 1], [3], [4], [5]]);
  // A complement and a phrase after a noun that have no partner of their
  // own kind go to each other; a phrase after a verb does not.
  const spares = [
    'la augusta voz de la verdad suprema.',
    'el olmo centenario en la colina.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(spares), [[1], [0], [2], [3]]);
  const afterVerb = ['la augusta voz de la verdad suprema.', 'corriendo van por la vega.', ...PLAIN];
  assert.deepStrictEqual(tailsTaken(afterVerb), [[0], [1], [2], [3]]);
  // A relative clause goes only after a noun of its number.
  const relatives = [
    'los peces que andan muy hondo,', 'las aves que andan volando,',
    'la c\u00e1rcel que al dolor te reten\u00eda.', 'el mal que me atormenta.', 'la voz de la verdad suprema.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(relatives), [[1], [0], [3], [2], [4], [5], [6]]);
  // A sentence goes after any other that ends in the verse, whether it or
  // the first asks, exclaims or tells, and after nothing else.
  const sentences = [
    '\u00a1Todo es silencio en torno! Hasta las nubes',
    '\u00bfQu\u00e9 es la vida? Un frenes\u00ed.',
    'Nadie responde\u2026 Al pomo de la espada',
    'la sombra del \u00e1rbol, la luz del d\u00eda.',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(sentences), [[1, 2], [0, 2], [0, 1], [3], [4], [5]]);
  const voices = [
    'La noche cae. Hasta las nubes',
    'Yo te busco. T\u00fa me olvidas',
    'El sol se pone. La tierra calla',
    'Nos vamos ya. Os dejo el mar',
    ...PLAIN,
  ];
  assert.deepStrictEqual(tailsTaken(voices), [[2], [3], [0], [1], [4], [5]]);
});

test('a page with speech that runs over verses exchanges no half', () => {
  const plainVerses = ['la sombra del \u00e1rbol, la luz del d\u00eda', 'el agua del r\u00edo, el viento del mar', ...PLAIN];
  assert.deepStrictEqual(tailsTaken(plainVerses), [[1], [0], [2], [3]]);
  for (const speech of ['\u2014Por Dios te ruego, marinero', '-- Por Dios te ruego, marinero', '\u00abdijo la voz lejana',
    'la voz lejana\u00bb', '\u201cTo talk of many things', '"dijo la voz, y se fue'])
    assert.deepStrictEqual(tailsTaken([...plainVerses, speech], 60), [[0], [1], [2], [3], [4]], speech);
});

test('ponerConjunciones consumes the framing and keeps every verse once', () => {
  const verses = [
    'a ]dentro[- b',
    ']empieza con corchete',
    'acaba en guion[-',
    'normal y corriente',
    '[-]',
    '   ',
  ];
  const run = H.runPage(page(verses));
  for (let i = 0; i < 50; i++)
    versesOf(run.draw(), verses);

  const context = H.loadRuntime();
  const two = context.ponerConjunciones(frame('uno') + frame('dos'));
  assert.ok(/^uno\n(?:[A-Za-z]+ )?dos\n$/.test(two), JSON.stringify(two));
  for (const text of ['', 'hola', ']sin cierre', 'sin apertura\n[-'])
    assert.strictEqual(context.ponerConjunciones(text), text);
});

// Every form a joint takes over many seeds: the verse with its word, or null
// where no word is ever put.
function jointForms(before, verse, language, page) {
  const { Tolvane } = H.loadRuntime();
  const seen = new Set();
  for (let seed = 1; seed <= 120; seed++) {
    const shown = Tolvane.joint(before, verse, language, seed, page);
    if (shown !== null)
      seen.add(shown);
  }
  return seen.size ? [...seen] : null;
}

test('linking words go only where they read well', () => {
  // [language, verse before, verse, what the verse may become with its word,
  // or null where no word may ever go before it]
  const cases = [
    // Capitals: a common word's capital is lowered, any other keeps the verse bare.
    ['es', 'en tu balc\u00f3n sus nidos colgaban;', 'El mar de la ma\u00f1ana canta', 'y el mar de la ma\u00f1ana canta'],
    ['es', 'se hace camino al andar.', 'El mar de la ma\u00f1ana canta', 'Y el mar de la ma\u00f1ana canta'],
    ['es', 'la tarde cae;', 'Volver\u00e1n las oscuras golondrinas', null],
    ['es', 'la tarde cae;', 'Juan no vino nunca', null],
    ['es', 'la tarde cae;', 'ONU en la niebla', null],
    ['es', 'la tarde cae;', 'EL mar', null],
    // How the verse before ends: the word's capital, or no word at all
    // (after a pause, a question, a comma: the sentence may go on, or wait
    // for its answer).
    ['es', 'aquellas que aprendieron nuestros nombres...', 'sus flores se abrir\u00e1n', null],
    ['es', 'caen como l\u00e1grimas del d\u00eda\u2026', 'sus flores se abrir\u00e1n', null],
    ['es', '\u00a1esas... no volver\u00e1n!', 'sus flores se abrir\u00e1n', 'Y sus flores se abrir\u00e1n'],
    ['es', '\u00bfqui\u00e9n llama?...', 'la sombra viene', null],
    ['es', '\u00bfqui\u00e9n llama?', 'la sombra viene', null],
    ['es', 'la tarde cae,', 'la sombra viene', null],
    ['es', 'se van las dichas sin fin;', 'yo s\u00e9 los nombres extra\u00f1os', 'y yo s\u00e9 los nombres extra\u00f1os'],
    ['es', '<i>la tarde</i> cae;', '<b>la</b> sombra viene', 'y <b>la</b> sombra viene'],
    ['es', 'la tarde cae \u00bb;', 'la sombra viene', 'y la sombra viene'],
    ...['la tarde cae', 'la tarde:', 'la tarde \u2014', 'la tarde, \u00ab', '<b></b>', '']
      .map((before) => ['es', before, 'la sombra viene', null]),
    // A verse before whose sentence hangs.
    ...['\u00a1Oh gran r\u00edo, gran rey de Andaluc\u00eda,', '\u00abla tarde cae,', '\u2014Por Dios te ruego,',
      'si la tarde cae,', 'la noche, si la tarde cae,', 'la tarde cae si llueve;', 'c\u00f3mo, a nuestro parecer,',
      'es un sue\u00f1o que en la cubierta,', 'cuando la tarde cae,', 'antes que la tarde cae,', 'en que la tarde cae,',
      // A verse with no verb that does not end its sentence.
      'la tarde de oro,', 'allí los ríos caudales,', 'Esperen, aguarden,']
      .map((before) => ['es', before, 'la sombra viene', null]),
    ['es', 'la tarde cae si llueve.', 'la sombra viene', 'Y la sombra viene'],
    ['es', 'la tarde de oro.', 'la sombra viene', 'Y la sombra viene'],
    // Verses that take no word: relatives, questions, exclamations,
    // conjunctions, de, a word set apart, a mark closed that was not opened.
    ...['que el vuelo refrenaban', 'qu\u00e9 te diera', 'quien m\u00e1s tiene', 'qui\u00e9n llama', 'cuyas gotas mir\u00e1bamos',
      'cual nunca', 'cu\u00e1nto te quise', 'c\u00f3mo se adora', 'd\u00f3nde est\u00e1s', 'cu\u00e1ndo vendr\u00e1s', 'ad\u00f3nde vas',
      'y el viento sabe', 'pero nadie', 'ni una voz', 'aunque llueva', 'de las yerbas', 'del oro se escogi\u00f3',
      '\u00bfqui\u00e9n llama?', '\u00a1no volver\u00e1n!', '\u2014Por Dios te ruego', '\u00abverde que te quiero\u00bb', '12 campanas',
      'qu\u2019es el morir;', 'por quien desde\u00f1a el mundo', 'en que ard\u00edan', 'olmo, quiero anotar', 'no, no fue tan ef\u00edmera',
      'esto es amor! quien lo prob\u00f3', 'la ma\u00f1ana de San Juan!', 'la tarde\u00bb, dijo', 'la sombra de la tarde)',
      'oh r\u00edo', 'ay de m\u00ed',
      // Fragments: no verb of their own.
      'sus sabores.', 'por passado.', 'a dejar su ley.', 'ocho sobre diez.', 'y pensando que ha de durar',
      // A verse that opens with its verb, an adverb or a preposition has
      // its subject elsewhere; one that holds ni or pero answers a verse
      // before it.
      'crecen al pie del castillo.', 'dej\u00f3 \u00e1 la puerta al entrar.', 'all\u00ed qued\u00f3 dormido,',
      'con ella otra vez carg\u00f3,', 'la sombra viene, pero nadie', 'la voz calla ni la sombra viene',
      // One that opens with a clitic or no shows its subject only by its
      // verb: a third person has it in another verse.
      'se hizo un Lucifer.', 'no pierde su calidad.', 'lo sabe envolver.']
      .map((verse) => ['es', 'la tarde cae;', verse, null]),
    // No echo of a verse's first word, no word before a verse said again.
    ['es', 'y otra vez la tarde cae;', 'sus flores se abrir\u00e1n', null],
    ['es', 'la tarde cae;', 'no puedes olvidarme', 'y no puedes olvidarme'],
    ['es', 'la tarde cae;', 'te llam\u00e9 en la sombra', 'y te llam\u00e9 en la sombra'],
    ['en', 'Fallen cold and dead.', 'You\u2019ve fallen cold and dead.', null],
    ['es', 'es don Dinero.', 'Es don Dinero.', null],
    // (y before an i sound is e: see the tables' test; no verse opening
    // with its subject starts with that sound.)
    // English: its own words, "I" keeps its capital.
    ['en', 'The sun was shining on the sea;', 'The billows were smooth and bright', 'and the billows were smooth and bright'],
    ['en', 'The middle of the night.', 'The moon was shining sulkily,', 'And the moon was shining sulkily,'],
    // A first clause of a subject and a copula has its predicate in another
    // verse.
    ['en', 'Know no such Liberty.', 'He is, how Great should be;', null],
    ['en', 'Know no such Liberty.', 'He is the king of all;', 'And he is the king of all;'],
    // A lone straight quote after the last word closes a quotation.
    ['en', 'They bit, they glared;', 'I\'ll drop my glove, great glory will be mine."', null],
    ['en', 'They said, it would be grand!', 'I doubt it, said the Carpenter,', 'And I doubt it, said the Carpenter,'],
    ['en', 'The sun was shining on the sea;', 'the sun had shone with all his might', 'and the sun had shone with all his might'],
    ['en', 'The sun was shining on the sea;', 'Then must I knock, travel-sore and weak?', null],
    ['en', 'The sun was shining on the sea;', 'Thou foster child of silence and slow time,', null],
    ['en', 'The sun was shining on the sea;', 'A forlorn and shipwrecked brother,', null],
    ['en', 'The sun was shining on the sea;', 'And thy song, nor ever can those trees be bare;', null],
    // (Readers took an English verse after a question as going on with it.)
    ['en', 'Does the road wind uphill all the way?', 'you cannot miss that inn.', 'And you cannot miss that inn.'],
    // But a verse that speaks to you and not as I may answer a question
    // asked as I.
    ['en', 'Shall I find comfort, travel-sore and weak?', 'you cannot miss that inn.', null],
    ['en', 'Shall I find comfort, travel-sore and weak?', 'you and I shall rest,', 'And you and I shall rest,'],
    ['es', '\u00bfa d\u00f3nde ir\u00e9 yo ma\u00f1ana?', 't\u00fa lo sabes bien', null],
    // A call after a word that joins leaves its clause still to come.
    ['es', 'Mas \u00a1patria que amo tanto!', 'los malos se alborozan', null],
    ['es', 'mas \u00a1ay Delina! el mal era ya hecho;', 'la llama antigua crece sin cesar;',
      'y la llama antigua crece sin cesar;'],
    // No verb in «no sé qué» (some) nor in a participle said of an
    // infinitive.
    ['es', 'pasaban y segu\u00edamos callados.', 'no s\u00e9 qu\u00e9 antiguo chisme de familia;', null],
    ['es', 'pasaban y segu\u00edamos callados.', 'no s\u00e9 lo que dices;', 'Y no s\u00e9 lo que dices;'],
    ['en', 'The power of art without the show.', 'thy praise to merit unrefined.', null],
    ['en', 'The power of art without the show.', 'no petty gain disdained by pride,', 'And no petty gain disdained by pride,'],
    // A verse that joins two clauses after a dash joins them already.
    ['en', 'Thou dost float and run;', 'the moon rains out her beams \u2014 and Heaven is overflow\'d.', null],
    ['en', 'Thou dost float and run;', 'the moon rains out her beams \u2014 Heaven is overflow\'d.',
      'and the moon rains out her beams \u2014 Heaven is overflow\'d.'],
    ...['Walrus and Carpenter walked', 'Oysters stood', 'O Oysters, come', 'which way to go', 'and shed a bitter tear',
      'of cabbages and kings', 'that they could get it clear', '\u201cTo come and spoil the fun!\u201d', 'to whom the bells',
      'Is it a dream', 'Here Captain! dear father!', 'God save the king', 'Break, break, break,',
      'shining with all his might', 'fallen cold and dead.', 'to the haven under the hill;']
      .map((verse) => ['en', 'the sun was shining on the sea;', verse, null]),
    ...['If I should die,', 'It is some dream that on the deck,', 'When the sun was high,', '\u201cThe time has come,']
      .map((before) => ['en', before, 'the moon was shining', null]),
    ['en', 'But I with mournful tread,', 'the moon was shining', null],
    // Other languages take no word at all.
    ['fr', 'Je partirai, vois-tu,', 'je sais que tu m\u2019attends.', null],
    [null, 'la tarde cae,', 'la sombra viene', null],
  ];
  for (const [language, before, verse, allowed] of cases)
    assert.deepStrictEqual(jointForms(before, verse, language), allowed && [allowed], `${before} / ${verse}`);
});

test('on a page whose verses start with a capital, a first capital is a name only where the page or the language says so', () => {
  const page = [
    'Yo vengo de todas partes;', 'Nuestros ojos miran la tarde,', 'En los montes, monte soy.', 'Oigo la voz de Vosotros;',
    'Vosotros iban lejos', 'Por Dios que no vendr\u00e1', 'Volver\u00e1n las golondrinas',
  ];
  const cases = [
    ['Yo vengo de todas partes;', 'Nuestros ojos miran la tarde,', 'y nuestros ojos miran la tarde,'],
    // Vosotros stands with its capital inside a verse; Dios is a name in Spanish.
    ['Yo vengo de todas partes;', 'Vosotros iban lejos', null],
    ['Yo vengo de todas partes;', 'Dios no vino nunca', null],
  ];
  for (const [before, verse, allowed] of cases)
    assert.deepStrictEqual(jointForms(before, verse, 'es', page), allowed && [allowed], `${before} / ${verse}`);
  // Where most verses start in lower case, a capital tells a name.
  const lower = ['yo vengo de todas partes;', 'y hacia todas partes voy:', 'arte soy entre las artes,', 'Nuestros ojos miran la tarde'];
  assert.strictEqual(jointForms(lower[0], lower[3], 'es', lower), null);
  // A page of half and half is not one of capitals.
  const half = ['Yo vengo de todas partes;', 'y hacia todas partes voy:', 'arte soy entre las artes,', 'Nuestros ojos miran la tarde'];
  assert.strictEqual(jointForms(half[0], half[3], 'es', half), null);
  const most = [...half, 'Oigo la voz,'];
  assert.deepStrictEqual(jointForms(half[0], half[3], 'es', most), ['y nuestros ojos miran la tarde']);
});

test('on a page where someone speaks over verses, no linking word joins what is said to what is told', () => {
  const told = ['la tarde cae despacio;', 'el agua corre lejos;', 'la noche llega pronto;'];
  const said = ['yo te canto sola;', 't\u00fa me miras ya;', 'mi voz se calla;'];
  const crossings = (verses) => {
    const run = H.runPage(page(verses), { location: location('#semilla=9') });
    let across = 0, within = 0;
    for (let poem = 0; poem < 200; poem++) {
      const shown = versesOf(run.draw(), verses);
      shown.forEach((s, i) => {
        if (s.linked === null || !told.concat(said).includes(shown[i - 1].verse) || !told.concat(said).includes(s.verse))
          return;
        if (told.includes(s.verse) === told.includes(shown[i - 1].verse))
          within++;
        else
          across++;
      });
    }
    return { across: across > 0, within: within > 0 };
  };
  assert.deepStrictEqual(crossings([...told, ...said, '\u00abla sombra viene sola']), { across: false, within: true });
  assert.deepStrictEqual(crossings([...told, ...said]), { across: true, within: true });
});

test('the share of the joints that take a word the table gives get one, never two in a row', () => {
  // Forty verses, no two alike (a verse said again takes no word).
  const verses = Array.from({ length: 40 }, (_, k) => `la sombra ${'abcdefghijklmnopqrst'[k % 20].repeat(1 + (k >= 20))} cae de los \u00e1rboles;`);
  const run = H.runPage(page(verses), { location: location('#semilla=5') });
  let joints = 0, linked = 0;
  for (let poem = 0; poem < 200; poem++) {
    const shown = versesOf(run.draw(), verses);
    shown.forEach((s, i) => {
      if (i === 0)
        return assert.strictEqual(s.linked, null);
      if (shown[i - 1].linked === null)
        joints++;
      if (s.linked !== null) {
        linked++;
        assert.strictEqual(shown[i - 1].linked, null, 'two joints in a row');
      }
    });
  }
  // Of the joints that follow a bare verse, the share the table gives take a
  // word (3 in 10: the bounds leave out 2 and 4 in 10 by far).
  const { chance } = run.context.Tolvane.tables.grammars.es;
  const share = linked / joints, expected = chance.linked / chance.joints;
  assert.ok(Math.abs(share - expected) < 0.03, `${linked} of ${joints}, not ${expected}`);
});

test('a verse that may take a linking word after one other verse is moved to follow it, by the chance the table gives', () => {
  // Only el viento may take a word, and only after la tarde cae: the others
  // open with a preposition and end in a comma.
  const verses = ['la tarde cae.', 'el viento canta sereno', 'por el camino lejano,',
    'en la noche callada,', 'con la luz temprana,', 'sin el canto sonoro,',
    'desde la orilla lejana,', 'hacia la sombra fr\u00eda,'];
  const joined = (run) => {
    const poems = new Set();
    let linked = 0;
    for (let poem = 0; poem < 100; poem++) {
      const body = run.draw();
      poems.add(body);
      const shown = versesOf(body, verses);
      shown.forEach((s, i) => {
        if (s.linked !== null) {
          assert.strictEqual(shown[i - 1].verse, verses[0]);
          linked++;
        }
      });
    }
    return { linked, poems: poems.size };
  };
  const always = joined(H.runPage(page(verses), { location: location('#semilla=7') }));
  assert.strictEqual(always.linked, 100);
  assert.ok(always.poems > 90, `${always.poems} poems of 100 differ`);
  // With no chance of a move, the two meet only where the order puts them
  // (about one poem in eight).
  const never = H.runPage(page(verses), { location: location('#semilla=7') });
  never.context.Tolvane.tables.grammars.es.chance.moved = 0;
  const random = joined(never);
  assert.ok(random.linked > 3 && random.linked < 30, `${random.linked} links in 100 poems`);
});

test('poner_string_char replaces every occurrence literally, left to right', () => {
  const cases = [
    ['a\nb\n', '\n', '<BR>', 'a<BR>b<BR>'],
    ['a.b.c', '.', '-', 'a-b-c'],
    ['x$&y$&', '$&', '1', 'x1y1'],
    ['abc', 'b', '$&$`$\'', 'a$&$`$\'c'],
    ['(a)+(a)+', '(a)+', 'z', 'zz'],
    ['aaaa', 'aa', 'b', 'bb'],
    ['aaa', 'aa', 'b', 'ba'],
    ['a', 'a', 'aa', 'aa'],
    ['abc', '', 'x', 'abc'],
    ['', '\n', '<BR>', ''],
    ['\\n', '\n', '<BR>', '\\n'],
  ];
  const context = H.loadRuntime();
  for (const [text, sought, put, want] of cases)
    assert.strictEqual(context.poner_string_char(text, sought, put), want, JSON.stringify([text, sought, put]));
});

test('the user\'s HTML and entities reach the body as they were typed', () => {
  const verses = [
    '<a class="vinculo" href="https://orvanda.example/a,b">uno, dos</a>',
    'la noche &amp; el d&iacute;a &#233;',
    '<b>negrita</b> y <i>cursiva</i>',
    'a &lt; b &gt; c',
  ];
  const run = H.runPage(page(verses));
  for (let i = 0; i < 30; i++) {
    const body = run.draw();
    for (const v of verses)
      assert.strictEqual(body.split(v).length - 1, 1, `${v} in ${body}`);
  }
});

test('without a seed the poems come from crypto.getRandomValues', () => {
  const text = page(['uno', 'dos', 'tres', 'cuatro', 'cinco', 'seis']);
  const series = (crypto) => {
    const run = H.runPage(text, { crypto });
    vm.runInContext('Math.random = function () { throw new Error("Math.random used"); };', run.context);
    return [run.draw(), run.draw(), run.draw(), run.draw()];
  };
  const a = H.fakeCrypto(7), b = H.fakeCrypto(7), c = H.fakeCrypto(8);
  const first = series(a);
  assert.deepStrictEqual(series(b), first);
  assert.notDeepStrictEqual(series(c), first);
  assert.ok(a.calls.count > 0);

  // A browser without it still gets poems.
  const run = H.runPage(text, { crypto: undefined });
  versesOf(run.draw(), ['uno', 'dos', 'tres', 'cuatro', 'cinco', 'seis']);
});

test('#semilla=N shows the same series, and each poem\'s address shows that poem', () => {
  const text = page(['uno, dos', 'tres, cuatro', 'cinco', 'seis, siete', 'ocho', 'nueve']);
  const draws = (run, count) => Array.from({ length: count }, () => run.draw());
  const a = H.runPage(text, { location: location('#semilla=42') });
  const b = H.runPage(text, { location: location('#semilla=0042') });
  const series = draws(a, 6);
  assert.deepStrictEqual(draws(b, 6), series);
  assert.notDeepStrictEqual(draws(H.runPage(text, { location: location('#semilla=43') }), 6), series);

  // The address of the third poem, from a page with and one without a seed.
  for (const run of [H.runPage(text, { location: location('#semilla=42') }), H.runPage(text, { location: location('') })]) {
    const poems = draws(run, 3);
    const address = run.context.Tolvane.address();
    assert.match(address, /^file:\/\/\/poemas\/poema\.html#semilla=[1-9][0-9]*$/);
    const again = H.runPage(text, { location: location(address.slice(address.indexOf('#'))) });
    assert.strictEqual(again.draw(), poems[2]);
  }
  const shared = H.runPage(text, { location: location('#semilla=42') });
  draws(shared, 3);
  const c = H.runPage(text, { location: location(shared.context.Tolvane.address().replace(/^[^#]*/, '')) });
  assert.deepStrictEqual(draws(c, 3), series.slice(2, 5));
});

test('the address is read the same way everywhere', () => {
  const cases = [
    ['#semilla=42', '42'],
    ['#semilla=007', '7'],
    ['#semilla=0', '0'],
    ['#x=1&semilla=5', '5'],
    ['semilla=6', '6'],
    ['#semilla=%31%32', '12'],
    ['#semilla=' + '9'.repeat(40), '9'.repeat(40)],
    ['#semilla=' + '9'.repeat(41), null],
    ['#semilla=abc', null],
    ['#semilla=', null],
    ['#semilla=1e3', null],
    ['#semilla=-4', null],
    ['#semilla=%E0', null],
    ['#otra=1', null],
    ['', null],
  ];
  const { Tolvane } = H.loadRuntime();
  for (const [hash, seed] of cases)
    assert.strictEqual(Tolvane.seedFromHash(hash), seed, hash);
});

test('two poems in a row differ once there are three verses', () => {
  for (const verses of [['uno', 'dos', 'tres'], ['mar', 'mar', 'sol'], ['A.', 'B.', 'C.']]) {
    for (const hash of ['', '#semilla=9']) {
      const run = H.runPage(page(verses), { location: location(hash) });
      let last = run.draw();
      for (let i = 0; i < 300; i++) {
        const body = run.draw();
        assert.notStrictEqual(body, last, `${verses} ${hash}`);
        last = body;
      }
    }
  }
  // A poem asked for by its address is shown as it is, even the same again.
  const run = H.runPage(page(['uno', 'dos', 'tres']));
  const shown = run.draw();
  run.context.Tolvane.ask(run.context.Tolvane.seed());
  assert.strictEqual(run.draw(), shown);
});

test('one hazlo on the largest table shows all its verses', () => {
  const verses = H.largestVerses();
  const text = page(verses);
  const elements = H.pageElements(text);
  assert.strictEqual(elements.length, 255);
  const run = H.runPage(text);
  for (let i = 0; i < 3; i++)
    versesOf(run.draw(), verses);
  assert.strictEqual(run.timers.set, 3);
});
