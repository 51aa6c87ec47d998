/* Tolvane's page runtime, first part: drawing the poem.
 *
 * A Tolvane page lists its verses as strings "]" + line + "\n" + "[-" and, on
 * load and every 100 seconds, calls intercambiar_frases, generar_orden and
 * ponerConjunciones in that order (poner_string_char is in tools.js). The
 * three calls draw one poem between them:
 *
 * The language. The verses' own words tell it, once for the page (a small
 * score of the commonest words of seven languages, each language's table
 * holding its own): Spanish, English, French, Italian, Portuguese or German,
 * or none for any other language (Galician is scored so that its verse is
 * taken for none, not for Portuguese) and for a text too short or too mixed
 * to tell. Tolvane.language() gives it; tools.js puts it on the poem. It
 * decides the linking words: only Spanish and English verse takes them.
 *
 * intercambiar_frases starts the poem and recombines the verses, where they
 * are Spanish or English (the rules read the clauses of no other language).
 * Each verse may have one break: a comma or semicolon followed by a blank
 * (a colon's second half says what its first announced), outside every HTML
 * tag, comment and entity, with no element left open before it, at least
 * two words on each side, not between words said twice ("wild, wild"), not
 * after a word the first half would hang on (de, the), not before one the
 * second half hangs by (de, of), not where the first half opens a
 * subordinate or relative clause or holds a negation that the second
 * answers (never ..., but ...), or the second is a linking word and a
 * phrase ("y curso el da\u00f1o") or a possessive and a participle ("its
 * voyage closed and done"), and no pair of marks around it:
 * not inside \u00a1...!, \u00bf...?, quotes of any kind, brackets, or an aside
 * between dashes, and not in a verse that leaves a pair open (a ! or ? alone
 * is half a pair only in Spanish). Of several, the first whole one, and a
 * later one only after a list of single words: after a word set apart it
 * would leave an aside in the first half ("Deixo, en fin,"). A page where a
 * verse opens a speaker's turn with a dash or leaves a quotation open has no
 * break at all: the page lists its verses in any order, so no verse can tell
 * whether it stands inside such speech; and there no linking word joins a
 * verse that speaks as I or we, or to you, to one that does not. A verse in
 * which a sentence ends (. ! ? or a pause, and a blank) before a capital
 * that opens the next (after its \u00a1 or \u00bf) breaks there first, where
 * both halves keep two words, no quotation, bracket or dash stands in the
 * verse, the word before is no initial or abbreviation, no \u00a1 or \u00bf
 * of the first half is left open, and both halves or neither speak as I,
 * we or to you: a sentence after a sentence reads as one verse after
 * another, and such second halves go to one another whatever either half
 * asks or exclaims. The verses that have a break are paired at random
 * among those whose second halves are of a kind: they end a question, an
 * exclamation, or neither; each half is a clause (it holds a
 * verb) or a phrase as the other verse's is; and a second half that starts
 * with ni, sino or nor goes only where one that starts with the same word
 * stood. Each pair exchanges its second halves
 * (from the break to the end of the line). A verse left with no partner of
 * its kind whose second half is a sentence or holds a clause of its own
 * takes a whole verse with no break for that half instead, where the verse
 * they make is one these rules would cut at that break into halves of that
 * kind (a clause for a clause, a whole sentence for a sentence), and that
 * verse's place shows the half alone; a capital there only because verses
 * start with one goes to lower case, and a verse that may start with a
 * name stays whole. Nothing else
 * changes: every character of the user's text is still there once (that
 * capital aside), and every element keeps its "]" and "\n[-".
 *
 * generar_orden is Fisher-Yates over the positions that are not anchored; an
 * anchored index i keeps orden[i] = i. Every integer is drawn without bias.
 *
 * ponerConjunciones consumes the framing "]" ... "[-" of each element (the
 * line feed stays and becomes the page's line break) and, in Spanish and
 * English verse, puts a linking word at every joint where one reads well,
 * never at two in a row. The word is y (e before an i sound) or and: the
 * others need a reading of the verses' sense that these rules do not have.
 * A word joins two clauses, so it goes only before a verse with a clause of
 * its own: a verb before its first relative or subordinator (a form the
 * language's table lists or a word with one of its endings; the word after
 * an English subject pronoun; in English the verse must open with its
 * subject, a pronoun or a determiner), and no ", y" or ", and" of its own;
 * and only after a verse that ends its sentence (. ! ?), ends in a
 * semicolon or a pause with a verb, or ends in a comma with a clause of its
 * own. No word goes
 * - before a verse that does not start with a letter (after its blanks and
 *   tags), or starts with a conjunction, an interjection, de (of), or a
 *   word set apart by a mark right after it (a vocative: "olmo, quiero");
 * - before a verse that closes a mark it did not open, or holds a question
 *   or an exclamation that closes before its end;
 * - before a capital that is not there only because a verse or a sentence
 *   starts: a name, a stressed word, a word in capitals (English "I" keeps
 *   its capital and may take a word). On a page where most verses start
 *   with a capital, a verse's first capital is a name only where the same
 *   word stands with a capital inside some verse or the language lists it
 *   as a name; on any other page, only the language's common words are
 *   lowered;
 * - after a verse whose sentence hangs: one that ends in no mark, a colon, a
 *   dash or an opening mark, leaves a quotation, an exclamation or a
 *   question open, opens a speaker's turn, holds a condition (si, if) it
 *   does not end with a full stop, or ends in a comma after a clause that
 *   opens with a subordinator, a relative or an interrogative (in its
 *   first two words, or after its last inner mark) or that ends in a
 *   copula with no predicate ("dizque era tambi\u00e9n,");
 * - where it would echo the first word of the verse before or of its own
 *   verse, or where the verse is the one before said again.
 * The word takes a capital only after a verse that ends a sentence (. ! ?,
 * and a pause after ! or ?); after a comma, a semicolon or a pause (... or
 * the ellipsis sign) it is in lower case. When the text is not the one the
 * first two calls prepared, the elements are found by their framing instead.
 *
 * What these rules need of the page's verses is read once, on the first
 * redraw, and kept while the page gives the same verses: the later redraws
 * only draw, cut and join.
 *
 * Chance. Every poem is drawn from a seed of its own, a string of digits: the
 * seed of the address's #semilla=N; after such a poem, the next seed of its
 * series (each seed names the next, so one address shows the same series of
 * poems); otherwise 16 digits from crypto.getRandomValues (Math.random only in
 * a browser without it). The seed drives a small generator (sfc32) through
 * the whole poem, so the poem on the screen can always be given as an address:
 * Tolvane.address(). When a poem of three verses or more comes out as the one
 * shown before, it is drawn again from the next seed; a poem asked for by its
 * address is shown as it is.
 *
 * Errors of any script of the page are counted on the root element, in
 * data-tolvane-errores and data-tolvane-error, where they outlive each redraw;
 * data-tolvane-poemas counts the poems shown and data-tolvane-semilla names
 * the seed of the last one.
 */
var Tolvane = (function (root) {
    'use strict';

    var TWO_32 = 4294967296;
    var OPEN = ']';
    var CLOSE = '\n[-';

    var doc = root.document;
    var rootElement = doc && doc.documentElement;
    var errorCount = 0;

    function mark(name, value) {
        if (rootElement && typeof rootElement.setAttribute === 'function')
            rootElement.setAttribute('data-tolvane-' + name, String(value));
    }

    if (typeof root.addEventListener === 'function') {
        root.addEventListener('error', function (event) {
            var file = event.filename ? String(event.filename).replace(/[?#].*$/, '').replace(/^.*[\/\\]/, '') : '';
            errorCount += 1;
            mark('errores', errorCount);
            mark('error', event.message + (file ? ' (' + file + ':' + event.lineno + ')' : ''));
        });
    }

    // ---- Sources of numbers: functions that return an unsigned 32-bit integer.

    var strongNext = null;

    function strongSource() {
        if (strongNext)
            return strongNext;
        var crypto = root.crypto;
        if (crypto && typeof crypto.getRandomValues === 'function') {
            var pool = new Uint32Array(32), used = pool.length;
            strongNext = function () {
                if (used === pool.length) {
                    crypto.getRandomValues(pool);
                    used = 0;
                }
                return pool[used++];
            };
        } else {
            strongNext = function () {
                return Math.floor(Math.random() * TWO_32);
            };
        }
        return strongNext;
    }

    function mix32(h) {
        h ^= h >>> 16;
        h = Math.imul(h, 0x85ebca6b);
        h ^= h >>> 13;
        h = Math.imul(h, 0xc2b2ae35);
        return (h ^ (h >>> 16)) >>> 0;
    }

    // sfc32, its four words hashed from the seed text.
    function seededSource(seed) {
        var a = 0x6a09e667, b = 0xbb67ae85, c = 0x3c6ef372, d = 0xa54ff53a, i;
        for (i = 0; i < seed.length; i++) {
            a = mix32(a ^ seed.charCodeAt(i) ^ d);
            b = mix32(b ^ a);
            c = mix32(c ^ b);
            d = mix32(d ^ c);
        }
        a = mix32(a ^ seed.length);
        function next() {
            var t = (((a + b) | 0) + d) | 0;
            d = (d + 1) | 0;
            a = b ^ (b >>> 9);
            b = (c + (c << 3)) | 0;
            c = (c << 21) | (c >>> 11);
            c = (c + t) | 0;
            return t >>> 0;
        }
        for (i = 0; i < 15; i++)
            next();
        return next;
    }

    // An integer from 0 to n - 1, every one as likely (1 <= n <= 2^32).
    function below(next, n) {
        var limit = TWO_32 - (TWO_32 % n), x;
        do {
            x = next();
        } while (x >= limit);
        return x % n;
    }

    function shuffle(list, next) {
        for (var i = list.length - 1; i > 0; i--) {
            var j = below(next, i + 1), t = list[i];
            list[i] = list[j];
            list[j] = t;
        }
        return list;
    }

    // ---- Seeds.

    function normalSeed(text) {
        text = String(text).replace(/^\s+|\s+$/g, '');
        if (!/^[0-9]{1,40}$/.test(text))
            return null;
        return text.replace(/^0+(?=[0-9])/, '');
    }

    function seedFromHash(hash) {
        var parts = String(hash).replace(/^#/, '').split('&');
        for (var i = 0; i < parts.length; i++) {
            var eq = parts[i].indexOf('=');
            if (eq > 0 && parts[i].slice(0, eq) === 'semilla') {
                try {
                    return normalSeed(decodeURIComponent(parts[i].slice(eq + 1)));
                } catch (e) {
                    return null;
                }
            }
        }
        return null;
    }

    function addressSeed() {
        var loc = root.location;
        return loc && typeof loc.hash === 'string' ? seedFromHash(loc.hash) : null;
    }

    function freshSeed(next) {
        var seed = String(1 + below(next, 9));
        while (seed.length < 16)
            seed += below(next, 10);
        return seed;
    }

    function followingSeed(seed) {
        return freshSeed(seededSource('siguiente ' + seed));
    }

    // ---- The poem being drawn, and the one shown.

    var poem = {
        asked: null,     // a seed asked for: the next poem is drawn from it as it is
        origin: null,    // the address's seed last honoured
        series: false,   // since a seed was asked for, each poem's seed names the next
        seed: null,
        next: null,      // the generator of the poem, from its seed
        explicit: false,
        verses: null,    // the elements that intercambiar_frases was given
        anchors: [],
        mixed: null,     // the elements that it gave back
        order: null,     // the order that generar_orden gave for them
        shown: null,     // the text of the last poem
        count: 0
    };

    function moveOn() {
        poem.seed = poem.series ? followingSeed(poem.seed) : freshSeed(strongSource());
        poem.next = seededSource(poem.seed);
        poem.explicit = false;
    }

    function begin() {
        var asked = poem.asked, fromAddress = addressSeed();
        poem.asked = null;
        if (asked === null && fromAddress !== null && fromAddress !== poem.origin) {
            asked = fromAddress;
            poem.origin = fromAddress;
        }
        if (asked !== null) {
            poem.seed = asked;
            poem.next = seededSource(asked);
            poem.series = true;
            poem.explicit = true;
        } else {
            moveOn();
        }
        poem.verses = poem.mixed = poem.order = null;
        poem.anchors = [];
    }

    function source() {
        if (!poem.next)
            begin();
        return poem.next;
    }

    // ---- The user's HTML in a line.

    var VOID = {
        area: 1, base: 1, br: 1, col: 1, embed: 1, hr: 1, img: 1, input: 1,
        link: 1, meta: 1, param: 1, source: 1, track: 1, wbr: 1
    };
    var TEXT = 0, TAG = 1, ENTITY = 2;
    var ENTITY_AT = /&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);/y;
    var MARKUP_AT = /[<&]/g;

    // The end of the tag or comment that starts at i, or -1 when the '<' there
    // is text ("a < b"). An unclosed tag runs to the end of the line.
    function tagEnd(line, i) {
        if (line.substr(i, 4) === '<!--') {
            var e = line.indexOf('-->', i + 4);
            return e < 0 ? line.length : e + 3;
        }
        if (!/[A-Za-z\/!?]/.test(line.charAt(i + 1)))
            return -1;
        var quote = '', lastSign = '';
        for (var j = i + 1; j < line.length; j++) {
            var ch = line.charAt(j);
            if (quote) {
                if (ch === quote)
                    quote = '';
            } else if ((ch === '"' || ch === "'") && lastSign === '=') {
                quote = ch;
            } else if (ch === '>') {
                return j + 1;
            }
            if (!/\s/.test(ch))
                lastSign = ch;
        }
        return line.length;
    }

    // The line cut into runs of text, tags and entities: [kind, start, end].
    function tokens(line) {
        var list = [], text = 0, i = 0;
        function flush(end) {
            if (end > text)
                list.push([TEXT, text, end]);
        }
        while (i < line.length) {
            // Only a '<' or an '&' can start anything but text.
            MARKUP_AT.lastIndex = i;
            if (!MARKUP_AT.test(line))
                break;
            i = MARKUP_AT.lastIndex - 1;
            var ch = line.charAt(i), end = -1;
            if (ch === '<') {
                end = tagEnd(line, i);
                if (end > 0) {
                    flush(i);
                    list.push([TAG, i, end]);
                }
            } else if (ch === '&') {
                ENTITY_AT.lastIndex = i;
                var m = ENTITY_AT.exec(line);
                if (m) {
                    end = i + m[0].length;
                    flush(i);
                    list.push([ENTITY, i, end]);
                }
            }
            if (end > 0) {
                i = text = end;
            } else {
                i++;
            }
        }
        flush(line.length);
        return list;
    }

    function isLetter(ch) {
        var c = ch.charCodeAt(0);
        if (c < 128)
            return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
        return ch.toLowerCase() !== ch.toUpperCase();
    }


    // The character an entity stands for, where it is a mark or a letter that
    // matters here; '' for any other.
    var NAMED = {
        laquo: '\u00ab', raquo: '\u00bb', iexcl: '\u00a1', iquest: '\u00bf', ldquo: '\u201c',
        rdquo: '\u201d', lsquo: '\u2018', rsquo: '\u2019', quot: '"', mdash: '\u2014',
        ndash: '\u2013', hellip: '\u2026', lpar: '(', rpar: ')', lsqb: '[', rsqb: ']',
        excl: '!', quest: '?', period: '.', comma: ',', colon: ':', semi: ';', nbsp: ' '
    };
    function entityChar(line, t) {
        var name = line.slice(t[1] + 1, t[2] - 1);
        if (name.charAt(0) !== '#')
            return NAMED[name] || '';
        var hex = name.charAt(1) === 'x' || name.charAt(1) === 'X';
        var code = parseInt(name.slice(hex ? 2 : 1), hex ? 16 : 10);
        return code > 0 && code < 0x110000 ? String.fromCodePoint(code) : '';
    }

    // ---- Marks that pair. A half of a verse must never hold one side of a
    // pair without the other: a break inside an exclamation, a quotation or
    // an aside between dashes is no break.

    var OPENER = { '\u00a1': '!', '\u00bf': '?', '\u00ab': '\u00bb', '\u201c': '\u201d', '\u2018': '\u2019', '(': ')', '[': ']' };
    var CLOSER = { '!': '\u00a1', '?': '\u00bf', '\u00bb': '\u00ab', '\u201d': '\u201c', '\u2019': '\u2018', ')': '(', ']': '[' };
    var DASH = '\u2014';

    function isBlank(c) {
        return c === 32 || c === 9 || c === 160;
    }

    var MARK_AT = /[\u2014\u2013\-\u00a1\u00bf\u00ab\u00bb\u201c\u201d\u2018\u2019()\[\]!?"]/g;

    // The verse's text marks, each as [position, character], dashes as DASH;
    // hyphens count as dashes only with a blank (or the verse's edge) beside.
    // A dash that opens the verse gives the turn of a speaker and pairs with
    // nothing.
    function marksOf(line, list) {
        var marks = [], first = -1, k, i, t, m;
        for (k = 0; k < list.length && first < 0; k++) {
            t = list[k];
            if (t[0] === ENTITY && entityChar(line, t) !== ' ')
                first = t[1];
            for (i = t[1]; t[0] === TEXT && i < t[2] && first < 0; i++) {
                if (!isBlank(line.charCodeAt(i)))
                    first = i;
            }
        }
        for (k = 0; k < list.length; k++) {
            t = list[k];
            if (t[0] === TAG)
                continue;
            if (t[0] === ENTITY) {
                var e = entityChar(line, t);
                if (e === '\u2014' || e === '\u2013')
                    e = DASH;
                if (e && (OPENER[e] || CLOSER[e] || e === '"' || e === DASH) && !(e === DASH && t[1] === first))
                    marks.push([t[1], e]);
                continue;
            }
            MARK_AT.lastIndex = t[1];
            while ((m = MARK_AT.exec(line)) && m.index < t[2]) {
                var at = m.index, ch = m[0], mark = '';
                i = at;
                if (ch === '\u2014' || ch === '\u2013') {
                    mark = DASH;
                } else if (ch === '-') {
                    var prev = i > 0 ? line.charCodeAt(i - 1) : 32, after = i + 1 < line.length ? line.charCodeAt(i + 1) : 32;
                    if (after === 45) {
                        i++;                        // "--" is one dash
                        MARK_AT.lastIndex = i + 1;
                        mark = DASH;
                    } else if (isBlank(prev) || isBlank(after) || i === 0 || i + 1 === line.length) {
                        mark = DASH;
                    }
                } else {
                    mark = ch;
                    // An apostrophe between letters (it\u2019s, l\u2019aube) is no mark.
                    if (ch === '\u2019' && i > 0 && isLetter(line.charAt(i - 1)) && i + 1 < line.length && isLetter(line.charAt(i + 1)))
                        mark = '';
                }
                if (mark && !(mark === DASH && at === first))
                    marks.push([i, mark]);
            }
        }
        return marks;
    }

    // The spans [from, to] of the pairs the verse closes itself, or null when
    // a mark is left without its other side. Where only Spanish opens its
    // exclamations and questions, a lone ! or ? is plain punctuation, and a
    // lone closing single quote is an apostrophe everywhere (the dogs\u2019).
    function pairsOf(marks, spanish) {
        var stack = [], spans = [];
        for (var k = 0; k < marks.length; k++) {
            var at = marks[k][0], m = marks[k][1], top = stack.length ? stack[stack.length - 1] : null;
            if (m === '"' || m === DASH) {
                if (top && top[1] === m)
                    spans.push([stack.pop()[0], at]);
                else
                    stack.push(marks[k]);
            } else if (OPENER[m]) {
                stack.push(marks[k]);
            } else if (top && top[1] === CLOSER[m]) {
                spans.push([stack.pop()[0], at]);
            } else if (m === '\u2019' || (!spanish && (m === '!' || m === '?'))) {
                continue;
            } else {
                return null;
            }
        }
        return stack.length ? null : spans;
    }

    function isWordChar(line, i) {
        var c = line.charCodeAt(i);
        return c < 128 ? (c >= 48 && c <= 57) || ((c | 32) >= 97 && (c | 32) <= 122) : isLetter(line.charAt(i));
    }

    // ---- The languages. Each one's table holds all this runtime knows of it:
    // its commonest short words, by which its verse is told, and, for Spanish
    // and English, the linking words, where each may stand, and the words
    // that decide it.

    function set(words) {
        var s = {};
        words = words.split(' ');
        for (var i = 0; i < words.length; i++)
            s[words[i]] = true;
        return s;
    }

    // Each word of each kind, to its kind.
    function kinds(byKind) {
        var s = {}, k, words, i;
        for (k in byKind) {
            words = byKind[k].split(' ');
            for (i = 0; i < words.length; i++)
                s[words[i]] = k;
        }
        return s;
    }

    var SPANISH = {
        tag: 'es',
        stopWords: 'el la los las lo un una unos unas y de del al en con por para sin sobre entre hasta desde ' +
                   'que qu\u00e9 quien como c\u00f3mo cuando donde d\u00f3nde porque pero mas m\u00e1s ni o u e ' +
                   'no s\u00ed se me te nos os le les su sus mi mis tu tus yo t\u00fa \u00e9l ella ellos ellas ' +
                   'este esta esto ese esa eso aquel aquella es son era fue ha hay est\u00e1 soy muy tan ya ' +
                   'nunca siempre nada todo toda todos aqu\u00ed as\u00ed cual tambi\u00e9n \u00a1 \u00bf',
        // The linking words. after: how the verse before must end (see
        // endOf); sounds: the word's other form before a sound. Only y and
        // and are given: pero, o, ni and the subordinators (mientras,
        // cuando, aunque, como; but, or, nor, while, when, though, as) need
        // a reading of the verse's sense and its verbs, and read wrong to a
        // native reader too often without one. Only after a verse that
        // closes its sentence or its clause: a verse ending in a comma or
        // a pause leaves too often its sentence waiting for what follows
        // ("Puede el dolor, la sa\u00f1a m\u00e1s violenta,"), and the verse
        // after a question reads as its answer.
        links: [
            { word: 'y', after: set('sentence semicolon'),
              sounds: [[/^h?[i\u00ed](?![aeiou\u00e1\u00e9\u00f3\u00fa])/, 'e']] }
        ],
        // Of this many joints where a word may stand, this many take one.
        chance: { joints: 10, linked: 10, takers: 10, moved: 10 },
        // A verse that starts with one of these needs no word before it, or
        // reads wrong after one: conjunctions, interjections, and the de that
        // hangs on the verse before. (Relatives, subordinators and
        // interrogatives open no clause of the verse's own: see hangs.)
        noWordBefore: set('o u ni pero mas sino luego entonces tambi\u00e9n tampoco ad\u00f3nde adonde de ' +
                          'del oh ah ay ea as\u00ed sea ora qu'),
        // Subordinators, relatives and interrogatives. A verse ending in a
        // comma that starts with one of these (in its first two words), or
        // holds one after its last inner mark, leaves its sentence waiting
        // for the rest: no word may follow it. A verse whose first verb comes
        // after one has no clause of its own: no word may go before it.
        hangs: set('cuando aunque mientras como porque pues que quien quienes donde cual cuyo cuya ' +
                   'cuyos cuyas cuanto cuanta cuantos cuantas hasta apenas tan tanto tanta c\u00f3mo ' +
                   'cu\u00e1n cu\u00e1nto cu\u00e1nta cu\u00e1ntos cu\u00e1ntas qu\u00e9 qui\u00e9n ' +
                   'd\u00f3nde cu\u00e1ndo qui\u00e9nes cu\u00e1l cuales cu\u00e1les'),
        // A verse that holds one of these and does not end its sentence
        // leaves a condition open.
        conditional: set('si'),
        // A verse ending in a comma whose last clause ends in one of these
        // (and at most these adverbs) leaves its predicate to come
        // ("dizque era tambi\u00e9n,").
        copulas: set('es son era eran fue fueron soy eres somos est\u00e1 est\u00e1n estaba estaban estoy parece'),
        copulaAdverbs: set('tambi\u00e9n tampoco ya a\u00fan as\u00ed'),
        // A verse whose copula is followed at once by one of these has its
        // predicate in another verse ("la dura causa est\u00e1 de su
        // aflicci\u00f3n", the end of a question asked before it): no
        // linking word goes before it.
        copulaHangs: set('de'),
        // Words that take a capital only where a sentence or a verse starts,
        // on a page whose verses do not start with a capital by convention.
        common: set('el la los las lo un una unos unas al a en con por para sin sobre entre hacia desde bajo ' +
                    'tras se me te nos os le les su sus mi mis tu tus yo t\u00fa \u00e9l ella ellos ellas ' +
                    'nosotros nosotras este esta esto estos estas ese esa eso esos esas aquel aquella ' +
                    'aquello aquellos aquellas \u00e9sas \u00e9sos \u00e9sa \u00e9se \u00e9sta \u00e9ste ' +
                    '\u00e9stas \u00e9stos aqu\u00e9llas aqu\u00e9llos hay es era fue ha he han no todo toda ' +
                    'todos todas nada nadie nunca siempre muy otro otra otros otras cada hoy ayer ahora ' +
                    'aqu\u00ed all\u00ed alg\u00fan alguien algo tal m\u00e1s mucho mucha muchos muchas poco ' +
                    'pocos'),
        // Names, whatever the page's convention.
        names: set('dios se\u00f1or cristo jes\u00fas mar\u00eda virgen'),
        keepsCapital: {},
        // A verse holds a clause of its own where one of its words is a verb:
        // one of these forms, a word with one of these endings, or a word
        // after one of these pronouns, which only ever stand before a verb.
        // A linking word joins two clauses: the verse before must hold one,
        // and the verse it opens must, before any relative or subordinator
        // ("y pensando que ha de durar" holds none of its own).
        verbs: set('es son era eran fue fueron soy eres somos est\u00e1 est\u00e1n estoy hay ha ' +
                   'han he has hemos tiene tienen ten\u00eda tengo va van iba iban voy vamos fui viene ' +
                   'vienen vino vengo da dan dio doy ve veo vi vio vemos dice dicen dijo digo s\u00e9 sabe ' +
                   'saben quiere quieren quiero puede pueden pudo puedo hace hacen hizo hago siente sienten ' +
                   'muere mueren vive viven parece parecen queda quedan pasa pasan llega llegan lleva llevan ' +
                   'mira miran sigue siguen abre abren anda andan arde arden baja bajan brilla brillan busca ' +
                   'buscan cae caen canta cantan cierra cierran corre corren crece crecen cubre cubren deja ' +
                   'dejan despierta despiertan duerme duermen enciende encienden entra entran espera esperan ' +
                   'gime gimen guarda guardan habla hablan huye huyen juega juegan llora lloran llama llaman ' +
                   'mueve mueven nace nacen pide piden pierde pierden piensa piensan recuerda recuerdan sale ' +
                   'salen sube suben sue\u00f1a sue\u00f1an tiembla tiemblan toma toman trae traen vuela ' +
                   'vuelan vuelve vuelven ama aman besa besan pone ponen oye oyen mece mecen relumbra ' +
                   'relumbran puebla pueblan persigue persiguen calla callan refrena esparce puedes tienes ' +
                   'quieres sabes vas das ves dices haces sientes vives debe deben debes hubo habr\u00e1'),
        // (-\u00eda only after c or b: -d\u00eda, -r\u00eda, -s\u00eda end many nouns;
        // -\u00e9 of three letters or more: the first person, mud\u00e9, llegar\u00e9.)
        verbEndings: /(?:..\u00e9|c\u00eda|b\u00eda|aba|abas|\u00e1bamos|aban|\u00edan|\u00f3|i\u00f3|aron|ieron|ar\u00e1|ar\u00e1n|er\u00e1|er\u00e1n|ir\u00e1|ir\u00e1n|ar\u00eda|er\u00eda|ir\u00eda|ar\u00edan|er\u00edan|ir\u00edan)$/,
        beforeVerb: set('me te se nos os le les'),
        // A verb found only by the pronoun before it may be a subjunctive
        // that hangs on a verse elsewhere ("y te convierta en melena"): it
        // shows a verb, not a clause of the verse's own, unless its subject
        // stands before the pronoun ("el mismo amor me abrasa").
        pronounVerbIsOwn: false,
        subjectFirst: false,
        // A verse that opens with its verb, an adverb or a preposition
        // has its subject elsewhere ("Y crecen al pie del castillo", "Y
        // dej\u00f3 \u00e1 la puerta"): after y it is given a wrong one. A
        // linking word goes only before a verse that opens with its subject
        // (a pronoun, a determiner and its noun) or with a clitic or a
        // negation before its verb.
        clauseOpeners: set('el la los las lo un una unos unas yo t\u00fa \u00e9l ella ellos ellas nosotros ' +
                           'nosotras vosotros me te se nos os le les no mi mis tu tus su sus nuestro ' +
                           'nuestra nuestros nuestras este esta estos estas ese esa esos esas aquel aquella ' +
                           'aquellos aquellas'),
        // A verse that opens with one of these (a clitic, no) names its
        // subject only by its verb's person: a linking word goes before it
        // only where the verb has the person of the poem's I or you (one of
        // ownPerson's endings), not a third person whose subject is in
        // another verse ("y se hizo un Lucifer", "y no pierde su calidad").
        objectOpeners: set('me te se nos os le les lo no'),
        ownPerson: /(?:o|s|mos|\u00e9)$/,
        // A verse may open with a verb of the poem's I or you (ownPerson:
        // "y tengo un palacio en Granada"), or with one of these, which
        // have no subject to look for elsewhere ("y hay un dolor").
        verbOpeners: set('hay hab\u00eda hubo habr\u00e1'),
        // Verbs of a third person that end as ownPerson's do: the old fu\u00e9
        // and the preterites in -o.
        otherPerson: set('fu\u00e9 pudo hizo dijo vino dio vio hubo'),
        notSubjects: {},
        notVerbs: set('a de en con por para sin y e o ni el la los las lo un una'),
        // ! and ? pair with the inverted marks that open them.
        invertedMarks: true,
        // A verse that holds one of these answers something said before it
        // ("ni era llena de gracia", "pero era"): no linking word goes
        // before it.
        answers: set('ni pero mas sino'),
        // A word in -ed after one of these is said of a noun, no verb.
        participleAfter: {},
        // A verb that with the word after it stands for a determiner, no
        // clause («no sé qué antiguo chisme»: some old story).
        indefinites: { 's\u00e9': 'qu\u00e9' },
        // A second half moves only where it opens with a word of these kinds,
        // and only to a verse whose second half opens with a word of a kind
        // it pairs with (pairedKinds). Any other opening hangs on
        // its own first half too often: a conjunction ("| pero"), an
        // adjective that parts a noun phrase ("the slow, | dark hours"), a
        // noun that is the object of its verb ("no halla mi voz, | mi
        // pensamiento medio"), the de that hangs on a noun ("llena de
        // perfumes, | de murmullos").
        tailOpeners: kinds({
            determiner: 'el la los las lo un una unos unas este esta estos estas ese esa esos esas aquel ' +
                        'aquella aquellos aquellas',
            preposition: 'a al en con por para sin sobre entre desde hasta hacia tras bajo ante contra',
            pronoun: 'yo t\u00fa \u00e9l ella ellos ellas nosotros nosotras me te se le les nos',
            possessive: 'mi mis tu tus su sus'
        }),
        // Second halves of these kinds go to one another's verses: readers
        // found none of them broken where a half of one kind took the place
        // of a half of another ("la luz del d\u00eda" for "sin ver la luz").
        pairedKinds: set('determiner preposition pronoun possessive'),
        // Kinds that open phrases alike (see openerKind).
        alike: { determiner: 'noun', possessive: 'noun' },
        // A second half may also open with one of these (see coordinated).
        coordinators: set('y e'),
        // Kinds of second half that are clauses of their own and move only
        // after a first half that is one ("The angels, | I lie down" is
        // none).
        clauseKinds: set('pronoun'),
        absolutes: {},
        // A verse that holds one of these moves no half: the negation has
        // its answer in the other half ("no corta el mar, sino vuela"), or
        // its object ("no halla mi voz, mi pensamiento medio").
        negations: set('no ni nunca jam\u00e1s nadie nada tampoco'),
        // A first half that ends in one of these hangs: it is no half.
        danglers: set('a ante bajo con contra de del desde en entre hacia hasta para por seg\u00fan sin sobre ' +
                      'tras el la los las lo un una unos unas al y e o u ni que mi tu su mis tus sus'),
        // A verse whose first half opens with one of these goes on from the
        // verse before it ("de eco ronco, una voz pura"): given another
        // second half, it leans on nothing.
        leaders: set('de del'),
        // The words that name the poem's I and you (see otherPersons).
        persons: kinds({ first: 'yo me mi mis m\u00ed', second: 't\u00fa te ti tu tus' }),
        // The words of someone who speaks as I or we, or to you (see
        // sentenceCut).
        speaking: set('yo me mi mis m\u00ed m\u00edo m\u00eda nos nosotros nosotras nuestro nuestra nuestros ' +
                      'nuestras t\u00fa te ti tu tus tuyo tuya os vos vosotros vosotras vuestro vuestra vuestros ' +
                      'vuestras'),
        // A verse with no mark inside may be cut before one of these and a
        // word of phraseNouns (see phraseCut).
        phraseOpeners: set('en por sobre bajo entre tras hacia desde sin ante con contra hasta'),
        // Words of place that the phrase after them says (see looseAdverbial).
        placeWords: set('all\u00e1 all\u00ed aqu\u00ed ac\u00e1 ah\u00ed'),
        // And before one of these and a word of phraseNouns, or one of
        // contracted and its noun, where they open the complement of the
        // noun before them, unless that word is one of notNouns (see
        // complementAt).
        complementOpeners: set('de'),
        contracted: set('del'),
        notNouns: set('dentro trav\u00e9s cerca lejos encima debajo delante detr\u00e1s antes despu\u00e9s junto ' +
                      'adem\u00e1s acerca vano lleno llena llenos llenas digno digna dignos dignas'),
        // Adjectives, participles and adverbs, by their endings ("orgulloso |
        // de", "he sufrido | en", "lentamente | en"), and the participles
        // and adjectives that agree with a noun of the other half.
        notNounEndings: /(?:os[oa]s?|bles?|ad[oa]s?|id[oa]s?|mente)$/,
        // And after one of these, a word of this ending is an infinitive ("a
        // dar | en la mar").
        infinitiveAfter: set('a para por de sin'),
        infinitive: /(?:ar|er|ir)$/,
        // A second half that opens with one of these and an infinitive
        // says what for (see wholeHalves).
        infinitiveMarks: set('para'),
        agreeingEndings: /(?:ad[oa]s?|id[oa]s?|os[oa]s?)$/,
        // A verse with no mark inside may be cut before one of these after a
        // noun (see relativeCut), unless its first half holds a comparison;
        // a noun in plural ends so.
        relatives: set('que'),
        // A full stop after these shortens a word: no sentence ends there.
        abbreviations: set('sr sra srta sres dr dra ud uds vd vds sto sta dn'),
        comparatives: set('m\u00e1s menos mejor peor mayor menor'),
        plural: /[^\u00e1\u00e9\u00ed\u00f3\u00fas]s$/,
        phraseNouns: set('el la los las un una unos unas mi mis tu tus su sus nuestro nuestra nuestros nuestras ' +
                         'vuestro vuestra vuestros vuestras ' +
                         'este esta estos estas ese esa esos esas aquel aquella aquellos aquellas'),
        same: { e: 'y' }
    };

    var ENGLISH = {
        tag: 'en',
        stopWords: 'the a an and or but nor of to in on at by for from with as is are was were be been am ' +
                   'it its this that these those he she they we you i me my his her him our their them your ' +
                   'not no never what which who when where how all so if then than there here have has had ' +
                   'do did will would shall could can thee thou thy o',
        links: [
            // After a question too: readers took the English verse after one
            // as going on with the thought ("Does the road wind uphill all
            // the way? / And they will not keep you standing at that door.").
            { word: 'and', after: set('sentence semicolon question') }
        ],
        chance: { joints: 10, linked: 10, takers: 10, moved: 10 },
        // (A verse that opens with a conjunction, an auxiliary or a relative
        // opens no clause of its own: see clauseOpeners.)
        // (Scots an\u2019 is and.)
        noWordBefore: set('an\u2019 an\''),
        hangs: set('when whenever while as though although because since until till where who ' +
                   'whom whose which that what whatever so such how why'),
        conditional: set('if unless'),
        copulas: set('is are was were am be been seems'),
        copulaAdverbs: set('too also still'),
        copulaHangs: {},
        objectOpeners: {},
        ownPerson: null,
        verbOpeners: null,
        otherPerson: {},
        // An opener followed by one of these is an adverb, and the verse's
        // subject is in another verse ("No more shall rouse them from their
        // lowly bed").
        notSubjects: set('more longer'),
        common: set('the a an my your his her its our their this these those he she it we they you thou thy ' +
                    'there here then all no some every each one'),
        // (A verse that opens with a name opens no clause of its own here.)
        names: {},
        keepsCapital: set('i'),
        // (Not will, might, art, rose: nouns as often; after a pronoun they
        // are verbs all the same.)
        verbs: set('is are was were am be been has have had do does did would shall should can could may ' +
                   'must hath hast doth dost wilt shalt canst comes goes lies lives gives takes makes sees ' +
                   'says knows seems stands walks shines falls grows flows burns sleeps weeps dies loves ' +
                   'calls hears sings flies rises floats declines denies lightens came went lay gave took ' +
                   'made saw said knew stood fell grew slept wept died heard sang flew told thought felt ' +
                   'found kept brought bore sat ran began spoke shone cannot ve ll re'),
        verbEndings: /^[a-z]{3,}ed$/,
        // After these a verse's next word is its verb, unless it is one of
        // the words that never are (notVerbs): "I doubt", "the moon never
        // beams".
        // (Not thou: "Thou foster child of silence" is a call.)
        beforeVerb: set('i he she we they never'),
        pronounVerbIsOwn: true,
        // A verse that opens with its verb has its subject elsewhere ("and
        // went envying her and me"): it is no clause of its own.
        subjectFirst: true,
        // And an English clause of its own opens with its subject: a pronoun
        // or a determiner ("and walk the deck my Captain lies" has none).
        // (Not then, now, here: a verb after them is often put before its
        // subject, "Then must I knock".)
        clauseOpeners: set('i he she we they you thou it there the a an my his her its our their your thy this ' +
                           'these those no every each some all one'),
        notVerbs: set('to of in on at by with from into upon for through under over and or nor but the a an ' +
                      'my thy your his her its our their not no never too still'),
        invertedMarks: false,
        answers: set('nor but yet'),
        // ("a forlorn and shipwrecked brother")
        participleAfter: set('the a an and or my thy your his her its our their'),
        indefinites: {},
        tailOpeners: kinds({
            determiner: 'the a an this these those',
            preposition: 'in on at by with from into upon for through under over to beneath above like',
            pronoun: 'i he she we they you thou it',
            possessive: 'my thy your his her its our their one'
        }),
        pairedKinds: set('determiner preposition pronoun possessive'),
        alike: { determiner: 'noun', possessive: 'noun' },
        coordinators: set('and'),
        clauseKinds: set('pronoun'),
        // A second half that opens with one of these and holds no verb but
        // a participle is said of a noun of its own first half ("its voyage
        // closed and done"): it moves nowhere.
        absolutes: set('its his her their'),
        negations: set('no not never nor nothing none nobody neither'),
        danglers: set('to of in on at by with from into upon for through under over unto the a an and or ' +
                      'nor but that my thy your his her its our their'),
        leaders: set('of'),
        persons: kinds({ first: 'i me my mine myself', second: 'thou thee thy thine thyself you your' }),
        speaking: set('i me my mine myself we us our ours thou thee thy thine thyself you your ye'),
        // (Not from, with, to, of: as often what a verb asks for, "dissever my
        // soul | from the soul".)
        phraseOpeners: set('in on upon beneath under over through by across along among beyond within'),
        placeWords: set('there here'),
        complementOpeners: set('of'),
        contracted: {},
        notNouns: set('out full worthy'),
        // ("The swain mistrustless | of his smutted face", "Floated
        // midway | on the waves")
        notNounEndings: /(?:less|ful|ous|ible|able|ly|way)$/,
        // ("To muse | on the perishing pleasures of man", "At wrestling | in
        // a ring")
        infinitiveAfter: set('to at in on by with from for'),
        infinitive: /./,
        infinitiveMarks: set('to'),
        agreeingEndings: /$^/,
        // (Not who: it asks for a person.)
        relatives: set('that which'),
        abbreviations: set('st mr mrs dr mt messrs'),
        comparatives: set('more less rather'),
        plural: /[^su]s$/,
        // (Not its: what it names stays in the other half, "We chaired you |
        // on its curls".)
        phraseNouns: set('the a an my thy his her our their your this these those'),
        same: {}
    };

    var FRENCH = {
        tag: 'fr',
        stopWords: 'le la les un une des du de et ou mais donc ni car que qui quoi dont o\u00f9 ne pas plus ' +
                   'je tu il elle nous vous ils elles me te se mon ma mes ton ta tes son sa ses leur au aux ' +
                   'dans sur sous avec pour par sans est sont \u00e9tait \u00e0 ce cette ces moi toi lui en l d j qu'
    };
    var ITALIAN = {
        tag: 'it',
        stopWords: 'il lo la i gli le un uno una di da in con su per tra fra e ed che chi non mi ti si ci vi ' +
                   'io tu lui lei noi voi del della dei delle al allo alla ai agli alle nel nella nei sul ' +
                   'come ma se \u00e8 sono era questo questa quello quella mio mia l m s quest'
    };
    var PORTUGUESE = {
        tag: 'pt',
        stopWords: 'o a os as um uma uns umas de do da dos das em no na nos nas ao aos \u00e0 e ou mas que ' +
                   'n\u00e3o se com por para como mais \u00e9 s\u00e3o era eu tu ele ela n\u00f3s voc\u00ea ' +
                   'meu minha seu sua pelo pela quem j\u00e1 tamb\u00e9m muito'
    };
    var GERMAN = {
        tag: 'de',
        stopWords: 'der die das den dem des ein eine und oder aber nicht ist sind war zu von mit sich auf ' +
                   'f\u00fcr im in als auch es an er so wie aus bei ich du wir ihr sie mein dein kein noch nur'
    };
    // A language that shares many words with those above, told only so that
    // its verse is not taken for one of them (Portuguese, most often): the
    // page names none.
    var GALICIAN = {
        tag: '',
        stopWords: 'o a os as un unha uns unhas de do da dos das no na nos nas ao \u00e1 aos \u00e1s e ou ' +
                   'mais que non se con por para como m\u00e1is \u00e9 son era eu ti el ela n\u00f3s ' +
                   'v\u00f3s meu mi\u00f1a teu t\u00faa seu s\u00faa polo pola xa tam\u00e9n moito cando ' +
                   'onde quen isto iso dun dunha nun nunha co coa lle lles'
    };
    // And Latin, whose et, non, te, me and qui are taken for French or
    // Italian otherwise.
    var LATIN = {
        tag: '',
        stopWords: 'et est non ad cum quod qui quae sed ut nec atque aut per sub tibi mihi nos vos sic iam nunc ' +
                   'tum hic haec hoc ille illa quid quis sunt erat esse ab ex enim neque nil nihil tu te me'
    };
    var TONGUES = [SPANISH, ENGLISH, FRENCH, ITALIAN, PORTUGUESE, GERMAN, GALICIAN, LATIN];
    // The languages whose verse takes linking words, by tag.
    var GRAMMARS = { es: SPANISH, en: ENGLISH };
    // A language is told only with this many words' worth of evidence, this
    // many times as much as the next language has, and this share of the
    // verses that lean one way leaning its way.
    var DETECTION = { evidence: 3, margin: 1.5, votes: 0.75 };
    // Each half of a verse with a break keeps at least this many words.
    // And a verse of at least listItems items of at most listItemWords
    // words each is a list (two are enough: "\u00e1spero y tierno, liberal y
    // esquivo," read whole to readers with either half from another list).
    var EXCHANGE = { halfWords: 2, listItems: 2, listItemWords: 3, phraseWords: 3 };

    // ---- Breaks.

    // A colon's second half says what its first announced: it moves nowhere.
    var CUT_AT = /[,;][ \t]/g;

    // The words of a piece of text with no tags, lower case; the inverted
    // marks count as words of their own.
    function wordsOfText(text) {
        return text.toLowerCase().match(/[\u00a1\u00bf]|[a-z\u00aa\u00b5\u00ba\u00c0-\u024f]+/g) || [];
    }

    function letterWords(line, list) {
        var words = wordsOf(line, list), out = [];
        for (var i = 0; i < words.length; i++) {
            if (isLetter(words[i].charAt(0)))
                out.push(words[i]);
        }
        return out;
    }

    // Where the line's second half may begin (just after its punctuation), or
    // 0. list is the line's tokens, where they are known already.
    function breakOf(line, language, list) {
        list = list || tokens(line);
        var sentence = GRAMMARS[language] ? sentenceCut(line, list, GRAMMARS[language]) : 0;
        if (sentence)
            return sentence;
        var open = [], cuts = [], firstWord = -1, lastWord = -1, k, i;
        for (k = 0; k < list.length; k++) {
            var t = list[k];
            if (t[0] === TAG) {
                var m = /^<(\/?)([A-Za-z][A-Za-z0-9-]*)/.exec(line.slice(t[1], t[2]));
                if (!m)
                    continue;
                var name = m[2].toLowerCase();
                if (m[1]) {
                    var at = open.lastIndexOf(name);
                    if (at >= 0)
                        open.length = at;
                } else if (!VOID[name] && line.charAt(t[2] - 2) !== '/') {
                    open.push(name);
                }
            } else if (t[0] === ENTITY) {
                if (firstWord < 0)
                    firstWord = t[1];
                lastWord = t[1];
            } else {
                for (i = t[1]; i < t[2] && firstWord < 0; i++) {
                    if (isWordChar(line, i))
                        firstWord = i;
                }
                for (i = t[2] - 1; i >= t[1]; i--) {
                    if (isWordChar(line, i)) {
                        lastWord = Math.max(lastWord, i);
                        break;
                    }
                }
                if (open.length)
                    continue;
                CUT_AT.lastIndex = t[1];
                while ((m = CUT_AT.exec(line)) && m.index + 1 < t[2])
                    cuts.push(m.index + 1);
            }
        }
        // Text on both sides of the cut.
        for (k = cuts.length - 1; k >= 0; k--) {
            if (!(firstWord >= 0 && firstWord < cuts[k] && lastWord >= cuts[k]))
                cuts.splice(k, 1);
        }
        if (!cuts.length)
            return GRAMMARS[language] ? phraseCut(line, list, GRAMMARS[language]) : 0;
        var spans = pairsOf(marksOf(line, list), language === 'es');
        if (!spans)
            return 0;
        // The first mark outside every pair whose halves are whole. A later
        // one only after a list of single words ("\u00e1spero, tierno,"): after
        // a word set apart it would leave an aside in the first half
        // ("Deixo, en fin,", "y, vestido de rojo,").
        var grammar = GRAMMARS[language], from = -1;
        for (k = 0; k < cuts.length; k++) {
            var inside = false;
            for (i = 0; i < spans.length && !inside; i++)
                inside = spans[i][0] < cuts[k] && spans[i][1] >= cuts[k];
            if (inside)
                continue;
            var item = letterWordsOfText(line.slice(Math.max(from, 0), cuts[k]));
            var single = item.length === 1 && !(grammar && grammar.danglers[item[0]]);
            if (from >= 0 && !single)
                return 0;
            if (wholeHalves(line, cuts[k], grammar))
                return cuts[k];
            if (!single)
                return 0;
            from = cuts[k];
        }
        return 0;
    }

    // A sentence's end inside a verse, and the capital that opens the next.
    var SENTENCE_AT = /[.!?\u2026]+\s+(?=[\u00a1\u00bf]*[A-Z\u00c0-\u00d6\u00d8-\u00de])/g;

    // Where a verse may be cut after a sentence that ends inside it, before
    // the next ("\u00a1Todo es silencio en torno! | Hasta las nubes", "Men
    // marched asleep. | Many had lost their boots,"): a whole sentence reads
    // after another as it does where the poem puts one verse after
    // another. Not in a verse that quotes or brackets, where a sentence may
    // be someone's words, nor after an initial or an abbreviation ("my
    // St. | John!"). 0 where none.
    function sentenceCut(line, list, grammar) {
        if (!plainVerse(line, list))
            return 0;
        var m;
        SENTENCE_AT.lastIndex = 0;
        while ((m = SENTENCE_AT.exec(line))) {
            var cut = m.index + m[0].replace(/\s+$/, '').length;
            var halves = halvesOf(line, cut), last = halves.head[halves.head.length - 1];
            if (halves.tail.length < EXCHANGE.halfWords)
                return 0;
            // Not inside a question or an exclamation opened before the cut;
            // nor where one half speaks as I or we, or to you, and the other
            // does not: the voice may change there, with nothing to show it
            // ("Buen Cid, pasad. | El rey nos dar\u00e1 muerte,").
            var head = line.slice(0, cut);
            if (halves.head.length >= EXCHANGE.halfWords && last.length > 1 && !grammar.abbreviations[last] &&
                !looseMarks(head, tokens(head), grammar.invertedMarks).opens &&
                hasAny(halves.head, grammar.speaking) === hasAny(halves.tail, grammar.speaking))
                return cut;
        }
        return 0;
    }

    // Whether the verse is text alone, and neither quotes nor brackets nor
    // opens a speaker's turn: a sentence in it is nobody's words but the
    // poem's.
    function plainVerse(line, list) {
        return list.length === 1 && list[0][0] === TEXT && !TURN_AT.test(line) &&
               !/["\u00ab\u00bb\u201c\u201d\u2018()\[\]\u2014\u2013]|--/.test(line);
    }

    // Whether a verse with no break may stand for another verse's second
    // half, and that half for it: text alone, with words enough, neither
    // quoting nor bracketing, that starts with its first word; and whether
    // it holds a clause of its own and is one whole sentence (it opens with
    // a capital and a clause of its own and ends its sentence, with no
    // other inside), as the half it would stand for.
    function standInOf(line, list, grammar) {
        var words = letterWordsOfText(line), body = line.replace(/\s+$/, '');
        if (!plainVerse(line, list) || !/^[\u00a1\u00bf]*[A-Za-z\u00c0-\u024f]/.test(line) ||
            words.length < EXCHANGE.halfWords)
            return null;
        var clause = clauseOf(words, grammar).own;
        var sentence = clause && /^[\u00a1\u00bf]*[A-Z\u00c0-\u00d6\u00d8-\u00de]/.test(line) &&
                       /[.!?\u2026]$/.test(body) && !/[.!?\u2026]/.test(body.replace(/[.!?\u2026]+$/, '')) &&
                       !looseMarks(line, list, grammar.invertedMarks).opens;
        return { clause: clause, sentence: sentence };
    }

    // Where a verse with no mark inside it may be cut all the same: before a
    // preposition and its determiner that open a phrase with no verb to
    // the verse's end ("Corriendo van | por la vega", "El olmo centenario |
    // en la colina"): such a phrase says where or how, and reads after
    // another clause or noun as well. 0 where none.
    function phraseCut(line, list, grammar) {
        if (!grammar.phraseOpeners || list.length !== 1 || list[0][0] !== TEXT)
            return 0;
        var flows = endOf(line, list) === 'flow';
        // No mark inside, and no quotation or bracket anywhere: one that
        // closes at the end was opened in another verse ("by the sea)").
        var body = line.replace(/[\s.,;:!?\u2026]+$/, '');
        if (/[,;:.!?\u2026()\[\]\u00ab\u00bb\u201c\u201d\u2018"\u2014\u2013\u00a1\u00bf]/.test(body))
            return 0;
        var found = [], word = /[A-Za-z\u00aa\u00b5\u00ba\u00c0-\u024f]+(?:['\u2019][A-Za-z\u00c0-\u024f]+)*/g, m;
        while ((m = word.exec(body)))
            found.push([m[0].toLowerCase(), m.index, m.index + m[0].length]);
        var words = found.map(function (f) { return f[0]; });
        if (hasAny(words, grammar.negations) || grammar.leaders[words[0]])
            return 0;
        return phraseAt(words, found, grammar, flows) || (flows ? 0 : relativeCut(words, found, grammar));
    }

    // The cut before the first phrase or complement that may open at a word
    // of the verse (words, lower case, and found, where each stands), or 0.
    function phraseAt(words, found, grammar, flows) {
        for (var k = EXCHANGE.halfWords; k + EXCHANGE.phraseWords <= words.length; k++) {
            var complement = complementAt(words, k, grammar);
            if (!complement && (!grammar.phraseOpeners[words[k]] || !grammar.phraseNouns[words[k + 1]]))
                continue;
            var head = words.slice(0, k), tail = words.slice(k);
            if (complement === 'no' || secondNoun(tail, grammar, grammar.contracted[tail[0]] ? 2 : 3) ||
                (!complement && !looseAdverbial(head, tail, grammar)))
                return 0;
            // A relative, subordinate or conditional clause of the first half
            // has its verb there: else the phrase may hold it at its end
            // ("creer que el cielo | en un infierno cabe").
            var opened = -1;
            for (var i = 0; i < head.length; i++) {
                if (grammar.hangs[head[i]] || grammar.conditional[head[i]])
                    opened = i;
            }
            // A verse that runs on cuts so only after a main clause: a head
            // with no verb, or one that opens a relative or subordinate
            // clause, goes on in the verse after it ("Sus escudos | en la
            // paz / \u2026", "antes que lo que fue | en tu edad dorada / \u2026").
            var whole = verbAt(tail, grammar, true) < 0 && !grammar.danglers[head[k - 1]] &&
                        !grammar.danglers[tail[tail.length - 1]] &&
                        (!flows || (verbAt(head, grammar, true) >= 0 && opened < 0)) &&
                        (opened < 0 || verbAt(head.slice(opened + 1), grammar, true) >= 0) &&
                        !otherPersons(head, tail, grammar);
            return whole ? found[k - 1][2] : 0;
        }
        return 0;
    }

    // Whether a phrase after the first half says where or how its verb is
    // done, not where a thing of it stands: not after a word of place
    // ("El mar qued\u00f3se all\u00e1 | sobre la yerta losa") or a verb whose
    // noun comes after it ("si hay | en tu coraz\u00f3n lodo y veneno?"), nor
    // ending in a word that may agree with a noun of the first half ("mujer
    // preciosa | por mi mal hallada,"), nor after a half that is a phrase
    // with no verb, whose noun it places ("Con un infierno al pecho y un
    // v\u00f3rtice | en la mente"); and, where
    // the language puts its subject first, only after a half that opens
    // with its subject and holds no noun after its verb ("The chaffinch
    // sings | on the orchard bough"): with no subject it leans on another
    // verse ("Was woven still | on the alder bough"), and after an object or
    // a noun with no verb it says where that stands ("You can see the gap |
    // in the old wall still", "The sundown's blaze | on her window-pane").
    function looseAdverbial(head, tail, grammar) {
        var last = head[head.length - 1];
        if (grammar.placeWords[last] || (grammar.verbOpeners && grammar.verbOpeners[last]) ||
            grammar.agreeingEndings.test(tail[tail.length - 1]))
            return false;
        var verb = verbAt(head, grammar, true);
        if (verb < 0 && grammar.tailOpeners[head[0]] === 'preposition')
            return false;
        if (!grammar.subjectFirst)
            return true;
        return (!!grammar.clauseOpeners[head[0]] || !!grammar.coordinators[head[0]]) && verb >= 0 &&
               !secondNoun(head, grammar, verb + 1);
    }

    // Where a verse with no mark inside that ends in one may be cut before a
    // relative clause that ends it, after the noun and its determiner it is
    // said of ("la c\u00e1rcel | que al dolor te reten\u00eda.", "The decent
    // church | that topt the neighboring hill,"); not after a comparison
    // ("m\u00e1s limpio | que lo est\u00e1 el sol"), nor in a first half that
    // opens a clause of its own. 0 where none.
    function relativeCut(words, found, grammar) {
        for (var k = EXCHANGE.halfWords; k + EXCHANGE.phraseWords <= words.length; k++) {
            if (!grammar.relatives[words[k]])
                continue;
            var head = words.slice(0, k), last = words[words.length - 1];
            var named = !!(grammar.phraseNouns[words[k - 2]] || grammar.phraseNouns[words[k - 3]]);
            var whole = named && !grammar.danglers[head[k - 1]] && nounBefore(words, k, grammar) &&
                        !hasAny(head, grammar.hangs) && !hasAny(head, grammar.conditional) &&
                        !hasAny(head, grammar.comparatives) &&
                        verbAt(words.slice(k + 1), grammar, true) >= 0 && !grammar.danglers[last] &&
                        !grammar.agreeingEndings.test(last) && !otherPersons(head, words.slice(k), grammar);
            return whole ? found[k - 1][2] : 0;
        }
        return 0;
    }

    // Whether the words at k open the complement of the noun before them
    // ("la augusta voz | de la verdad suprema", "I am the master | of my
    // fate"): true, 'no' where the word before is no noun (a verb, "dentro |
    // de tu alma", "llena | de gracia"), or false where no such word opens
    // there. Another noun's complement reads after it as well.
    function complementAt(words, k, grammar) {
        var w = words[k], next = words[k + 1], before = words[k - 1], last = words[words.length - 1];
        var opens = grammar.complementOpeners[w] && !!grammar.phraseNouns[next] ||
                    grammar.contracted[w] && !grammar.danglers[next] && verbAt([next], grammar, false) < 0;
        if (!opens)
            return false;
        // Not after a word that is no noun, nor one that ends in a word that
        // may agree with the first half's noun ("La ejecuci\u00f3n | del hado
        // presurosa"), or that holds a phrase of its own ("de los perros | a
        // la luna").
        if (!nounBefore(words, k, grammar) || grammar.agreeingEndings.test(last))
            return 'no';
        for (var i = k + 2; i < words.length; i++) {
            if (grammar.tailOpeners[words[i]] === 'preposition' && !grammar.complementOpeners[words[i]] &&
                !grammar.contracted[words[i]])
                return 'no';
        }
        return true;
    }

    // Whether the first half words.slice(0, k) ends in a noun as far as the
    // tables tell: not a verb (nor the word after a pronoun that stands
    // before verbs: "Les pido"), a pronoun, an adverb, an adjective, a
    // participle or an infinitive; and, with no verb before it, in a half
    // that opens as a noun or a phrase does (else what the half is stays
    // unknown: "y siento las grandezas | del siglo").
    function nounBefore(words, k, grammar) {
        var before = words[k - 1];
        if (verbAt([before], grammar, false) >= 0 || verbAt(words.slice(k - 2, k), grammar, true) === 1 ||
            grammar.notNouns[before] || grammar.tailOpeners[before] || grammar.notNounEndings.test(before) ||
            (grammar.infinitiveAfter[words[k - 2]] && grammar.infinitive.test(before)))
            return false;
        if (verbAt(words.slice(0, k), grammar, true) >= 0)
            return true;
        // And a half with no verb is one noun phrase: two side by side are
        // a list that leans on a verb elsewhere ("tus minas el palacio |").
        return !!grammar.tailOpeners[words[0]] && !secondNoun(words.slice(0, k), grammar, 1);
    }

    // Whether a phrase holds a second noun phrase from its word at (a
    // verb's object: "que pone | bajo el pecho la tierra americana").
    function secondNoun(words, grammar, at) {
        for (var t = at; t < words.length; t++) {
            if (grammar.phraseNouns[words[t]] && !grammar.danglers[words[t - 1]])
                return true;
        }
        return false;
    }

    // Whether both halves of the line cut there hold words enough, the cut
    // does not part words said twice (doubled), the second half opens
    // with a word of a kind that moves, the verse holds no negation, and the
    // first half neither hangs on its last word (a determiner, a
    // preposition, a verb whose object is in the second half) nor opens a
    // clause that needs its own second half ("en que ard\u00edan en la
    // sombra,").
    function wholeHalves(line, cut, grammar) {
        var halves = halvesOf(line, cut), head = halves.head, tail = halves.tail;
        var last = head[head.length - 1];
        if (head.length < EXCHANGE.halfWords || tail.length < EXCHANGE.halfWords || doubled(head, tail))
            return false;
        if (!grammar)
            return true;
        var absolute = grammar.absolutes[tail[0]] && verbAt(tail, grammar, true, true) < 0;
        // An infinitive of purpose is done by the first half's subject ("The
        // nobles filled the benches, | to prove his love, then look'd at him").
        var purpose = grammar.infinitiveMarks[tail[0]] && !grammar.phraseNouns[tail[1]] &&
                      grammar.infinitive.test(tail[1]);
        return !(!openerKind(line, cut, head, tail, grammar) || grammar.danglers[last] || grammar.leaders[head[0]] ||
                 otherPersons(head, tail, grammar) ||
                 verbAt([last], grammar, false) >= 0 || absolute || purpose || opensClause(head, grammar) ||
                 (hasAny(head.concat(tail), grammar.negations) &&
                  !(clauseOf(head, grammar).any && clauseOf(tail, grammar).any)));
    }

    // Whether the second half opens with the words the first ends with
    // ("wild, | wild eyes", "Es mi herencia, | mi herencia la que llora",
    // "On thee, | on thee:"): the cut would part what is said twice.
    function doubled(head, tail) {
        for (var n = 1; n <= Math.min(head.length, tail.length); n++) {
            if (head.slice(-n).join(' ') === tail.slice(0, n).join(' '))
                return true;
        }
        return false;
    }

    // Whether both halves name the poem's I or you, and no person of the
    // one stands in the other: one half is said of the other ("At me, | thy
    // poor earth-born companion"), and after any other it names someone else.
    function otherPersons(head, tail, grammar) {
        var inHead = {}, named = false, shared = false, i;
        for (i = 0; i < head.length; i++) {
            if (grammar.persons[head[i]])
                inHead[grammar.persons[head[i]]] = true;
        }
        for (i = 0; i < tail.length; i++) {
            var person = grammar.persons[tail[i]];
            if (person) {
                named = true;
                shared = shared || !!inHead[person];
            }
        }
        return named && !shared && Object.keys(inHead).length > 0;
    }

    // The kind of word the line's second half opens with, for the halves it
    // may go to: 'list' where neither half holds a verb and the verse is a
    // closed list of short items ("\u00e1spero, tierno, | liberal,
    // esquivo,"); else the kind tailOpeners gives, or undefined.
    function openerKind(line, cut, head, tail, grammar) {
        var items = plainText(line).replace(/[\s.,;:!?\u2026]+$/, '').split(/[,;]/);
        var short = items.length >= EXCHANGE.listItems;
        for (var i = 0; i < items.length && short; i++)
            short = letterWordsOfText(items[i]).length <= EXCHANGE.listItemWords;
        var kind = grammar.tailOpeners[tail[0]], headVerb = clauseOf(head, grammar).any;
        var verbs = headVerb || clauseOf(tail, grammar).any;
        // Two phrases with no verb part only where both open alike ("la
        // sombra del \u00e1rbol, | la luz del d\u00eda", "\u00e1spero y
        // tierno, | liberal y esquivo"): the second is said alongside the
        // first. Else it is said of it ("Tierra nervuda, | tu amo", "El ciego
        // sol, | con doce de los suyos") and leans on it.
        var opening = grammar.tailOpeners[head[0]];
        if (grammar.coordinators[tail[0]])
            return endOf(line, tokens(line)) === 'flow' ? undefined
                                                        : coordinated(head, tail.slice(1), headVerb, grammar);
        if (!verbs && (grammar.alike[kind] || kind) !== (grammar.alike[opening] || opening))
            return undefined;
        if (short && endOf(line, tokens(line)) !== 'flow' && !verbs)
            return 'list';
        return grammar.clauseKinds[kind] && !headVerb ? undefined : kind;
    }

    // The kind of a second half that opens with and: 'coordinator' where
    // what follows it is a clause with its own subject after a clause ("I
    // was a child, | and she was a child"), or a phrase with no verb after a
    // phrase that opens alike ("A burning forehead, | and a parching
    // tongue"); else undefined. A verb with its subject in the first half
    // ("and bow'd toward the East") would take the other verse's.
    function coordinated(head, rest, headVerb, grammar) {
        if (headVerb)
            return clauseOf(rest, grammar).own ? 'coordinator' : undefined;
        var kind = grammar.tailOpeners[rest[0]], opening = grammar.tailOpeners[head[0]];
        var alike = kind && (grammar.alike[kind] || kind) === (grammar.alike[opening] || opening);
        return alike && verbAt(rest, grammar, true) < 0 ? 'coordinator' : undefined;
    }

    // Whether the word is one of the language's linking words, in any form.
    function isLinkWord(grammar, word) {
        for (var i = 0; i < grammar.links.length; i++) {
            var entry = grammar.links[i];
            if (entry.word === word)
                return true;
            for (var k = 0; entry.sounds && k < entry.sounds.length; k++) {
                if (entry.sounds[k][1] === word)
                    return true;
            }
        }
        return false;
    }

    function letterWordsOfText(line) {
        return letterWords(line, tokens(line));
    }

    // The words of the line's two halves, cut there.
    function halvesOf(line, cut) {
        return { head: letterWordsOfText(line.slice(0, cut)), tail: letterWordsOfText(line.slice(cut)) };
    }

    // Whether the line is cut just after a comma or a semicolon, not where
    // no mark stands.
    function atMark(line, cut) {
        return /[,;]/.test(line.charAt(cut - 1));
    }

    // Whether the line is cut after a sentence that ends inside it.
    function atSentence(line, cut) {
        return /[.!?\u2026]/.test(line.charAt(cut - 1));
    }

    // The kind of second half the line's is: halves are exchanged only with
    // halves of their kind. '?' or '!' where it ends a question or an
    // exclamation (it goes only after a head of one); the word it starts
    // with, where the language keys halves by it.
    function tailKind(line, cut, grammar) {
        var halves = halvesOf(line, cut), head = halves.head, tail = halves.tail;
        if (!grammar)
            return closingMark(line);
        // A sentence after a sentence, whatever either asks or exclaims:
        // each keeps its own marks. But what someone says to another only
        // for what someone says, and what is told for what is told.
        if (atSentence(line, cut))
            return hasAny(head, grammar.speaking) ? 'sentence said' : 'sentence told';
        // And each half a clause or a phrase, as the other verse's: a tail
        // that hangs on its head's noun or verb goes to no head of another shape.
        var shape = (clauseOf(head, grammar).any ? 'c' : 'p') + (clauseOf(tail, grammar).any ? 'c' : 'p');
        // A phrase cut where no mark stands goes only to a head cut so: after
        // a mark it would jam two phrases together ("the glimm'ring
        // landscape | the pomp of pow'r"), and a head that ends in a mark
        // leaves it hanging ("al destierro, | en las puntas de las lanzas").
        // Such a phrase says where or how, after a clause or a noun alike.
        if (!atMark(line, cut)) {
            // A noun's complement goes after any other noun; a relative
            // clause after a noun of its number, whose verb may agree with it.
            if (grammar.complementOpeners[tail[0]] || grammar.contracted[tail[0]])
                return closingMark(line) + ' of';
            if (grammar.relatives[tail[0]])
                return closingMark(line) + ' relative ' + (grammar.plural.test(head[head.length - 1]) ? 'many' : 'one');
            return closingMark(line) + ' phrase';
        }
        var kind = openerKind(line, cut, head, tail, grammar);
        // Two phrases that open alike go only to two that open as they do:
        // else each comes out of two that do not ("El ciego sol, | con doce
        // de los suyos").
        // And halves go only to and halves: a clause after a clause, or a
        // phrase after two that open as its own.
        if (kind === 'coordinator') {
            var after = grammar.tailOpeners[tail[1]];
            return closingMark(line) + ' ' + shape + ' and' +
                   (shape === 'pp' ? ' ' + (grammar.alike[after] || after) : '');
        }
        if (shape === 'pp' && kind !== 'list')
            return closingMark(line) + ' pp ' + (grammar.alike[kind] || kind);
        return closingMark(line) + ' ' + shape + ' ' + (grammar.pairedKinds[kind] ? 'paired' : kind);
    }

    // The kind a verse cut where no mark stands may also pair by, once
    // none of its own kind is left for it: a noun's complement ("la augusta
    // voz | de la verdad suprema") and a phrase after a noun ("El olmo
    // centenario | en la colina") go to each other's first halves, for both
    // end in a noun. '' for any other verse.
    function spareKind(line, cut, grammar) {
        if (!grammar || atMark(line, cut) || atSentence(line, cut))
            return '';
        var halves = halvesOf(line, cut), head = halves.head, tail = halves.tail;
        if (grammar.relatives[tail[0]] || !nounBefore(head, head.length, grammar) ||
            grammar.agreeingEndings.test(tail[tail.length - 1]))
            return '';
        return closingMark(line) + ' after a noun';
    }

    // The line's text alone, its tags and entities left out. list is the
    // line's tokens, where they are known already.
    function plainText(line, list) {
        list = list || tokens(line);
        var text = '';
        for (var k = 0; k < list.length; k++) {
            if (list[k][0] === TEXT)
                text += line.slice(list[k][1], list[k][2]);
            else
                text += ' ';
        }
        return text;
    }

    // '?' or '!' where the line's text ends in one, else ''.
    function closingMark(line) {
        var text = plainText(line).replace(/[\s"'\u00bb\u201d\u2019)\].\u2026]+$/, '');
        var last = text.charAt(text.length - 1);
        return last === '?' || last === '!' ? last : '';
    }

    // A verse that opens a speaker's turn: a dash, or a hyphen or two and a
    // blank.
    var TURN_AT = /^\s*(?:[\u2014\u2013]|--?\s)/;

    // Whether the verse opens a speaker's turn with a dash or leaves a
    // quotation open (or closes one it did not open): such speech may run
    // over verses the page lists anywhere, so no half of its page moves.
    function speechAcross(line) {
        var text = plainText(line);
        return TURN_AT.test(text) || countIn(text, /"/g) % 2 === 1 ||
               countIn(text, /\u00ab/g) !== countIn(text, /\u00bb/g) ||
               countIn(text, /\u201c/g) !== countIn(text, /\u201d/g);
    }

    // How many times the pattern (global) matches in the text.
    function countIn(text, re) {
        return (text.match(re) || []).length;
    }

    function framed(element) {
        return typeof element === 'string' && element.length >= OPEN.length + CLOSE.length &&
               element.charAt(0) === OPEN && element.slice(-CLOSE.length) === CLOSE;
    }

    function lineOf(element) {
        return element.slice(OPEN.length, -CLOSE.length);
    }

    // The verses with some pairs of second halves exchanged, and what the
    // linking words need to know of each verse that comes out. Halves are
    // paired only with halves of their kind (tailKind); a verse left with
    // no partner of its kind, among those left so that share its spare kind
    // (spareKind).
    function recombine(verses, next, reading) {
        var out = verses.slice(), known = reading.whole.slice(), cut = [], spare = [], i;
        for (i = 0; i < out.length; i++) {
            if (reading.cuts[i])
                cut.push(i);
        }
        var alone = exchangeAmong(cut, reading.kinds, out, known, next, reading);
        for (i = 0; i < alone.length; i++) {
            if (reading.spares[alone[i]])
                spare.push(alone[i]);
        }
        alone = exchangeAmong(spare, reading.spares, out, known, next, reading).concat(alone.filter(function (i) {
            return !reading.spares[i];
        }));
        exchangeWholes(alone, out, known, next, reading);
        return { elements: out, known: known };
    }

    // A verse left with no partner of its kind whose second half holds a
    // clause of its own or is a sentence takes a whole verse with no break
    // for that half, where the verse they make is one the rules would cut
    // there into halves of that kind ("Men marched asleep. | The night was
    // cold."); the whole verse's place shows the half alone. A phrase alone
    // dangles ("in his nest, at even;"), and a whole verse before another's
    // phrase leaves it hanging on a clause that is closed already or goes on
    // in the verse after it ("And Winter's dregs made desolate | upon a
    // coppice gate"). The blank between the halves goes with the half it
    // now stands before.
    function exchangeWholes(alone, out, known, next, reading) {
        var free = [], grammar = reading.grammar, i, k;
        for (i = 0; i < out.length; i++) {
            if (reading.standIns[i])
                free.push(i);
        }
        shuffle(free, next);
        shuffle(alone, next);
        for (i = 0; i < alone.length; i++) {
            var x = alone[i];
            if (!reading.alone[x])
                continue;
            var cut = reading.cuts[x], line = lineOf(out[x]), tail = line.slice(cut), moved = tail.replace(/^\s+/, '');
            var head = line.slice(0, cut) + tail.slice(0, tail.length - moved.length), made = '';
            for (k = 0; k < free.length && !made; k++) {
                var shown = halfShown(lineOf(out[free[k]]), reading.standIns[free[k]], atSentence(line, cut), reading);
                made = shown && fits(head + shown, cut, x, reading) ? head + shown : '';
            }
            if (!made)
                continue;
            var y = free.splice(k - 1, 1)[0];
            out[x] = OPEN + made + CLOSE;
            out[y] = OPEN + moved + CLOSE;
            known[x] = pieceOf(made, grammar);
            known[y] = pieceOf(moved, grammar);
        }
    }

    // Whether the rules cut the verse made there into halves of the kind
    // the verse x's are.
    function fits(made, cut, x, reading) {
        return breakOf(made, reading.language) === cut && tailKind(made, cut, reading.grammar) === reading.kinds[x];
    }

    // The whole verse as it reads after another verse's first half, or ''
    // where it cannot stand there.
    function halfShown(line, standIn, sentence, reading) {
        if (sentence)
            return standIn.sentence ? line : '';
        // It stands for a half that holds a clause of its own, so it must
        // hold one: a noun and its relative clause want a verb ("Now
        // cease, | the time that thou has lost and spent"), and a verse that
        // opens a relative or subordinate clause leans on the verse it came
        // after ("For whose sweet sake that glorious badge he wore,").
        if (!standIn.clause)
            return '';
        var at = line.search(/[A-Za-z\u00c0-\u024f]/), word = letterWordsOfText(line)[0];
        var lowerIt = capitalAfterWords(line.slice(at, at + word.length), reading.grammar, reading.capitals);
        if (lowerIt === null)
            return '';
        return lowerIt ? line.slice(0, at) + line.charAt(at).toLowerCase() + line.slice(at + 1) : line;
    }

    // Exchanges the second halves of the listed verses among those of one
    // kind (kindOf, by index), in pairs; where a kind's number is odd, the
    // first three go round. Gives the verses left alone in their kind.
    function exchangeAmong(list, kindOf, out, known, next, reading) {
        var kinds = [], alone = [], n, i;
        for (i = 0; i < list.length; i++) {
            if (kinds.indexOf(kindOf[list[i]]) < 0)
                kinds.push(kindOf[list[i]]);
        }
        for (n = 0; n < kinds.length; n++) {
            var cuts = [];
            for (i = 0; i < list.length; i++) {
                if (kindOf[list[i]] === kinds[n])
                    cuts.push([list[i], reading.cuts[list[i]]]);
            }
            if (cuts.length < 2) {
                alone.push(cuts[0][0]);
                continue;
            }
            shuffle(cuts, next);
            var size = cuts.length % 2 ? 3 : 2;
            for (i = 0; i + 1 < cuts.length; i += size, size = 2) {
                var group = cuts.slice(i, i + size);
                var lines = group.map(function (c) { return lineOf(out[c[0]]); });
                for (var g = 0; g < size; g++) {
                    var x = group[g], y = group[(g + 1) % size];
                    out[x[0]] = OPEN + lines[g].slice(0, x[1]) + lines[(g + 1) % size].slice(y[1]) + CLOSE;
                    if (reading.grammar)
                        known[x[0]] = pieceOf(lineOf(out[x[0]]), reading.grammar);
                }
            }
        }
        return alone;
    }

    function drawOrder(n, anchors, next) {
        n = Math.max(0, Math.floor(Number(n)) || 0);
        var order = new Array(n), fixed = {}, free = [], i;
        if (anchors) {
            for (i = 0; i < anchors.length; i++) {
                var k = anchors[i];
                if (typeof k === 'number' && k >= 0 && k < n && Math.floor(k) === k)
                    fixed[k] = true;
            }
        }
        for (i = 0; i < n; i++) {
            if (fixed[i])
                order[i] = i;
            else
                free.push(i);
        }
        var drawn = shuffle(free.slice(), next);
        for (i = 0; i < free.length; i++)
            order[free[i]] = drawn[i];
        return order;
    }

    // ---- The poem's language, from its verses' own words. A word listed by
    // several languages counts for each by a share.

    // Each listed word: the indexes in TONGUES of the languages that list it.
    // Made from the tables each time a page's language is told.
    function stopShares() {
        var shares = new Map(), words, i, n;
        for (n = 0; n < TONGUES.length; n++) {
            words = TONGUES[n].stopWords.split(' ');
            for (i = 0; i < words.length; i++) {
                if (!shares.has(words[i]))
                    shares.set(words[i], []);
                if (shares.get(words[i]).indexOf(n) < 0)
                    shares.get(words[i]).push(n);
            }
        }
        return shares;
    }

    // The words of the verse's text (tags and entities left out), lower case;
    // the inverted marks count as words of their own.
    function wordsOf(line, list) {
        var words = [];
        for (var k = 0; k < list.length; k++) {
            if (list[k][0] === TEXT)
                words.push.apply(words, wordsOfText(line.slice(list[k][1], list[k][2])));
        }
        return words;
    }

    // The language with the most evidence in score, and the most any other has.
    function leader(score) {
        var best = 0, second = 0;
        for (var n = 1; n < score.length; n++) {
            if (score[n] > score[best]) {
                second = Math.max(second, score[best]);
                best = n;
            } else {
                second = Math.max(second, score[n]);
            }
        }
        return { language: best, score: score[best], second: second };
    }

    // The tag of the verses' language ('es', 'en', 'fr', 'it', 'pt', 'de'),
    // or null for any other language and a text too short or too mixed to
    // tell. The words of all the verses must point to one language, and so
    // must nearly every verse that points anywhere on its own: a page of
    // Spanish and English verses alike is neither.
    function languageOfWords(wordLists) {
        var languages = TONGUES.length, voters = 0, shared = stopShares(), i, k, s;
        var total = new Float64Array(languages), votes = new Float64Array(languages), score = new Float64Array(languages);
        for (i = 0; i < wordLists.length; i++) {
            var words = wordLists[i];
            score.fill(0);
            for (k = 0; k < words.length; k++) {
                var shares = shared.get(words[k]);
                for (s = 0; shares && s < shares.length; s++) {
                    score[shares[s]] += 1 / shares.length;
                    total[shares[s]] += 1 / shares.length;
                }
            }
            var own = leader(score);
            if (own.score > own.second) {
                votes[own.language] += 1;
                voters += 1;
            }
        }
        var all = leader(total);
        if (all.score < DETECTION.evidence || all.score < DETECTION.margin * all.second ||
            votes[all.language] < DETECTION.votes * voters)
            return null;
        return TONGUES[all.language].tag || null;
    }

    function languageOf(lines) {
        var wordLists = [];
        for (var i = 0; i < lines.length; i++)
            wordLists.push(wordsOf(lines[i], tokens(lines[i])));
        return languageOfWords(wordLists);
    }

    // ---- Linking words.

    // The verse's first word and where it stands, or null when the verse does
    // not start with a letter once its blanks and tags are passed.
    function startOf(line, list) {
        var insertAt = -1;
        for (var k = 0; k < list.length; k++) {
            var t = list[k];
            if (t[0] === TAG) {
                if (insertAt < 0)
                    insertAt = t[1];
                continue;
            }
            if (t[0] === ENTITY)
                return null;
            for (var i = t[1]; i < t[2]; i++) {
                var ch = line.charAt(i);
                if (/\s/.test(ch))
                    continue;
                if (!isLetter(ch))
                    return null;
                var j = i;
                while (j < t[2] && isLetter(line.charAt(j)))
                    j++;
                // An apostrophe that ends the word is part of it: "an\u2019"
                // is a word of its own, not the article.
                if (/['\u2019]/.test(line.charAt(j)) && !isLetter(line.charAt(j + 1)))
                    j++;
                return { insertAt: insertAt < 0 ? i : insertAt, letterAt: i, word: line.slice(i, j) };
            }
        }
        return null;
    }

    // How the verse ends: 'question' (?, and a pause after it), 'sentence'
    // (. !, and a pause after !),
    // 'pause' (... or the ellipsis sign), 'semicolon', 'comma', 'flow' (a
    // word), or null where no word may follow (a colon, a dash, an opening
    // mark, no text at all).
    function endOf(line, list) {
        var text = '';
        for (var k = 0; k < list.length; k++) {
            var t = list[k];
            if (t[0] === TAG)
                continue;
            if (t[0] === ENTITY) {
                var e = entityChar(line, t);
                text += e === '' ? 'x' : e;
            } else {
                text += line.slice(t[1], t[2]);
            }
        }
        text = text.replace(/[\s"'\u00bb\u201d\u2019)\]]+$/, '');
        if (!text)
            return null;
        var dots = /(?:\.\.+|\u2026)[.\u2026]*$/.exec(text);
        if (dots)
            return /\?$/.test(text.slice(0, dots.index)) ? 'question' : /!$/.test(text.slice(0, dots.index)) ? 'sentence' : 'pause';
        var ch = text.charAt(text.length - 1);
        if (ch === '?')
            return 'question';
        if (/[.!]/.test(ch))
            return 'sentence';
        if (ch === ';')
            return 'semicolon';
        if (ch === ',')
            return 'comma';
        if (/[:\-\u2013\u2014\u00bf\u00a1(\[\u00ab\u201c\u2018]/.test(ch))
            return null;
        return 'flow';
    }

    function hasAny(words, wanted) {
        for (var i = 0; i < words.length; i++) {
            if (wanted[words[i]])
                return true;
        }
        return false;
    }

    function capital(word) {
        return word.charAt(0).toUpperCase() + word.slice(1);
    }

    // What the linking words need to know of a verse, as the page has it or
    // as an exchange made it: how it starts and ends, its words, whether it
    // holds a negation, whether it leaves its sentence waiting.
    function pieceOf(line, grammar, list) {
        list = list || tokens(line);
        var words = letterWords(line, list), loose = looseMarks(line, list, grammar.invertedMarks);
        var shown = plainText(line, list), text = shown.toLowerCase(), coordinated = false, m;
        var after = /(?:[,;]|\s[\u2014\u2013])\s+([a-z\u00c0-\u024f]+)\s/g;
        while (!coordinated && (m = after.exec(text)))
            coordinated = isLinkWord(grammar, m[1]);
        return {
            start: startOf(line, list),
            first: words.length ? words[0] : null,
            words: words,
            end: endOf(line, list),
            lastClause: lastClause(shown),
            setApart: setApart(shown),
            // A phrase with no verb, a comma, and a verb: the phrase is no
            // subject but a word set before the clause, which leans on the
            // verse before ("los fieros males de mi patria, deja").
            toppedBy: toppedBy(text, grammar),
            // A question or an exclamation that closes before the verse's end
            // ("Here Captain! dear father!").
            inner: /[!?]/.test(shown.replace(/[\s!?.\u2026"'\u00bb\u201d\u2019)\]]+$/, '')),
            // The words up to its first full stop, semicolon or colon: the
            // clause a word before it would open.
            lead: wordsOfText(text.split(/[.!?;:\u2026]/)[0]).filter(function (w) {
                return isLetter(w.charAt(0));
            }),
            // Its first clause is a subject and a copula whose predicate
            // stands in another verse ("He is, how Great should be;").
            predicateElsewhere: waitsForPredicate(wordsOfText(text.split(/[,;:.!?\u2026]/)[0]), grammar),
            conditional: hasAny(words, grammar.conditional),
            // It is a word that joins and an exclamation or a question to its
            // end: a call that leaves that word's clause still to come («Mas
            // \u00a1patria que amo tanto!», not «mas \u00a1ay Delina! el mal era
            // ya hecho;»).
            callFirst: /^[\u00a1\u00bf]$/.test(wordsOfText(text)[1]) && !/[!?][^!?]*[a-z\u00c0-\u024f]/.test(text) &&
                       (!!grammar.answers[words[0]] || isLinkWord(grammar, words[0])),
            // It joins two clauses with a linking word after a mark already.
            coordinated: coordinated,
            opens: loose.opens,
            closes: loose.closes,
            turn: TURN_AT.test(shown)
        };
    }

    // Whether words that open with an object or a negation show their
    // subject by their verb's person.
    function personShown(words, grammar) {
        if (!grammar.objectOpeners[words[0]])
            return true;
        var at = verbAt(words, grammar, true);
        return at >= 0 && ownPerson(words[at], grammar);
    }

    function toppedBy(text, grammar) {
        var parts = text.split(','), before = wordsOfText(parts[0]);
        var after = parts.length > 1 ? wordsOfText(parts[1]) : [];
        return before.length >= EXCHANGE.halfWords && after.length > 0 && verbAt(before, grammar, true) < 0 &&
               verbAt(after.slice(0, 1), grammar, false) === 0;
    }

    // Whether a copula of the words is followed at once by a word that
    // leaves it with no predicate of its own.
    function copulaHangs(words, grammar) {
        for (var i = 0; i + 1 < words.length; i++) {
            if (grammar.copulas[words[i]] && grammar.copulaHangs[words[i + 1]])
                return true;
        }
        return false;
    }

    // Whether the words end in a copula and at most an adverb or two.
    function waitsForPredicate(words, grammar) {
        for (var i = words.length - 1; i >= 0; i--) {
            if (grammar.copulas[words[i]])
                return true;
            if (!grammar.copulaAdverbs[words[i]])
                return false;
        }
        return false;
    }

    // Whether the words open with a subordinate or relative clause ("antes
    // que te derribe", "en que ard\u00edan"), which waits for its sentence.
    function opensClause(words, grammar) {
        return !!(grammar.hangs[words[0]] || grammar.hangs[words[1]]);
    }

    // Where the words hold a verb: -1 for none, else the index of the first.
    // pronouns: whether the word after a pronoun of beforeVerb counts;
    // listedOnly: whether only the forms the table lists count, not its
    // endings (a participle in -ed is no finite verb). A word by its ending
    // just after an infinitive is said of it ("to merit unrefined").
    function verbAt(words, grammar, pronouns, listedOnly) {
        for (var i = 0; i < words.length; i++) {
            var w = words[i];
            if (grammar.indefinites[w] && grammar.indefinites[w] === words[i + 1])
                continue;
            var ending = !listedOnly && grammar.verbEndings.test(w) && !(i > 0 && grammar.participleAfter[words[i - 1]]) &&
                         !(i > 1 && grammar.infinitiveMarks[words[i - 2]]);
            if (grammar.verbs[w] || ending ||
                (pronouns && i > 0 && grammar.beforeVerb[words[i - 1]] && !grammar.notVerbs[w]))
                return i;
        }
        return -1;
    }

    // Whether the verse holds a clause of its own (it opens as the language's
    // clauses open, and has a verb before any relative or subordinator), and
    // whether it holds a verb at all.
    function clauseOf(words, grammar) {
        var at = verbAt(words, grammar, grammar.pronounVerbIsOwn), opens = words.length;
        var subject = grammar.clauseOpeners && grammar.clauseOpeners[words[0]] && !grammar.beforeVerb[words[0]];
        var afterSubject = subject ? verbAt(words, grammar, true) : -1;
        if (afterSubject >= 2 && (at < 0 || afterSubject < at))
            at = afterSubject;
        for (var i = 0; i < words.length && opens === words.length; i++) {
            if (grammar.hangs[words[i]] || grammar.conditional[words[i]])
                opens = i;
        }
        var opening = !grammar.clauseOpeners || (grammar.clauseOpeners[words[0]] && !grammar.notSubjects[words[1]]) ||
                      showsSubject(words[0], grammar);
        return { own: !!opening && at >= (grammar.subjectFirst ? 1 : 0) && at < opens, any: verbAt(words, grammar, true) >= 0 };
    }

    // Whether a verse that opens with the word opens with a verb that names
    // its subject by itself: a first or second person, or one that has none.
    function showsSubject(word, grammar) {
        return !!grammar.verbOpeners && (!!grammar.verbOpeners[word] ||
               (verbAt([word], grammar, false) === 0 && ownPerson(word, grammar)));
    }

    function ownPerson(verb, grammar) {
        return grammar.ownPerson.test(verb) && !grammar.otherPerson[verb];
    }

    // The words after the verse's last inner mark: the clause it ends in.
    function lastClause(text) {
        text = text.replace(/[\s,;:.!?\u2026"'\u00bb\u201d\u2019)\]]+$/, '');
        var parts = text.split(/[,;:.!?\u2026()\u2014\u2013\u00ab\u00bb\u201c\u201d\u00a1\u00bf"]/);
        return wordsOfText(parts[parts.length - 1]);
    }

    // Whether the verse's first word stands apart, a mark right after it: a
    // vocative, an interjection, a word set off ("olmo, quiero anotar").
    function setApart(text) {
        return /^[^A-Za-z\u00aa\u00b5\u00ba\u00c0-\u024f]*[A-Za-z\u00aa\u00b5\u00ba\u00c0-\u024f]+\s*[,;:!?.\u2026]/.test(text);
    }

    // Whether the verse leaves a mark open (a quotation, an exclamation, a
    // question, a bracket) and whether it closes one it did not open.
    function looseMarks(line, list, inverted) {
        var marks = marksOf(line, list), stack = [], closes = false;
        for (var k = 0; k < marks.length; k++) {
            var m = marks[k][1], top = stack.length ? stack[stack.length - 1] : null;
            if (m === '"') {
                if (top === '"')
                    stack.pop();
                // A lone one after the verse's last word closes a quotation
                // ("great glory will be mine.\"").
                else if (!letterWordsOfText(line.slice(marks[k][0] + 1)).length)
                    closes = true;
                else
                    stack.push(m);
            } else if (OPENER[m]) {
                stack.push(m);
            } else if (CLOSER[m]) {
                if (top === CLOSER[m])
                    stack.pop();
                else if (m !== '\u2019' && (inverted || (m !== '!' && m !== '?')))
                    closes = true;
            }
        }
        return { opens: stack.length > 0, closes: closes };
    }

    // The words that stand with a capital inside some verse of the page, not
    // first in it nor first in a sentence or a quotation: names, whatever the
    // page's convention. And whether most verses start with a capital.
    function capitalsOf(lines, lists) {
        var inside = {}, capitalised = 0, starting = 0;
        for (var i = 0; i < lines.length; i++) {
            var start = startOf(lines[i], lists[i]);
            if (start) {
                starting++;
                if (start.word.charAt(0) !== start.word.charAt(0).toLowerCase())
                    capitalised++;
            }
            // Capitalised words that start after a blank or a mark, not the first.
            var text = plainText(lines[i], lists[i]), m;
            var word = /(^|[^A-Za-z\u00aa\u00b5\u00ba\u00c0-\u024f])([A-Z\u00c0-\u00d6\u00d8-\u00de\u0152\u0160\u0178\u017d][A-Za-z\u00aa\u00b5\u00ba\u00c0-\u024f]*)/g;
            var first = text.search(/[A-Za-z\u00aa\u00b5\u00ba\u00c0-\u024f]/);
            while ((m = word.exec(text))) {
                var at = m.index + m[1].length;
                if (at === first)
                    continue;
                var back = at - 1;
                while (back >= 0 && /\s/.test(text.charAt(back)))
                    back--;
                if (back >= 0 && !/[.!?\u00a1\u00bf\u00ab\u201c"\u2014\u2013\u2026:]/.test(text.charAt(back)))
                    inside[m[2].toLowerCase()] = true;
            }
        }
        return { verseInitial: capitalised * 2 > starting, inside: inside };
    }

    function sameWord(grammar, word) {
        return grammar.same[word] || word;
    }

    function soundOf(entry, next) {
        for (var i = 0; entry.sounds && i < entry.sounds.length; i++) {
            if (entry.sounds[i][0].test(next))
                return entry.sounds[i][1];
        }
        return entry.word;
    }

    // The verse with a linking word before it, or null when none reads well.
    // before and known are what is known of the verse before and of this one;
    // capitals what the page's capitals tell.
    function linked(before, verse, known, next, grammar, capitals) {
        var joint = linkable(before, known, grammar, capitals);
        if (!joint || below(next, grammar.chance.joints) >= grammar.chance.linked)
            return null;
        var chosen = joint.choices[below(next, joint.choices.length)], start = known.start;
        var rest = verse.slice(start.insertAt);
        if (joint.lowerIt) {
            var at = start.letterAt - start.insertAt;
            rest = rest.slice(0, at) + rest.charAt(at).toLowerCase() + rest.slice(at + 1);
        }
        return verse.slice(0, start.insertAt) + (joint.closed ? capital(chosen) : chosen) + ' ' + rest;
    }

    // Whether the verse may take a linking word after some verse, by what it
    // is itself: null where not, else whether its first letter goes to lower
    // case after the word.
    function mayTake(known, grammar, capitals) {
        var start = known.start;
        if (!start)
            return null;
        var word = start.word, lower = word.toLowerCase();
        if (grammar.noWordBefore[lower] || hasAny(known.words, grammar.answers) || known.closes || known.setApart ||
            known.inner || known.toppedBy || copulaHangs(known.lead, grammar) || !personShown(known.lead, grammar) ||
            known.predicateElsewhere)
            return null;
        var lowerIt = capitalAfterWords(word, grammar, capitals);
        // Two clauses to join: no word before a fragment or a verse that
        // joins two clauses already (", y").
        return lowerIt !== null && clauseOf(known.lead, grammar).own && !known.coordinated ? lowerIt : null;
    }

    // How a verse's first word reads after other words: true where it goes
    // to lower case, false where it stays as it is, null where it cannot
    // follow them (its capital is not there only because a sentence or a
    // verse starts: a name, a word stressed by its capital).
    function capitalAfterWords(word, grammar, capitals) {
        var lower = word.toLowerCase();
        if (word.charAt(0) === lower.charAt(0) || grammar.keepsCapital[lower])
            return false;
        if ((word.length > 1 && word === word.toUpperCase()) || grammar.names[lower])
            return null;
        if (capitals.verseInitial ? capitals.inside[lower] : !grammar.common[lower])
            return null;
        return true;
    }

    // The words that may stand between the two verses, and how the second
    // is shown after one; null where none reads well.
    function linkable(before, known, grammar, capitals) {
        var lowerIt = mayTake(known, grammar, capitals);
        return lowerIt === null ? null : linkableAfter(before, known, grammar, lowerIt);
    }

    // The same for a verse that may take a word (lowerIt: what mayTake
    // said of it), by the verse before.
    function linkableAfter(before, known, grammar, lowerIt) {
        var lower = known.start.word.toLowerCase();
        var end = before.end, closed = end === 'sentence' || end === 'question';
        // After a verse whose sentence hangs: a quotation, an exclamation or a
        // speaker's turn still open, a condition still open, or a clause that
        // waits for the rest of its sentence (a relative or subordinate clause
        // that a comma or a semicolon ends: "cuya puerta se cerr\u00f3;", or
        // a call after a word that joins).
        if (!end || before.opens || before.turn || before.callFirst || (!closed && before.conditional) ||
            (before.voice && known.voice && before.voice !== known.voice) ||
            (end === 'question' && answered(before.words, known.words, grammar)) ||
            (!closed && opensClause(before.words, grammar)) ||
            (end === 'comma' && (hasAny(before.lastClause, grammar.hangs) || waitsForPredicate(before.lastClause, grammar))))
            return null;
        // A verse said again (a refrain, or its words again in a longer
        // verse: "Fallen cold and dead. / And you've fallen cold and dead.")
        // takes no word after itself.
        if (before.words.length && before.words.every(function (w) { return known.words.indexOf(w) >= 0; }))
            return null;
        // Two clauses to join: no word after a verse ending in a comma that
        // is no clause of its own, or a verse with no verb (a subject still
        // waiting for it, a phrase, a call) that does not end its sentence.
        var clauseBefore = clauseOf(before.words, grammar);
        if (end === 'comma' ? !clauseBefore.own : !closed && !clauseBefore.any)
            return null;
        var echoes = {};
        echoes[sameWord(grammar, lower)] = true;
        if (before.first)
            echoes[sameWord(grammar, before.first)] = true;

        var choices = [];
        for (var i = 0; i < grammar.links.length; i++) {
            var entry = grammar.links[i], shown = soundOf(entry, lower);
            if (entry.after[end] && !echoes[sameWord(grammar, shown)])
                choices.push(shown);
        }
        return choices.length ? { choices: choices, lowerIt: lowerIt, closed: closed } : null;
    }

    // Whether a verse that speaks to you and not as I may answer a
    // question asked as I: a word between would make the answer the
    // asker's ("Shall I find comfort, travel-sore and weak? / You cannot
    // miss that inn.").
    function answered(question, verse, grammar) {
        var asker = {}, answer = {}, i;
        for (i = 0; i < question.length; i++)
            asker[grammar.persons[question[i]]] = true;
        for (i = 0; i < verse.length; i++)
            answer[grammar.persons[verse[i]]] = true;
        return !!asker.first && !!answer.second && !answer.first;
    }

    // How many joints of the elements in that order take a linking word
    // where every joint that may take one does, never two in a row (as link
    // puts them). can(i, j): whether element j may follow element i with one.
    function linkCount(order, can) {
        var count = 0, justLinked = false;
        for (var k = 1; k < order.length; k++) {
            justLinked = !justLinked && can(order[k - 1], order[k]);
            if (justLinked)
                count++;
        }
        return count;
    }

    // The order with some verses moved to follow a verse they may follow
    // with a linking word: in a random order few verses that open with their
    // subject come after one that closes its sentence. Each verse that may
    // take a word somewhere is moved, by the language's chance, right after
    // one of the verses it may follow, where that adds a joint that takes one.
    function arranged(order, elements, known, reading, next) {
        var grammar = reading.grammar, n = order.length, seen = {}, i, j;
        if (!grammar || n < 3)
            return order;
        var takes = [];
        for (j = 0; j < n; j++)
            takes[j] = framed(elements[j]) && known[j] ? mayTake(known[j], grammar, reading.capitals) : null;
        function can(a, b) {
            var key = a * 256 + b;
            if (!(key in seen))
                seen[key] = a !== b && takes[b] !== null && framed(elements[a]) && !!known[a] &&
                            linkableAfter(known[a], known[b], grammar, takes[b]) !== null;
            return seen[key];
        }
        // givers[j]: the elements element j may follow with a word.
        var givers = [], takers = [];
        for (j = 0; j < n; j++) {
            givers[j] = [];
            for (i = 0; i < n; i++) {
                if (can(i, j))
                    givers[j].push(i);
            }
            if (givers[j].length)
                takers.push(j);
        }
        shuffle(takers, next);
        var count = linkCount(order, can);
        for (var t = 0; t < takers.length; t++) {
            if (below(next, grammar.chance.takers) >= grammar.chance.moved)
                continue;
            var taker = takers[t], giver = givers[taker][below(next, givers[taker].length)];
            var tried = order.filter(function (e) { return e !== taker; });
            tried.splice(tried.indexOf(giver) + 1, 0, taker);
            var more = linkCount(tried, can);
            if (more > count) {
                order = tried;
                count = more;
            }
        }
        return order;
    }

    // The poem's text from its elements: each framed element's line and line
    // feed, a linking word at some joints; anything else as it stands. known
    // holds what is known of each element's verse, where the verses may take
    // linking words at all.
    function link(elements, known, next, grammar, capitals) {
        var out = '', before = null, justLinked = false;
        for (var i = 0; i < elements.length; i++) {
            var element = elements[i];
            if (!framed(element)) {
                out += String(element);
                before = null;
                justLinked = false;
                continue;
            }
            var verse = lineOf(element), shown = null;
            if (grammar && before !== null && !justLinked)
                shown = linked(before, verse, known[i], next, grammar, capitals);
            justLinked = shown !== null;
            out += (justLinked ? shown : verse) + '\n';
            before = grammar ? known[i] : true;
        }
        return out;
    }

    // The page's joined text cut back into its elements by their framing.
    function splitJoined(text) {
        if (!framed(text))
            return null;
        var lines = lineOf(text).split(CLOSE + OPEN);
        for (var i = 0; i < lines.length; i++)
            lines[i] = OPEN + lines[i] + CLOSE;
        return lines;
    }

    function picked(list, order) {
        var out = new Array(order.length);
        for (var i = 0; i < order.length; i++)
            out[i] = list[order[i]];
        return out;
    }

    function sameList(a, b) {
        if (!a || !b || a.length !== b.length)
            return false;
        for (var i = 0; i < a.length; i++) {
            if (a[i] !== b[i])
                return false;
        }
        return true;
    }

    // What is read of the page's verses, once: the page gives the same verses
    // at every redraw. Their language; each verse's break; and, where the
    // language takes linking words, what they need to know of each verse,
    // which verses may stand for a half or a half for a verse, and what the
    // page's capitals tell.
    var reading = { verses: null, language: null };

    function readVerses(elements) {
        if (sameList(reading.verses, elements))
            return reading;
        var lines = [], lists = [], words = [], cuts = [], kinds = [], spares = [], standIns = [], whole = [],
            alone = [];
        var verseLines = [], verseLists = [], speech = false, i;
        for (i = 0; i < elements.length; i++) {
            if (framed(elements[i])) {
                lines[i] = lineOf(elements[i]);
                lists[i] = tokens(lines[i]);
                verseLines.push(lines[i]);
                verseLists.push(lists[i]);
                words.push(wordsOf(lines[i], lists[i]));
                speech = speech || speechAcross(lines[i]);
            }
        }
        var language = languageOfWords(words), grammar = GRAMMARS[language] || null;
        for (i = 0; i < elements.length; i++) {
            cuts[i] = 0;
            kinds[i] = spares[i] = '';
            standIns[i] = null;
            whole[i] = null;
            alone[i] = false;
            if (!framed(elements[i]))
                continue;
            var line = lines[i];
            // Only verse whose clauses the rules can read exchanges halves.
            cuts[i] = speech || !grammar ? 0 : breakOf(line, language, lists[i]);
            kinds[i] = cuts[i] ? tailKind(line, cuts[i], grammar) : '';
            spares[i] = cuts[i] ? spareKind(line, cuts[i], grammar) : '';
            standIns[i] = cuts[i] || speech || !grammar ? null : standInOf(line, lists[i], grammar);
            if (grammar) {
                whole[i] = pieceOf(line, grammar, lists[i]);
                // Where someone speaks over verses, what is said and what is
                // told take no word between them: nothing shows which a
                // verse is but its persons.
                whole[i].voice = speech ? (hasAny(whole[i].words, grammar.speaking) ? 'said' : 'told') : '';
                // A second half may stand for a verse of its own where it
                // is a sentence or holds a clause of its own.
                alone[i] = !!cuts[i] && (atSentence(line, cuts[i]) ||
                                         clauseOf(letterWordsOfText(line.slice(cuts[i])), grammar).own);
            }
        }
        reading = { verses: elements.slice(), language: language, grammar: grammar, cuts: cuts, kinds: kinds,
                    spares: spares, standIns: standIns,
                    whole: whole, alone: alone,
                    capitals: capitalsOf(verseLines, verseLists) };
        return reading;
    }

    function startPoem(estribillo) {
        begin();
        var verses = Array.isArray(estribillo) ? estribillo.slice()
                                               : Array.prototype.slice.call(Object(estribillo));
        poem.verses = verses;
        poem.reading = readVerses(verses);
        var mixed = recombine(verses, poem.next, poem.reading);
        poem.mixed = mixed.elements;
        poem.known = mixed.known;
        return poem.mixed.slice();
    }

    function order(n, anchors) {
        var result = drawOrder(n, anchors, source());
        if (poem.mixed && !poem.order && result.length === poem.mixed.length) {
            if (!anchors || !anchors.length)
                result = arranged(result, poem.mixed, poem.known, poem.reading, poem.next);
            poem.order = result.slice();
            poem.anchors = anchors ? Array.prototype.slice.call(anchors) : [];
        }
        return result;
    }

    function finish(text) {
        text = String(text);
        var elements = poem.order ? picked(poem.mixed, poem.order) : null, known, grammar;
        var fromPoem = elements !== null && elements.join('') === text;
        if (fromPoem) {
            known = picked(poem.known, poem.order);
            grammar = poem.reading.grammar;
        } else {
            elements = splitJoined(text);
            if (!elements)
                return text;
            var read = readVerses(elements);
            known = read.whole;
            grammar = read.grammar;
        }
        var capitals = reading.capitals;
        var result = link(elements, known, source(), grammar, capitals);
        if (fromPoem && !poem.explicit && poem.shown === result && elements.length >= 3) {
            for (var tries = 0; tries < 32 && result === poem.shown; tries++) {
                moveOn();
                var mixed = recombine(poem.verses, poem.next, poem.reading);
                poem.mixed = mixed.elements;
                poem.known = mixed.known;
                poem.order = drawOrder(poem.mixed.length, poem.anchors, poem.next);
                if (!poem.anchors.length)
                    poem.order = arranged(poem.order, poem.mixed, poem.known, poem.reading, poem.next);
                result = link(picked(poem.mixed, poem.order), picked(poem.known, poem.order), poem.next, grammar,
                              capitals);
            }
        }
        poem.order = null;
        poem.shown = result;
        poem.count += 1;
        mark('poemas', poem.count);
        mark('semilla', poem.seed);
        return result;
    }

    return {
        startPoem: startPoem,
        order: order,
        finish: finish,

        // The next poem is drawn from this seed, as it is; null when the text
        // is no seed (a string of up to 40 digits).
        ask: function (seed) {
            poem.asked = normalSeed(seed);
            return poem.asked;
        },
        // Whether the address asks for a seed that no poem has been drawn from.
        wantsAddressSeed: function () {
            var s = addressSeed();
            return s !== null && s !== poem.origin;
        },
        seed: function () {
            return poem.seed;
        },
        // The address of the poem on the screen.
        address: function () {
            if (poem.seed === null)
                return null;
            var loc = root.location;
            var base = loc && typeof loc.href === 'string' ? loc.href.replace(/#.*$/, '') : '';
            return base + '#semilla=' + poem.seed;
        },
        // One joint on its own: the verse as it follows before with a linking
        // word drawn from the seed, or null where none is put.
        // page: the lines of the page it stands on, for what its capitals
        // tell (by default, these two verses alone).
        joint: function (before, verse, lang, seed, page) {
            var grammar = GRAMMARS[lang];
            if (!grammar)
                return null;
            page = page || [before, verse];
            return linked(pieceOf(before, grammar), verse, pieceOf(verse, grammar), seededSource(String(seed)),
                          grammar, capitalsOf(page, page.map(tokens)));
        },
        // The tag of the language of lines of verse, or null (the detector on its own).
        languageOf: languageOf,
        // The tables the runtime reads, for the tests to read the same.
        tables: { tongues: TONGUES, grammars: GRAMMARS, detection: DETECTION, exchange: EXCHANGE },
        language: function () {
            return reading.language;
        },
        seedFromHash: seedFromHash,
        seededSource: seededSource,
        below: below,
        breakOf: breakOf
    };
})(this);

function intercambiar_frases(estribillo) {
    return Tolvane.startPoem(estribillo);
}

function generar_orden(n, anclados) {
    return Tolvane.order(n, anclados);
}

function ponerConjunciones(texto) {
    return Tolvane.finish(texto);
}
