// How a reader meets the page in the browser engine TOLVANE_ENGINE names
// (engines.js): on a phone and on a desktop screen, with a pointer and with
// the keyboard, and through axe-core, the accessibility checker (installed
// by tools/setup-web.sh).
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./helpers.js');
const engine = require('./engines.js');

const dir = H.tempDir('reading');
const browser = engine.browserForFile();
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const AXE = process.env.AXE_CORE ||
  path.join(__dirname, '..', '..', 'build', 'web-tools', 'node_modules', 'axe-core', 'axe.min.js');

// Two verses too long for one line on any screen, among real ones.
const LONG = [
  'Un verso tan largo que no cabe en ninguna pantalla, ni en la de un tel\xe9fono ni en la de un escritorio, y que se parte en varias l\xedneas',
  'y otro verso largo que tambi\xe9n se parte, porque las palabras siguen y siguen sin que el rengl\xf3n alcance para todas ellas juntas',
];
const text = (name) => H.corpus().find((t) => t.name === name);

let pages = 0;
function pageUrl(lines, hash = '') {
  const folder = path.join(dir, `p${pages++}`);
  fs.mkdirSync(folder);
  return engine.url(H.makePage(folder, lines)) + hash;
}

const SCREENS = [['phone', 390, 844, true], ['desktop', 1280, 800, false], ['narrow phone', 320, 568, true]];

async function open(url, [, width, height, mobile], { touch = mobile } = {}) {
  const page = await browser.newPage({ width, height, mobile, touch });
  await page.open(url);
  await page.evaluate('document.getAnimations().forEach((a) => a.finish()), true');
  return page;
}

// The boxes, in the viewport, of each verse's lines of text and of each
// control that shows.
const LAYOUT = `(() => {
  const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height });
  const verses = [...document.querySelectorAll('p .tolvane-verso')].map((v) => {
    const range = document.createRange();
    range.selectNodeContents(v);
    return [...range.getClientRects()].filter((r) => r.width > 0).map(box);
  });
  const controls = [...document.querySelectorAll('.tolvane-mandos button, .tolvane-mandos input, .tolvane-aviso, .tolvane-fallo')]
    .filter((e) => e.getClientRects().length).map((e) => ({ name: e.textContent || e.tagName, ...box(e.getBoundingClientRect()) }));
  return { verses, controls, width: innerWidth, height: innerHeight, scroll: scrollY,
    scrollHeight: document.documentElement.scrollHeight };
})()`;

const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const onScreen = (r, layout) => r.bottom > 0 && r.top < layout.height;

function assertNothingCovered(layout, where) {
  for (const control of layout.controls.filter((c) => onScreen(c, layout))) {
    for (const lines of layout.verses) {
      for (const line of lines)
        assert.ok(!meets(control, line), `${where}: "${control.name}" over a verse at scroll ${layout.scroll}`);
    }
  }
}

test('the controls never cover a verse and long verses wrap with a hanging indent', async (t) => {
  const lines = [...text('becquer-rima-liii').typed, ...text('carroll-walrus-carpenter').typed.slice(0, 12), ...LONG];
  for (const screen of SCREENS) {
    await t.test(screen[0], async () => {
      const page = await open(pageUrl(lines, '#semilla=8'), screen);
      let layout = await page.evaluate(LAYOUT);
      assert.ok(layout.scrollHeight > layout.height, 'the poem is taller than the screen');
      // Every scroll position, a third of a screen apart, and the very end.
      const end = layout.scrollHeight - layout.height;
      for (let y = 0; ; y = Math.min(end, y + Math.floor(layout.height / 3))) {
        await page.evaluate(`scrollTo(0, ${y}), true`);
        assertNothingCovered(await page.evaluate(LAYOUT), screen[0]);
        if (y === end)
          break;
      }
      // The text of a wrapped verse goes on to the right of where it began.
      layout = await page.evaluate(LAYOUT);
      let wrapped = 0;
      for (const boxes of layout.verses) {
        const tops = [...new Set(boxes.map((b) => Math.round(b.top)))];
        if (tops.length < 2)
          continue;
        wrapped++;
        const left = (top) => Math.min(...boxes.filter((b) => Math.round(b.top) === top).map((b) => b.left));
        for (const top of tops.slice(1))
          assert.ok(left(top) >= left(tops[0]) + 12, `indent of a wrapped line: ${left(top)} after ${left(tops[0])}`);
      }
      assert.ok(wrapped >= LONG.length, `${wrapped} verses wrapped`);
      for (const boxes of layout.verses) {
        for (const b of boxes)
          assert.ok(b.left >= 0 && b.right <= layout.width + 0.5, 'no verse runs off the screen');
      }

      // The address, opened from the keyboard: on screen with its focus ring
      // (2 px wide, 2 px away), over no verse.
      await page.evaluate('scrollTo(0, 0), true');
      await page.key('e', 'KeyE', 69);
      layout = await page.evaluate(LAYOUT);
      const field = layout.controls.find((c) => c.name === 'INPUT');
      assert.ok(field, 'the address field shows');
      assert.strictEqual(await page.evaluate('document.activeElement.tagName'), 'INPUT');
      assert.ok(await page.evaluate('document.activeElement.matches(":focus-visible")'), 'the focus ring shows');
      const ring = 4;
      assert.ok(field.left - ring >= 0 && field.top - ring >= 0 && field.right + ring <= layout.width &&
        field.bottom + ring <= layout.height, `the field and its ring on screen: ${JSON.stringify(field)}`);
      assertNothingCovered(layout, `${screen[0]}, address open`);
    });
  }
});

test('where the pointer is a finger every control is at least 44 by 44 pixels', async () => {
  const page = await open(pageUrl(['uno y dos', 'tres y cuatro', 'cinco']), SCREENS[0], { touch: true });
  await page.key('e', 'KeyE', 69);
  const sizes = await page.evaluate(`[...document.querySelectorAll('.tolvane-mandos button, .tolvane-mandos input')]
    .map((e) => [e.textContent || e.tagName, e.getBoundingClientRect().width, e.getBoundingClientRect().height])`);
  assert.strictEqual(sizes.length, 4);
  for (const [name, width, height] of sizes)
    assert.ok(width >= 44 && height >= 44, `${name}: ${width} x ${height}`);
});

test('after a click the space bar pauses; a button reached with the keyboard answers its keys', async () => {
  const page = await open(pageUrl(['uno y dos', 'tres y cuatro', 'cinco', 'seis', 'siete']), SCREENS[1], { touch: false });
  const state = () => page.evaluate(`({ poems: Number(document.documentElement.dataset.tolvanePoemas),
    pause: document.querySelector('.tolvane-mandos button').textContent,
    focus: document.activeElement === document.body ? 'BODY' : document.activeElement.textContent })`);
  const click = async (label) => {
    const { x, y } = await page.evaluate(`(() => {
      const b = [...document.querySelectorAll('.tolvane-mandos button')].find((e) => e.textContent === ${JSON.stringify(label)});
      b.scrollIntoView({ block: 'center' });
      const r = b.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    await page.click(x, y);
  };
  assert.deepStrictEqual(await state(), { poems: 1, pause: 'Pausa', focus: 'BODY' });
  await click('Otro poema');
  assert.deepStrictEqual(await state(), { poems: 2, pause: 'Pausa', focus: 'Otro poema' });
  await page.key(' ', 'Space', 32);
  assert.deepStrictEqual(await state(), { poems: 2, pause: 'Seguir', focus: 'Otro poema' });
  await page.key(' ', 'Space', 32);
  assert.deepStrictEqual(await state(), { poems: 2, pause: 'Pausa', focus: 'Otro poema' });
  await click('Pausa');
  await page.key(' ', 'Space', 32);
  assert.deepStrictEqual(await state(), { poems: 2, pause: 'Pausa', focus: 'Pausa' }, 'the click paused, the space bar resumed');

  // With the keyboard: Tab to "Otro poema", Enter and the space bar draw.
  await page.evaluate('document.activeElement.blur(), true');
  for (let tabs = 0; tabs < 6 && (await state()).focus !== 'Otro poema'; tabs++)
    await page.key('Tab', 'Tab', 9);
  assert.strictEqual((await state()).focus, 'Otro poema');
  await page.key('Enter', 'Enter', 13);
  assert.deepStrictEqual(await state(), { poems: 3, pause: 'Pausa', focus: 'Otro poema' });
  await page.key(' ', 'Space', 32);
  assert.deepStrictEqual(await state(), { poems: 4, pause: 'Pausa', focus: 'Otro poema' });
});

test('copied text keeps one verse a line', async () => {
  const page = await open(pageUrl([...LONG, 'uno', 'dos'], '#semilla=4'), SCREENS[0]);
  const copied = await page.evaluate(`(() => {
    const range = document.createRange();
    range.selectNodeContents(document.querySelector('p'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return getSelection().toString();
  })()`);
  const shown = await page.evaluate('[...document.querySelectorAll("p .tolvane-verso")].map((v) => v.textContent)');
  assert.strictEqual(shown.length, 4);
  assert.strictEqual(copied.replace(/\n$/, ''), shown.join('\n'));
});

test('the page names its own language, Spanish, and the poem the language of its verses', async () => {
  const cases = [
    ['romance-conde-arnaldos', text('romance-conde-arnaldos').typed, 'es'],
    ['carroll-walrus-carpenter', text('carroll-walrus-carpenter').typed, 'en'],
    ['hugo-demain-des-l-aube', text('hugo-demain-des-l-aube').typed, 'fr'],
    ['leopardi-l-infinito', text('leopardi-l-infinito').typed, 'it'],
    ['camoes-amor-e-fogo', text('camoes-amor-e-fogo').typed, 'pt'],
    ['catullus-vivamus-mea-lesbia', text('catullus-vivamus-mea-lesbia').typed, ''],
    ['one line', ['Caminante, no hay camino'], ''],
    ['markup only', ['<b></b>', '<br />', '<a class="vinculo" href="https://www.orvanda.example/">&nbsp;</a>'], ''],
  ];
  for (const [name, lines, lang] of cases) {
    const page = await open(pageUrl(lines), SCREENS[1]);
    assert.strictEqual(await page.evaluate('document.documentElement.getAttribute("lang")'), 'es', name);
    assert.strictEqual(await page.evaluate('document.querySelector("p[role=main]").getAttribute("lang")'), lang, name);
    assert.strictEqual(await page.evaluate('document.querySelector(".tolvane-mandos").lang'), 'es', name);
  }
});

test('axe-core finds nothing wrong: playing, paused, with the address open, with a script error shown', async (t) => {
  assert.ok(fs.existsSync(AXE), `axe-core is missing at ${AXE}: run tools/setup-web.sh`);
  const axe = fs.readFileSync(AXE, 'utf8');
  const check = async (page, what) => {
    await page.evaluate('document.getAnimations().forEach((a) => a.finish()), true');
    const found = await page.evaluate(`axe.run(document, { resultTypes: ['violations'] }).then((r) =>
      r.violations.map((v) => ({ id: v.id, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) })))`);
    assert.deepStrictEqual(found, [], what);
  };
  for (const [name, screen] of [['becquer-rima-liii', SCREENS[0]], ['carroll-walrus-carpenter', SCREENS[1]]]) {
    await t.test(`${name}, ${screen[0]}`, async () => {
      const page = await open(pageUrl(text(name).typed, '#semilla=2'), screen);
      await page.evaluate(axe + '; true');
      await check(page, 'playing');
      await page.key(' ', 'Space', 32);
      assert.strictEqual(await page.evaluate('document.documentElement.classList.contains("tolvane-en-pausa")'), true);
      await check(page, 'paused');
      await page.key('e', 'KeyE', 69);
      await check(page, 'address open');
      await page.key('Escape', 'Escape', 27);
      // Real time, not the page's virtual time: axe needs the page's timers after.
      await page.evaluate('setTimeout(function () { throw new Error("probe"); }, 0), new Promise((done) => setTimeout(done, 50))');
      assert.match(await page.evaluate('document.querySelector(".tolvane-fallo").textContent'), /probe/);
      await check(page, 'a script error shown');
      await page.key('n', 'KeyN', 78);
      await check(page, 'the next poem, the error still shown');
    });
  }
});

test('axe-core finds nothing wrong on a poem in each language the page tells, and in none', async (t) => {
  assert.ok(fs.existsSync(AXE), `axe-core is missing at ${AXE}: run tools/setup-web.sh`);
  const axe = fs.readFileSync(AXE, 'utf8');
  const heine = H.corpus(H.JUDGED).find((x) => x.name === 'heine-lorelei');
  const pages = [
    ['es', text('becquer-rima-liii').typed], ['en', text('shakespeare-sonnet-18').typed],
    ['fr', text('hugo-demain-des-l-aube').typed], ['it', text('leopardi-l-infinito').typed],
    ['pt', text('camoes-amor-e-fogo').typed], ['de', heine.typed],
    ['', text('maragall-cant-espiritual').typed],
  ];
  for (const [lang, lines] of pages) {
    await t.test(lang || 'unknown', async () => {
      const page = await open(pageUrl(lines, '#semilla=3'), SCREENS[1]);
      assert.strictEqual(await page.evaluate('document.querySelector("p[role=main]").getAttribute("lang")'), lang);
      await page.evaluate(axe + '; true');
      const found = await page.evaluate(`axe.run(document, { resultTypes: ['violations'] }).then((r) =>
        r.violations.map((v) => ({ id: v.id, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) })))`);
      assert.deepStrictEqual(found, [], lang || 'unknown');
    });
  }
});

test('the controls stand at the right, after the poem', async (t) => {
  for (const screen of SCREENS) {
    await t.test(screen[0], async () => {
      const page = await open(pageUrl(['uno y dos', 'tres y cuatro', 'cinco']), screen);
      const boxes = await page.evaluate(`(() => {
        const p = document.querySelector('p[role=main]').getBoundingClientRect();
        const body = document.body.getBoundingClientRect(), style = getComputedStyle(document.body);
        const buttons = [...document.querySelectorAll('.tolvane-mandos button')].map((b) => b.getBoundingClientRect());
        return { width: innerWidth, poemBottom: p.bottom, bodyRight: body.right - parseFloat(style.paddingRight),
          left: Math.min(...buttons.map((b) => b.left)), right: Math.max(...buttons.map((b) => b.right)),
          top: Math.min(...buttons.map((b) => b.top)) };
      })()`);
      // Flush with the page's right edge, on the right half of a wide screen.
      assert.ok(Math.abs(boxes.right - boxes.bodyRight) <= 2, `controls end at ${boxes.right}, the page at ${boxes.bodyRight}`);
      if (boxes.width >= 640)
        assert.ok(boxes.left > boxes.width / 2, `controls start at ${boxes.left} of ${boxes.width}`);
      assert.ok(boxes.top >= boxes.poemBottom, `controls at ${boxes.top}, the poem ends at ${boxes.poemBottom}`);
    });
  }
});
