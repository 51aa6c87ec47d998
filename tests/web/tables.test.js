// The languages' tables at their edges: each threshold of the language's
// detection with a case on each side of it, and each word of each table of
// the linking words and the breaks with a case that reads it, shown to fail
// once the word is taken out of the runtime's own table.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const H = require('./helpers.js');

const { Tolvane } = H.loadRuntime();
const { tongues, grammars, detection } = Tolvane.tables;

// Words that only one language lists, for texts of known evidence.
function ownWords(tag) {
  const listed = new Map();
  for (const t of tongues) {
    for (const w of t.stopWords.split(' '))
      listed.set(w, (listed.get(w) || new Set()).add(t));
  }
  const tongue = tongues.find((t) => t.tag === tag);
  return [...listed].filter(([w, by]) => by.size === 1 && by.has(tongue) && /^\p{L}{2,}$/u.test(w)).map(([w]) => w);
}
const ES = ownWords('es'), PT = ownWords('pt');
const words = (list, n) => Array.from({ length: n }, (_, k) => list[k % list.length]).join(' ');

test('the language is told only past each of its thresholds', () => {
  // A word that Spanish shares with one other language counts a half.
  const shared = tongues.find((t) => t.tag === 'es').stopWords.split(' ')
    .find((w) => tongues.filter((t) => t.stopWords.split(' ').includes(w)).length === 2);
  const cases = [
    // Evidence: three words' worth, and two and a half.
    ['three words', [ES[0], ES[1], ES[2]], 'es'],
    ['two and a half', [ES[0], ES[1], shared], null],
    ['two', [ES[0], ES[1]], null],
    // Margin: half as much again as the next language, and a little less.
    ['6 to 4', [words(ES, 6) + ' ' + words(PT, 4)], 'es'],
    ['7 to 5', [words(ES, 7) + ' ' + words(PT, 5)], null],
    ['4 to 6', [words(ES, 4) + ' ' + words(PT, 6)], 'pt'],
    // Votes: three verses in four leaning its way, and two in three.
    ['3 votes in 4', [words(ES, 2), words(ES, 2), words(ES, 2), PT[0]], 'es'],
    ['2 votes in 3', [words(ES, 3), words(ES, 3), PT[0]], null],
    // Short texts of two languages alike.
    ['Portuguese and Spanish', ['o mar e o c\u00e9u', 'la noche y el d\u00eda'], null],
  ];
  for (const [name, lines, tag] of cases)
    assert.strictEqual(Tolvane.languageOf(lines), tag, `${name}: ${lines.join(' / ')}`);
});

test('verse of each language is told as that language, or as none where the page names none', () => {
  const texts = [...H.corpus(), ...H.corpus(H.JUDGED)];
  const expected = {
    'camoes-amor-e-fogo': 'pt', 'hugo-demain-des-l-aube': 'fr', 'leopardi-l-infinito': 'it',
    'verlaine-chanson-d-automne': 'fr', 'heine-lorelei': 'de',
    'rosalia-de-castro-adios-rios': null, 'maragall-cant-espiritual': null, 'catullus-vivamus-mea-lesbia': null,
  };
  for (const [name, tag] of Object.entries(expected)) {
    const text = texts.find((t) => t.name === name);
    assert.ok(text, name);
    assert.strictEqual(Tolvane.languageOf(text.lines), tag, name);
  }
  // Twelve verses of Spanish full of y, la and en, which French lists too.
  const pirata = texts.find((t) => t.name === 'espronceda-cancion-del-pirata').lines;
  assert.strictEqual(Tolvane.languageOf(pirata.slice(8, 20)), 'es', pirata.slice(8, 20).join(' / '));
  // Without Galician's own words, six verses of Galician are taken for
  // Portuguese.
  const galician = tongues.find((t) => !t.tag), own = galician.stopWords;
  const rosalia = texts.find((t) => t.name === 'rosalia-de-castro-adios-rios').lines;
  const windows = Array.from({ length: rosalia.length - 5 }, (_, k) => rosalia.slice(k, k + 6));
  assert.deepStrictEqual(windows.filter((w) => Tolvane.languageOf(w) !== null), []);
  galician.stopWords = '';
  try {
    assert.ok(windows.some((w) => Tolvane.languageOf(w) === 'pt'), 'Galician taken for Portuguese without its words');
  } finally {
    galician.stopWords = own;
  }
});

// What each table of the linking words and the breaks holds, as these tests
// expect it: every word has a case below, and the runtime's table must hold
// exactly these.
const EXPECTED = {
  es: {
    noWordBefore: 'o u ni pero mas sino luego entonces tambi\u00e9n tampoco ad\u00f3nde adonde de del oh ah ay ' +
      'ea as\u00ed sea ora qu',
    hangs: 'cuando aunque mientras como porque pues que quien quienes donde cual cuyo cuya cuyos cuyas cuanto ' +
      'cuanta cuantos cuantas hasta apenas tan tanto tanta c\u00f3mo cu\u00e1n cu\u00e1nto cu\u00e1nta ' +
      'cu\u00e1ntos cu\u00e1ntas qu\u00e9 qui\u00e9n d\u00f3nde cu\u00e1ndo qui\u00e9nes cu\u00e1l cuales ' +
      'cu\u00e1les',
    conditional: 'si',
    copulas: 'es son era eran fue fueron soy eres somos est\u00e1 est\u00e1n estaba estaban estoy parece',
    copulaAdverbs: 'tambi\u00e9n tampoco ya a\u00fan as\u00ed',
    copulaHangs: 'de',
    common: 'el la los las lo un una unos unas al a en con por para sin sobre entre hacia desde bajo tras se ' +
      'me te nos os le les su sus mi mis tu tus yo t\u00fa \u00e9l ella ellos ellas nosotros nosotras este ' +
      'esta esto estos estas ese esa eso esos esas aquel aquella aquello aquellos aquellas \u00e9sas \u00e9sos ' +
      '\u00e9sa \u00e9se \u00e9sta \u00e9ste \u00e9stas \u00e9stos aqu\u00e9llas aqu\u00e9llos hay es era fue ' +
      'ha he han no todo toda todos todas nada nadie nunca siempre muy otro otra otros otras cada hoy ayer ' +
      'ahora aqu\u00ed all\u00ed alg\u00fan alguien algo tal m\u00e1s mucho mucha muchos muchas poco pocos',
    names: 'dios se\u00f1or cristo jes\u00fas mar\u00eda virgen',
    keepsCapital: '',
    verbs: 'es son era eran fue fueron soy eres somos est\u00e1 est\u00e1n estoy hay ha han he has hemos tiene ' +
      'tienen ten\u00eda tengo va van iba iban voy vamos fui viene vienen vino vengo da dan dio doy ve veo vi ' +
      'vio vemos dice dicen dijo digo s\u00e9 sabe saben quiere quieren quiero puede pueden pudo puedo hace ' +
      'hacen hizo hago siente sienten muere mueren vive viven parece parecen queda quedan pasa pasan llega ' +
      'llegan lleva llevan mira miran sigue siguen abre abren anda andan arde arden baja bajan brilla brillan ' +
      'busca buscan cae caen canta cantan cierra cierran corre corren crece crecen cubre cubren deja dejan ' +
      'despierta despiertan duerme duermen enciende encienden entra entran espera esperan gime gimen guarda ' +
      'guardan habla hablan huye huyen juega juegan llora lloran llama llaman mueve mueven nace nacen pide ' +
      'piden pierde pierden piensa piensan recuerda recuerdan sale salen sube suben sue\u00f1a sue\u00f1an ' +
      'tiembla tiemblan toma toman trae traen vuela vuelan vuelve vuelven ama aman besa besan pone ponen oye ' +
      'oyen mece mecen relumbra relumbran puebla pueblan persigue persiguen calla callan refrena esparce puedes ' +
      'tienes quieres sabes vas das ves dices haces sientes vives debe deben debes hubo habr\u00e1',
    beforeVerb: 'me te se nos os le les',
    clauseOpeners: 'el la los las lo un una unos unas yo t\u00fa \u00e9l ella ellos ellas nosotros nosotras ' +
      'vosotros me te se nos os le les no mi mis tu tus su sus nuestro nuestra nuestros nuestras este esta ' +
      'estos estas ese esa esos esas aquel aquella aquellos aquellas',
    verbOpeners: 'hay hab\u00eda hubo habr\u00e1',
    otherPerson: 'fu\u00e9 pudo hizo dijo vino dio vio hubo',
    answers: 'ni pero mas sino',
    participleAfter: '',
    indefinites: 's\u00e9',
    objectOpeners: 'me te se nos os le les lo no',
    notVerbs: 'a de en con por para sin y e o ni el la los las lo un una',
    tailOpeners: 'el la los las lo un una unos unas este esta estos estas ese esa esos esas aquel aquella ' +
      'aquellos aquellas a al en con por para sin sobre entre desde hasta hacia tras bajo ante contra yo ' +
      't\u00fa \u00e9l ella ellos ellas nosotros nosotras me te se le les nos mi mis tu tus su sus',
    coordinators: 'y e',
    clauseKinds: 'pronoun',
    absolutes: '',
    negations: 'no ni nunca jam\u00e1s nadie nada tampoco',
    danglers: 'a ante bajo con contra de del desde en entre hacia hasta para por seg\u00fan sin sobre tras el ' +
      'la los las lo un una unos unas al y e o u ni que mi tu su mis tus sus',
    leaders: 'de del',
    persons: 'yo me mi mis m\u00ed t\u00fa te ti tu tus',
    speaking: 'yo me mi mis m\u00ed m\u00edo m\u00eda nos nosotros nosotras nuestro nuestra nuestros nuestras ' +
      't\u00fa te ti tu tus tuyo tuya os vos vosotros vosotras vuestro vuestra vuestros vuestras',
    phraseOpeners: 'en por sobre bajo entre tras hacia desde sin ante con contra hasta',
    placeWords: 'all\u00e1 all\u00ed aqu\u00ed ac\u00e1 ah\u00ed',
    phraseNouns: 'el la los las un una unos unas mi mis tu tus su sus nuestro nuestra nuestros nuestras vuestro ' +
      'vuestra vuestros vuestras este esta estos estas ese esa esos esas aquel aquella aquellos aquellas',
    infinitiveAfter: 'a para por de sin',
    infinitiveMarks: 'para',
    relatives: 'que',
    abbreviations: 'sr sra srta sres dr dra ud uds vd vds sto sta dn',
    comparatives: 'm\u00e1s menos mejor peor mayor menor',
    complementOpeners: 'de',
    contracted: 'del',
    notNouns: 'dentro trav\u00e9s cerca lejos encima debajo delante detr\u00e1s antes despu\u00e9s junto ' +
      'adem\u00e1s acerca vano lleno llena llenos llenas digno digna dignos dignas',
  },
  en: {
    noWordBefore: 'an\u2019 an\'',
    hangs: 'when whenever while as though although because since until till where who whom whose which that ' +
      'what whatever so such how why',
    conditional: 'if unless',
    copulas: 'is are was were am be been seems',
    copulaAdverbs: 'too also still',
    copulaHangs: '',
    common: 'the a an my your his her its our their this these those he she it we they you thou thy there here ' +
      'then all no some every each one',
    names: '',
    keepsCapital: 'i',
    verbs: 'is are was were am be been has have had do does did would shall should can could may must hath ' +
      'hast doth dost wilt shalt canst comes goes lies lives gives takes makes sees says knows seems stands ' +
      'walks shines falls grows flows burns sleeps weeps dies loves calls hears sings flies rises floats ' +
      'declines denies lightens came went lay gave took made saw said knew stood fell grew slept wept died ' +
      'heard sang flew told thought felt found kept brought bore sat ran began spoke shone cannot ve ll re',
    beforeVerb: 'i he she we they never',
    notVerbs: 'to of in on at by with from into upon for through under over and or nor but the a an my thy ' +
      'your his her its our their not no never too still',
    clauseOpeners: 'i he she we they you thou it there the a an my his her its our their your thy this these ' +
      'those no every each some all one',
    notSubjects: 'more longer',
    answers: 'nor but yet',
    participleAfter: 'the a an and or my thy your his her its our their',
    indefinites: '',
    objectOpeners: '',
    tailOpeners: 'the a an this these those in on at by with from into upon for through under over to beneath ' +
      'above like i he she we they you thou it my thy your his her its our their one',
    coordinators: 'and',
    clauseKinds: 'pronoun',
    absolutes: 'its his her their',
    negations: 'no not never nor nothing none nobody neither',
    danglers: 'to of in on at by with from into upon for through under over unto the a an and or nor but that ' +
      'my thy your his her its our their',
    leaders: 'of',
    persons: 'i me my mine myself thou thee thy thine thyself you your',
    speaking: 'i me my mine myself we us our ours thou thee thy thine thyself you your ye',
    phraseOpeners: 'in on upon beneath under over through by across along among beyond within',
    placeWords: 'there here',
    phraseNouns: 'the a an my thy his her our their your this these those',
    infinitiveAfter: 'to at in on by with from for',
    infinitiveMarks: 'to',
    relatives: 'that which',
    abbreviations: 'st mr mrs dr mt messrs',
    comparatives: 'more less rather',
    complementOpeners: 'of',
    contracted: '',
    notNouns: 'out full worthy',
  },
};

const cap = (w) => w.charAt(0).toUpperCase() + w.slice(1);

// Each joint's forms over many seeds (null: no word ever), from a runtime of
// its own, with the word taken out of its table or not.
function forms(runtime, lang, before, verse, page) {
  const seen = new Set();
  for (let seed = 1; seed <= 60; seed++) {
    const shown = runtime.Tolvane.joint(before, verse, lang, seed, page);
    if (shown !== null)
      seen.add(shown);
  }
  return seen.size ? [...seen].sort().join(' | ') : null;
}

// A runtime whose linking words stand after a comma too, for the rules that
// hold there where a table lists it.
function withComma(runtime) {
  for (const grammar of Object.values(runtime.Tolvane.tables.grammars)) {
    for (const entry of grammar.links)
      entry.after.comma = true;
  }
  return runtime;
}
// And one where no word of a verse answers one before it.
function noAnswers(runtime) {
  for (const grammar of Object.values(runtime.Tolvane.tables.grammars))
    grammar.answers = {};
  return runtime;
}
// And one where a Spanish or English verse may take a word whatever it
// opens with, for the rules behind that.
function anyOpening(runtime) {
  for (const grammar of Object.values(runtime.Tolvane.tables.grammars))
    grammar.clauseOpeners = null;
  return runtime;
}

// The tails each verse of a page ends with over many seeds: whether the
// first verse's ever went to the second.
function exchanges(runtime, verses) {
  const tail = verses[0].slice(runtime.Tolvane.breakOf(verses[0]));
  for (let seed = 1; seed <= 40; seed++) {
    runtime.Tolvane.ask(String(seed));
    const out = runtime.intercambiar_frases(verses.map((v) => ']' + v + '\n[-'));
    if (out[1].slice(1, -3).endsWith(tail))
      return true;
  }
  return false;
}

// For each language and table, what a word of it does: a result that holds
// with the word in the table and changes without it.
// A possessive of the other person than the word's.
const other = (lang, w) => ({ es: { first: 'tu', second: 'mi' }, en: { first: 'thy', second: 'my' } })[lang][grammars[lang].persons[w]];
const FILLER = {
  es: ['yo no s\u00e9 por qu\u00e9 los ojos de ellos', 'est\u00e1 muy lejos el tiempo del amor'],
  en: ['I do not know what they would have been', 'the sun was shining on the sea'],
};
const CASES = {
  es: {
    noWordBefore: (r, w) => forms(withComma(anyOpening(noAnswers(r))), 'es', 'la tarde cae,', `${w} la sombra viene`),
    hangs: (r, w) => [forms(withComma(r), 'es', `${w} la tarde cae,`, 'la sombra viene'), forms(withComma(r), 'es', `y la noche cae, ${w} la tarde cae,`, 'la sombra viene'),
      forms(withComma(r), 'es', 'la tarde cae,', `la sombra ${w} viene`), forms(r, 'es', `${w} la tarde cae;`, 'la sombra viene')],
    conditional: (r, w) => forms(r, 'es', `la tarde cae ${w} llueve;`, 'la sombra viene'),
    copulas: (r, w) => forms(withComma(r), 'es', `la tarde ${w} tambi\u00e9n,`, 'la sombra viene'),
    copulaAdverbs: (r, w) => forms(withComma(r), 'es', `la tarde es ${w},`, 'la sombra viene'),
    copulaHangs: (r, w) => forms(r, 'es', 'la tarde cae.', `la sombra est\u00e1 ${w} la tarde`),
    common: (r, w) => forms(withComma(anyOpening(r)), 'es', 'la tarde cae,', `${cap(w)} puedes lejos`),
    names: (r, w) => forms(withComma(anyOpening(r)), 'es', 'La tarde cae,', `${cap(w)} viene`, ['La tarde cae,', `${cap(w)} viene`, 'Otra luz llega']),
    keepsCapital: (r, w) => forms(withComma(r), 'es', 'la tarde cae,', `${cap(w)} viene`),
    verbs: (r, w) => forms(withComma(r), 'es', 'la tarde cae,', `la sombra ${w} lejos`),
    // A verb found by its pronoun tells a verse with a verb, not a clause of
    // its own: it counts in a verse before that ends in a semicolon.
    beforeVerb: (r, w) => forms(r, 'es', `la sombra ${w} aleja;`, 'la tarde cae'),
    notVerbs: (r, w) => forms(r, 'es', `la sombra se ${w} tarde;`, 'la tarde cae'),
    clauseOpeners: (r, w) => forms(r, 'es', 'la tarde cae.', `${w} puedes lejos`),
    answers: (r, w) => forms(r, 'es', 'la tarde cae.', `la sombra viene ${w} calla`),
    verbOpeners: (r, w) => forms(r, 'es', 'la tarde cae.', `${w} un dolor lejos`),
    otherPerson: (r, w) => forms(r, 'es', 'la tarde cae.', `no ${w} la sombra lejos`),
    participleAfter: () => null,
    indefinites: (r, w) => forms(r, 'es', 'la tarde cae.', `no ${w} qu\u00e9 antiguo chisme de la tarde;`),
    objectOpeners: (r, w) => forms(r, 'es', 'la tarde cae.', `${w} vino lejos`),
    danglers: (r, w) => r.Tolvane.breakOf(`la voz canta clara ${w}, se lleva lejos`, 'es'),
    leaders: (r, w) => r.Tolvane.breakOf(`${w} la voz canta clara, la mar serena`, 'es'),
    persons: (r, w) => r.Tolvane.breakOf(`${w} la voz canta clara, ${other('es', w)} mar serena`, 'es'),
    phraseOpeners: (r, w) => r.Tolvane.breakOf(`la voz canta ${w} la mar serena.`, 'es'),
    placeWords: (r, w) => r.Tolvane.breakOf(`la voz canta ${w} en la mar serena.`, 'es'),
    phraseNouns: (r, w) => r.Tolvane.breakOf(`la voz canta en ${w} mar serena.`, 'es'),
    complementOpeners: (r, w) => r.Tolvane.breakOf(`la augusta voz ${w} la verdad suprema.`, 'es'),
    relatives: (r, w) => r.Tolvane.breakOf(`la c\u00e1rcel ${w} al dolor te reten\u00eda.`, 'es'),
    infinitiveAfter: (r, w) => r.Tolvane.breakOf(`la voz se va ${w} cantar de la mar serena.`, 'es'),
    infinitiveMarks: (r, w) => r.Tolvane.breakOf(`la voz canta clara, ${w} ver la mar serena`, 'es'),
    abbreviations: (r, w) => r.Tolvane.breakOf(`vino el ${cap(w)}. G\u00f3mez a la fiesta`, 'es'),
    speaking: (r, w) => r.Tolvane.breakOf(`la tarde cae. La sombra ${w} viene`, 'es'),
    comparatives: (r, w) => r.Tolvane.breakOf(`es ${w} la luz que al dolor te reten\u00eda.`, 'es'),
    contracted: (r, w) => r.Tolvane.breakOf(`el aire ${w} monte alto.`, 'es'),
    notNouns: (r, w) => r.Tolvane.breakOf(`la voz canta ${w} de la mar serena.`, 'es'),
    tailOpeners: (r, w) => r.Tolvane.breakOf(`la voz canta clara, ${w} luz serena`, 'es'),
    clauseKinds: (r) => r.Tolvane.breakOf('la voz clara, te lleva lejos', 'es'),
    coordinators: (r, w) => r.Tolvane.breakOf(`la voz canta clara, ${w} la mar es serena.`, 'es'),
    negations: (r, w) => r.Tolvane.breakOf(`la voz ${w} canta clara, la mar serena`, 'es'),
  },
  en: {
    noWordBefore: (r, w) => forms(withComma(r), 'en', 'the sun was high,', `${w} the moon was low`),
    hangs: (r, w) => [forms(withComma(r), 'en', `${w} the sun was high,`, 'the moon was low'),
      forms(withComma(r), 'en', `and the night was long, ${w} the sun was high,`, 'the moon was low'),
      forms(withComma(r), 'en', 'the sun was high,', `the moon ${w} was low`), forms(r, 'en', `${w} the sun was high;`, 'the moon was low')],
    conditional: (r, w) => forms(r, 'en', `the sun was high ${w} it rains;`, 'the moon was low'),
    copulas: (r, w) => forms(withComma(r), 'en', `the sun ${w} too,`, 'the moon was low'),
    copulaAdverbs: (r, w) => forms(withComma(r), 'en', `the sun was ${w},`, 'the moon was low'),
    copulaHangs: () => null,
    common: (r, w) => forms(withComma(anyOpening(r)), 'en', 'the sun was high,', `${cap(w)} moon was low`),
    names: (r, w) => forms(withComma(anyOpening(r)), 'en', 'The sun was high,', `${cap(w)} came`, ['The sun was high,', `${cap(w)} came`, 'Another light']),
    keepsCapital: (r, w) => forms(withComma(r), 'en', 'the sun was high,', `${w.toUpperCase()} came`),
    verbs: (r, w) => forms(withComma(r), 'en', 'the sun was high,', `the moon ${w} low`),
    beforeVerb: (r, w) => forms(withComma(r), 'en', 'the sun was high,', `the moon ${w} wander low`),
    notVerbs: (r, w) => forms(withComma(noAnswers(r)), 'en', 'the sun was high,', `we ${w}`),
    clauseOpeners: (r, w) => forms(withComma(r), 'en', 'the sun was high,', `${w} moon was low`),
    answers: (r, w) => forms(r, 'en', 'the sun was high.', `the moon was low ${w} far`),
    notSubjects: (r, w) => forms(r, 'en', 'the sun was high.', `no ${w} shall the moon be low`),
    participleAfter: (r, w) => forms(r, 'en', 'the sun was high.', `the ${w} crowned moon`),
    indefinites: () => null,
    objectOpeners: () => null,
    danglers: (r, w) => r.Tolvane.breakOf(`the voice is clear ${w}, it is calm`, 'en'),
    leaders: (r, w) => r.Tolvane.breakOf(`${w} the voice sings clear, the sea is calm`, 'en'),
    persons: (r, w) => r.Tolvane.breakOf(`${w} the voice sings clear, ${other('en', w)} sea is calm`, 'en'),
    phraseOpeners: (r, w) => r.Tolvane.breakOf(`the voice sings ${w} the quiet sea.`, 'en'),
    placeWords: (r, w) => r.Tolvane.breakOf(`the voice sings ${w} in the quiet sea.`, 'en'),
    phraseNouns: (r, w) => r.Tolvane.breakOf(`the voice sings in ${w} quiet sea.`, 'en'),
    complementOpeners: (r, w) => r.Tolvane.breakOf(`the voice is the master ${w} my fate.`, 'en'),
    relatives: (r, w) => r.Tolvane.breakOf(`The decent church ${w} would crown the hill,`, 'en'),
    infinitiveAfter: (r, w) => r.Tolvane.breakOf(`the voice is ${w} sing of the quiet sea.`, 'en'),
    infinitiveMarks: (r, w) => r.Tolvane.breakOf(`the voice sings clear, ${w} see the quiet sea`, 'en'),
    abbreviations: (r, w) => r.Tolvane.breakOf(`there came ${cap(w)}. Jones along the road`, 'en'),
    speaking: (r, w) => r.Tolvane.breakOf(`the day is gone. The night ${w} comes`, 'en'),
    comparatives: (r, w) => r.Tolvane.breakOf(`it is ${w} the church that would crown the hill,`, 'en'),
    contracted: () => null,
    notNouns: (r, w) => r.Tolvane.breakOf(`the voice sings ${w} of the quiet sea.`, 'en'),
    tailOpeners: (r, w) => r.Tolvane.breakOf(`the voice sings clear, ${w} thy sea is calm`, 'en'),
    clauseKinds: (r) => r.Tolvane.breakOf('the voice so clear, he sings far', 'en'),
    coordinators: (r, w) => r.Tolvane.breakOf(`the voice sings clear, ${w} the sea is calm.`, 'en'),
    negations: (r, w) => r.Tolvane.breakOf(`the voice ${w} sings clear, the sea so calm`, 'en'),
    absolutes: (r, w) => r.Tolvane.breakOf(`the ship is safe and sound, ${w} voyage closed and done`, 'en'),
  },
};

test('every word of every table of the linking words and the breaks has a case that fails without it', async (t) => {
  for (const lang of Object.keys(EXPECTED)) {
    for (const [table, listed] of Object.entries(EXPECTED[lang])) {
      await t.test(`${lang} ${table}`, () => {
        const expected = listed ? listed.split(' ') : [];
        assert.deepStrictEqual(Object.keys(grammars[lang][table]).sort(), expected.slice().sort(), 'the table holds what is expected');
        const same = [];
        for (const word of expected) {
          const whole = CASES[lang][table](H.loadRuntime(), word);
          const runtime = H.loadRuntime();
          delete runtime.Tolvane.tables.grammars[lang][table][word];
          const without = CASES[lang][table](runtime, word);
          if (JSON.stringify(whole) === JSON.stringify(without))
            same.push(`${word}: ${JSON.stringify(whole)}`);
        }
        assert.deepStrictEqual(same, [], 'words whose case comes out the same without them');
      });
    }
  }
});

test('a verse of short items is a list whose halves move, past each of the list\'s thresholds', () => {
  const { exchange } = Tolvane.tables;
  assert.deepStrictEqual([exchange.listItems, exchange.listItemWords, exchange.phraseWords], [2, 3, 3]);
  for (const [verse, moves] of [
    ['\u00e1spero y tierno, liberal y esquivo, leal,', true],
    ['\u00e1spero y tierno, liberal y esquivo,', true],
    ['\u00e1spero y muy tierno, liberal y esquivo,', false],
    ['\u00e1spero y tierno, liberal y muy esquivo, leal,', false],
    ['\u00e1spero y tierno, liberal y esquivo', false],
  ])
    assert.strictEqual(Tolvane.breakOf(verse, 'es') > 0, moves, verse);
});

test('each linking word stands after each ending its table lists and after no other, and takes its other form before its sound', () => {
  const endings = { sentence: '.', semicolon: ';', comma: ',', pause: '...', question: '?' };
  for (const [lang, before, verse, sound, listed] of [
    ['es', 'la tarde cae', 'la sombra viene', ['hijo del agua canta', 'e hijo del agua canta'], { sentence: true, semicolon: true }],
    ['en', 'the sun was high', 'the moon was low', null, { sentence: true, semicolon: true, question: true }]]) {
    for (const entry of grammars[lang].links) {
      assert.deepStrictEqual(Object.keys(entry.after).sort(), Object.keys(listed).sort(), entry.word);
      for (const [ending, mark] of Object.entries(endings)) {
        const runtime = H.loadRuntime(), after = runtime.Tolvane.tables.grammars[lang].links.find((e) => e.word === entry.word).after;
        const closed = ending === 'sentence' || ending === 'question';
        const word = `${closed ? cap(entry.word) : entry.word} ${verse}`;
        assert.strictEqual(forms(runtime, lang, before + mark, verse), listed[ending] ? word : null, `${entry.word} after ${mark}`);
        if (listed[ending])
          delete after[ending];
        else
          after[ending] = true;
        assert.strictEqual(forms(runtime, lang, before + mark, verse), listed[ending] ? null : word, `${entry.word} after ${mark}, listed or not`);
      }
    }
    if (sound) {
      // (A verse opening with its subject, as a link needs, starts with no
      // such sound in the tables as they are: the rule is read with one.)
      const runtime = H.loadRuntime(), grammar = runtime.Tolvane.tables.grammars[lang];
      grammar.clauseOpeners[sound[0].split(' ')[0]] = true;
      assert.strictEqual(forms(runtime, lang, before + '.', sound[0]), cap(sound[1]));
      delete grammar.links[0].sounds;
      assert.notStrictEqual(forms(runtime, lang, before + '.', sound[0]), cap(sound[1]));
    }
  }
});
