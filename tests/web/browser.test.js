// Pages made by tolvane-page --with-scripts, opened in the browser engine
// TOLVANE_ENGINE names (engines.js): what the reader sees after the page's
// timer has fired twice, with scripts on and off, and the reader's controls.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./helpers.js');
const engine = require('./engines.js');

const dir = H.tempDir('browser');
after(() => fs.rmSync(dir, { recursive: true, force: true }));

// Past two runs of the page's 100-second timer.
const TWO_TIMERS = 250000;

function pageUrl(name, lines, hash = '') {
  const folder = path.join(dir, name);
  fs.mkdirSync(folder);
  return engine.url(H.makePage(folder, lines)) + hash;
}

const decode = (typed) => H.decode1252(Buffer.from(typed, 'latin1'));
const high = String.fromCharCode(0x80, 0x85, 0x93, 0x94, 0x96, 0x97) + ' ' +
  Array.from({ length: 0xff - 0xa1 + 1 }, (_, i) => String.fromCharCode(0xa1 + i)).join('');

// Typed line (latin1) and how the browser's DOM serializes the verse.
const SPECIAL = [
  ['El mar "azul" de la ma\xf1ana', 'El mar "azul" de la ma\u00f1ana'],
  ["l'aire d'avril", "l'aire d'avril"],
  ['una \\\\ barra y otra al final \\', 'una \\ barra y otra al final \\'],
  ['<a class="vinculo" href="https://www.orvanda.example/">un enlace</a> y nada m&aacute;s',
    '<a class="vinculo" href="https://www.orvanda.example/">un enlace</a> y nada m\u00e1s'],
  ['altos ' + high, 'altos ' + decode(high)],
  ['Caminante, no hay camino,', 'Caminante, no hay camino,'],
  ['a < b & c > d', 'a &lt; b &amp; c &gt; d'],
  ['<b>negrita</b> y <i>cursiva</i>', '<b>negrita</b> y <i>cursiva</i>'],
];

const LARGEST = H.largestVerses();

function rootAttributes(dom) {
  const tag = /<html([^>]*)>/.exec(dom)[1];
  const attributes = {};
  for (const m of tag.matchAll(/([\w-]+)="([^"]*)"/g))
    attributes[m[1]] = m[2];
  return attributes;
}

function bodyOf(dom) {
  const start = dom.indexOf('>', dom.indexOf('<body')) + 1;
  return dom.slice(start, dom.lastIndexOf('</body>'));
}

// The poem of a dumped page: a heading, one paragraph (the main landmark)
// with each verse in a block of its own that ends with the page's line
// break, and the controls after it; no error. The paragraph comes back as
// the page wrote it.
function poemOf(dom) {
  const attributes = rootAttributes(dom);
  assert.strictEqual(attributes['data-tolvane-errores'], undefined, attributes['data-tolvane-error']);
  const body = bodyOf(dom);
  assert.strictEqual((body.match(/<p[ >]/g) || []).length, 1, body.slice(0, 200));
  assert.ok(!body.includes('<noscript'), 'the poem replaced the notice');
  const m = /^<header class="tolvane-titulo" lang="es"><h1>Poema aleatorio<\/h1><\/header><p role="main" lang="[a-z]*">([\s\S]*)<\/p><div class="tolvane-mandos"[^>]*>[\s\S]*<\/div>$/.exec(body);
  assert.ok(m, `one paragraph and the controls: ${body.slice(0, 200)}`);
  const verses = m[1].split('<span class="tolvane-verso">');
  assert.strictEqual(verses.shift(), '', m[1].slice(0, 200));
  for (const verse of verses)
    assert.ok(verse.endsWith('<br></span>'), verse.slice(-120));
  return { attributes, paragraph: verses.map((v) => v.slice(0, -'</span>'.length)).join('') };
}

// Every verse once, joined by line breaks.
function checkVerses(paragraph, verses) {
  const lines = paragraph.split('<br>');
  assert.strictEqual(lines.pop(), '');
  assert.strictEqual(lines.length, verses.length);
  const used = new Set();
  for (const line of lines) {
    const k = verses.findIndex((v, i) => !used.has(i) && H.shownAs(line, v));
    assert.ok(k >= 0, `no verse shows as ${JSON.stringify(line.slice(0, 120))}`);
    used.add(k);
  }
}

test('a page shows all its verses as one poem, redrawn by its timer', async (t) => {
  const cases = [
    ['one line', ['Caminante'], ['Caminante']],
    ['quotes, backslashes, links and bytes above 127', SPECIAL.map((c) => c[0]), SPECIAL.map((c) => c[1])],
    ['the largest table', LARGEST, LARGEST],
  ];
  for (const [name, typed, shown] of cases) {
    await t.test(name, async () => {
      const dom = await engine.dumpDom(pageUrl(name.replace(/\W+/g, '-'), typed), TWO_TIMERS);
      const { attributes, paragraph } = poemOf(dom);
      checkVerses(paragraph, shown);
      assert.ok(Number(attributes['data-tolvane-poemas']) >= 3, `poems drawn: ${attributes['data-tolvane-poemas']}`);
      assert.match(attributes['data-tolvane-semilla'], /^[1-9][0-9]{15}$/);
    });
  }
});

test('the browser draws the poem of a seed as the runtime does anywhere', async () => {
  const lines = ['uno, dos', 'tres, cuatro', 'cinco', 'seis: siete', 'ocho; nueve', 'diez'];
  const url = pageUrl('seeded', lines, '#semilla=777');
  const dom = await engine.dumpDom(url, 1000);
  const { attributes, paragraph } = poemOf(dom);
  assert.strictEqual(attributes['data-tolvane-semilla'], '777');
  const run = H.runPage(H.readPage(path.join(dir, 'seeded', 'poema.html')),
    { location: { hash: '#semilla=777', href: url } });
  assert.strictEqual('<p>' + paragraph + '</p>', run.draw().replace(/<BR>/g, '<br>'));
});

test('with scripts switched off the page shows its notice', async () => {
  const browser = await engine.openBrowser();
  try {
    const page = await browser.newPage({ scripts: false });
    await page.open(pageUrl('noscript', ['uno', 'dos']));
    const text = await page.evaluate('document.body.innerText');
    assert.match(text, /^Si ves esto es porque no tienes el javascript activado .* As\u00ed no vas a poder disfrutar de esta p\u00e1gina\. Activa el javascript\.$/);
    assert.strictEqual(await page.evaluate('document.querySelectorAll("p, .tolvane-mandos").length'), 0);
  } finally {
    await browser.close();
  }
});

test('the reader can pause, draw another poem and share the one shown', async () => {
  const url = pageUrl('controls', ['uno', 'dos', 'tres', 'cuatro', 'cinco']);
  const browser = await engine.openBrowser();
  try {
    const page = await browser.newPage();
    await page.open(url);
    const poems = () => page.evaluate('Number(document.documentElement.dataset.tolvanePoemas)');
    const state = () => page.evaluate(`({
      bars: document.querySelectorAll('.tolvane-mandos').length,
      last: document.body.lastElementChild.className,
      pause: document.querySelector('.tolvane-mandos button').textContent,
      errors: document.documentElement.dataset.tolvaneErrores || null })`);
    assert.strictEqual(await poems(), 1);

    await page.key(' ', 'Space', 32);
    await page.passTime(TWO_TIMERS);
    assert.strictEqual(await poems(), 1, 'a paused poem stays');
    assert.deepStrictEqual(await state(), { bars: 1, last: 'tolvane-mandos', pause: 'Seguir', errors: null });

    await page.key('n', 'KeyN', 78);
    await page.key('ArrowRight', 'ArrowRight', 39);
    assert.strictEqual(await poems(), 3, 'N and the right arrow draw at once');
    await page.passTime(TWO_TIMERS);
    assert.strictEqual(await poems(), 3, 'still paused after a poem asked for');
    assert.deepStrictEqual(await state(), { bars: 1, last: 'tolvane-mandos', pause: 'Seguir', errors: null });

    await page.evaluate('document.querySelector(".tolvane-mandos button").click()');
    await page.passTime(TWO_TIMERS);
    assert.strictEqual(await poems(), 5, 'resumed: the timer draws again');
    assert.deepStrictEqual(await state(), { bars: 1, last: 'tolvane-mandos', pause: 'Pausa', errors: null });

    // The focus stays on a control when the poem under it is replaced.
    await page.evaluate('document.querySelectorAll(".tolvane-mandos button")[1].focus()');
    await page.key('Enter', 'Enter', 13);
    assert.strictEqual(await poems(), 6);
    assert.strictEqual(await page.evaluate('document.activeElement.textContent'), 'Otro poema');

    await page.key('e', 'KeyE', 69);
    const shared = await page.evaluate(`({
      field: document.querySelector('.tolvane-enlace input').value,
      visible: !document.querySelector('.tolvane-enlace').hidden,
      focused: document.activeElement === document.querySelector('.tolvane-enlace input'),
      seed: document.documentElement.dataset.tolvaneSemilla,
      poem: document.querySelector('p').innerHTML })`);
    assert.deepStrictEqual([shared.visible, shared.focused], [true, true]);
    assert.strictEqual(shared.field, `${url}#semilla=${shared.seed}`);

    const other = await browser.newPage();
    await other.open(shared.field);
    assert.strictEqual(await other.evaluate('document.querySelector("p").innerHTML'), shared.poem);

    // Another seed in the address draws that poem.
    const otherPoems = () => other.evaluate('Number(document.documentElement.dataset.tolvanePoemas)');
    const before = await otherPoems();
    await other.evaluate(`new Promise((done) => {
      addEventListener('hashchange', () => done(), { once: true });
      location.hash = 'semilla=31337';
    })`);
    const third = await browser.newPage();
    await third.open(url + '#semilla=31337');
    assert.strictEqual(await other.evaluate('document.querySelector("p").innerHTML'),
      await third.evaluate('document.querySelector("p").innerHTML'));
    assert.strictEqual(await otherPoems(), before + 1);

    // A script error anywhere on the page is counted where tests can see it.
    await third.evaluate('setTimeout(function () { throw new Error("probe"); }, 0)');
    await third.passTime(10);
    const [count, error] = await third.evaluate(`[document.documentElement.dataset.tolvaneErrores,
      document.documentElement.dataset.tolvaneError]`);
    assert.strictEqual(count, '1');
    assert.match(error, engine.differences.errorText('probe'));
  } finally {
    await browser.close();
  }
});

test('the poem fades in unless the reader asks for less motion, and prints dark on white with its address', async () => {
  const url = pageUrl('styles', ['uno', 'dos', 'tres']);
  const browser = await engine.openBrowser();
  const look = `(() => {
    const p = getComputedStyle(document.querySelector('p'));
    return { animation: p.animationName, color: p.color,
      background: getComputedStyle(document.body).backgroundColor,
      controls: getComputedStyle(document.querySelector('.tolvane-mandos button')).display,
      address: getComputedStyle(document.querySelector('.tolvane-direccion')).display === 'none' ? null
        : document.querySelector('.tolvane-direccion').textContent };
  })()`;
  try {
    const cases = [
      [{}, { animation: 'tolvane-aparece', color: 'rgb(255, 255, 255)', background: 'rgb(0, 0, 0)', controls: 'block', address: null }],
      [{ reducedMotion: true }, { animation: 'none', color: 'rgb(255, 255, 255)', background: 'rgb(0, 0, 0)', controls: 'block', address: null }],
    ];
    for (const [media, want] of cases) {
      const page = await browser.newPage(media);
      await page.open(url);
      assert.deepStrictEqual(await page.evaluate(look), want, JSON.stringify(media));
    }
    const page = await browser.newPage({ media: 'print' });
    await page.open(url + '#semilla=12');
    assert.deepStrictEqual(await page.evaluate(look),
      { animation: 'none', color: 'rgb(0, 0, 0)', background: 'rgb(255, 255, 255)', controls: 'none', address: url + '#semilla=12' });
  } finally {
    await browser.close();
  }
});
