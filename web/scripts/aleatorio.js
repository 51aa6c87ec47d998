/* Tolvane's page runtime, first part: drawing the poem.
 *
 * A Tolvane page lists its verses as strings "]" + line + "\n" + "[-" and, on
 * load and every 100 seconds, calls intercambiar_frases, generar_orden and
 * ponerConjunciones in that order (poner_string_char is in tools.js). The
 * three calls draw one poem between them:
 *
 * intercambiar_frases starts the poem and recombines the verses. Each verse
 * may have one break: a comma, semicolon or colon followed by a blank, outside
 * every HTML tag, comment and entity, with no element left open before it and
 * some text on both sides; of several, the one nearest the middle of the line.
 * The verses that have one are paired at random, and each pair exchanges its
 * second halves (from the break to the end of the line) with a chance of one
 * in three. Nothing else changes: every character of the user's text is still
 * there once, and every element keeps its "]" and "\n[-".
 *
 * generar_orden is Fisher-Yates over the positions that are not anchored; an
 * anchored index i keeps orden[i] = i. Every integer is drawn without bias.
 *
 * ponerConjunciones consumes the framing "]" ... "[-" of each element (the
 * line feed stays and becomes the page's line break) and puts a Spanish
 * linking word at some joints, three times in ten where one reads well:
 * never at two joints in a row; only before a verse that starts, after its
 * blanks and tags, with a letter and not with a linking word or a word in
 * capitals; never after a verse that has no text or ends in a colon, a dash or
 * an opening mark. The word is y (e before an i sound), o (u before an o
 * sound), pero, mientras, como, cuando or aunque, and ni after a verse that
 * holds a negation. It takes a capital where the verse had one or where the
 * verse before ends a sentence; a verse that starts with a capital only
 * because it starts a sentence (its first word is an article, pronoun,
 * preposition and the like) then goes on in lower case: "Y el mar". When the
 * text is not the one the first two calls prepared, the elements are found by
 * their framing instead.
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

    // Where the line's second half may begin (just after its punctuation), or 0.
    function breakOf(line) {
        var list = tokens(line), open = [], seen = 0, cuts = [], k, i;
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
                seen++;
            } else {
                for (i = t[1]; i < t[2]; i++) {
                    var c = line.charCodeAt(i);
                    if (c === 44 || c === 58 || c === 59) {
                        var after = line.charCodeAt(i + 1);
                        if ((after === 32 || after === 9) && i + 1 < t[2] && open.length === 0 && seen > 0)
                            cuts.push(i + 1, seen);
                    } else if (c < 128 ? (c >= 48 && c <= 57) || ((c | 32) >= 97 && (c | 32) <= 122)
                                       : isLetter(line.charAt(i))) {
                        seen++;
                    }
                }
            }
        }
        // Text must follow the cut too: fewer word characters before it than in all.
        var best = 0, middle = line.length / 2;
        for (k = 0; k < cuts.length; k += 2) {
            if (cuts[k + 1] < seen && (!best || Math.abs(cuts[k] - middle) < Math.abs(best - middle)))
                best = cuts[k];
        }
        return best;
    }

    function framed(element) {
        return typeof element === 'string' && element.length >= OPEN.length + CLOSE.length &&
               element.charAt(0) === OPEN && element.slice(-CLOSE.length) === CLOSE;
    }

    function lineOf(element) {
        return element.slice(OPEN.length, -CLOSE.length);
    }

    function recombine(verses, next) {
        var out = verses.slice(), cuts = [], i;
        for (i = 0; i < out.length; i++) {
            if (framed(out[i])) {
                var cut = breakOf(lineOf(out[i]));
                if (cut)
                    cuts.push([i, cut]);
            }
        }
        shuffle(cuts, next);
        for (i = 0; i + 1 < cuts.length; i += 2) {
            if (below(next, 3) !== 0)
                continue;
            var x = cuts[i], y = cuts[i + 1];
            var lx = lineOf(out[x[0]]), ly = lineOf(out[y[0]]);
            out[x[0]] = OPEN + lx.slice(0, x[1]) + ly.slice(y[1]) + CLOSE;
            out[y[0]] = OPEN + ly.slice(0, y[1]) + lx.slice(x[1]) + CLOSE;
        }
        return out;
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

    // ---- Linking words.

    function set(words) {
        var s = {};
        for (var i = 0; i < words.length; i++)
            s[words[i]] = true;
        return s;
    }

    var LINKING = set(['y', 'e', 'o', 'u', 'ni', 'pero', 'mas', 'sino', 'aunque', 'mientras',
                       'como', 'cuando', 'porque', 'pues', 'que', 'si', 'luego', 'entonces',
                       'donde', 'tambi\u00e9n', 'tampoco', 'apenas']);
    // Words that take a capital only where they start a sentence.
    var COMMON = set(['el', 'la', 'los', 'las', 'lo', 'un', 'una', 'unos', 'unas', 'al', 'del',
                      'a', 'de', 'en', 'con', 'por', 'para', 'sin', 'sobre', 'entre', 'hacia',
                      'hasta', 'desde', 'bajo', 'tras', 'se', 'me', 'te', 'nos', 'os', 'le', 'les',
                      'su', 'sus', 'mi', 'mis', 'tu', 'tus', 'yo', 't\u00fa', '\u00e9l', 'ella',
                      'ellos', 'ellas', 'nosotros', 'nosotras', 'este', 'esta', 'esto', 'estos',
                      'estas', 'ese', 'esa', 'eso', 'esos', 'esas', 'aquel', 'aquella', 'aquello',
                      'hay', 'es', 'era', 'fue', 'ha', 'he', 'han', 'no', 'todo', 'toda', 'todos',
                      'todas', 'nada', 'nadie', 'nunca', 'siempre', 'ya', 'tan', 'muy', 'otro',
                      'otra', 'otros', 'otras', 'cada', 'hoy', 'ayer', 'ahora', 'aqu\u00ed',
                      'all\u00ed', 'alg\u00fan', 'alguien', 'algo']);
    var NEGATION = set(['no', 'ni', 'nunca', 'nadie', 'nada', 'jam\u00e1s', 'tampoco',
                        'ning\u00fan', 'ninguno', 'ninguna']);
    var WORDS = [['y', 4], ['pero', 2], ['mientras', 1], ['como', 1], ['cuando', 1],
                 ['aunque', 1], ['o', 1]];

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
                return { insertAt: insertAt < 0 ? i : insertAt, letterAt: i, word: line.slice(i, j) };
            }
        }
        return null;
    }

    // How the verse ends: 'sentence', 'flow', or null where no word may follow.
    function endOf(line, list) {
        for (var k = list.length - 1; k >= 0; k--) {
            var t = list[k];
            if (t[0] === TAG)
                continue;
            if (t[0] === ENTITY)
                return 'flow';
            for (var i = t[2] - 1; i >= t[1]; i--) {
                var ch = line.charAt(i);
                if (/[\s"'\u00bb\u201d\u2019)\]]/.test(ch))
                    continue;
                if (/[.!?\u2026]/.test(ch))
                    return 'sentence';
                if (/[:\-\u2013\u2014\u00bf\u00a1(\[\u00ab\u201c\u2018]/.test(ch))
                    return null;
                return 'flow';
            }
        }
        return null;
    }

    function hasNegation(line, list) {
        for (var k = 0; k < list.length; k++) {
            if (list[k][0] !== TEXT)
                continue;
            var words = line.slice(list[k][1], list[k][2]).toLowerCase().split(/[^a-z\u00e0-\u00ff]+/);
            for (var i = 0; i < words.length; i++) {
                if (NEGATION[words[i]])
                    return true;
            }
        }
        return false;
    }

    function capital(word) {
        return word.charAt(0).toUpperCase() + word.slice(1);
    }

    // The verse with a linking word before it, or null when none reads well.
    function linked(before, verse, next) {
        var verseTokens = tokens(verse);
        var start = startOf(verse, verseTokens);
        if (!start)
            return null;
        var word = start.word, lower = word.toLowerCase();
        if (LINKING[lower] || (word.length > 1 && word === word.toUpperCase()))
            return null;
        var beforeTokens = tokens(before);
        var end = endOf(before, beforeTokens);
        if (!end || below(next, 10) >= 3)
            return null;

        var choices = WORDS.slice(), sum = 0, i;
        if (hasNegation(before, beforeTokens))
            choices.push(['ni', 4]);
        for (i = 0; i < choices.length; i++)
            sum += choices[i][1];
        var pick = below(next, sum), link = choices[0][0];
        for (i = 0; i < choices.length; i++) {
            if (pick < choices[i][1]) {
                link = choices[i][0];
                break;
            }
            pick -= choices[i][1];
        }
        if (link === 'y' && /^h?[i\u00ed](?![aeiou\u00e1\u00e9\u00f3\u00fa])/.test(lower))
            link = 'e';
        else if (link === 'o' && /^h?[o\u00f3]/.test(lower))
            link = 'u';

        var upper = word.charAt(0) !== word.charAt(0).toLowerCase();
        if (upper || end === 'sentence')
            link = capital(link);
        var rest = verse.slice(start.insertAt);
        if (upper && COMMON[lower]) {
            var at = start.letterAt - start.insertAt;
            rest = rest.slice(0, at) + rest.charAt(at).toLowerCase() + rest.slice(at + 1);
        }
        return verse.slice(0, start.insertAt) + link + ' ' + rest;
    }

    // The poem's text from its elements: each framed element's line and line
    // feed, a linking word at some joints; anything else as it stands.
    function link(elements, next) {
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
            if (before !== null && !justLinked)
                shown = linked(before, verse, next);
            justLinked = shown !== null;
            out += (justLinked ? shown : verse) + '\n';
            before = verse;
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

    function startPoem(estribillo) {
        begin();
        var verses = Array.isArray(estribillo) ? estribillo.slice()
                                               : Array.prototype.slice.call(Object(estribillo));
        poem.verses = verses;
        poem.mixed = recombine(verses, poem.next);
        return poem.mixed.slice();
    }

    function order(n, anchors) {
        var result = drawOrder(n, anchors, source());
        if (poem.mixed && !poem.order && result.length === poem.mixed.length) {
            poem.order = result.slice();
            poem.anchors = anchors ? Array.prototype.slice.call(anchors) : [];
        }
        return result;
    }

    function finish(text) {
        text = String(text);
        var elements = poem.order ? picked(poem.mixed, poem.order) : null;
        var fromPoem = elements !== null && elements.join('') === text;
        if (!fromPoem)
            elements = splitJoined(text);
        if (!elements)
            return text;
        var result = link(elements, source());
        if (fromPoem && !poem.explicit && poem.shown === result && elements.length >= 3) {
            for (var tries = 0; tries < 32 && result === poem.shown; tries++) {
                moveOn();
                poem.mixed = recombine(poem.verses, poem.next);
                poem.order = drawOrder(poem.mixed.length, poem.anchors, poem.next);
                result = link(picked(poem.mixed, poem.order), poem.next);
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
