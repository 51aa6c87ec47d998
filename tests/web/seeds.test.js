// The same seed gives the same poem in every engine: 200 seeds of several
// texts of tests/web/corpus, each asked for by its address (#semilla=N) in
// the browser TOLVANE_ENGINE names, and the poem the reader sees compared
// byte for byte with the one the runtime draws for that seed in node. Each
// engine's run of this test holds its engine to the same poems.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./helpers.js');
const engine = require('./engines.js');

const SEEDS = 200;
const TEXTS = ['becquer-rima-liii', 'carroll-walrus-carpenter', 'hugo-demain-des-l-aube', 'camoes-amor-e-fogo',
  'gongora-sonetos'];

const dir = H.tempDir('seeds');
const browser = engine.browserForFile();
after(() => fs.rmSync(dir, { recursive: true, force: true }));

// The poem's verses as the page shows them, for each seed in turn: the page's
// own answer to a change of its address.
const SHOWN = (seeds) => `(async () => {
  const poems = [];
  for (const seed of ${JSON.stringify(seeds)}) {
    await new Promise((done) => {
      addEventListener('hashchange', () => done(), { once: true });
      location.hash = 'semilla=' + seed;
    });
    poems.push([document.documentElement.dataset.tolvaneSemilla,
      [...document.querySelectorAll('p .tolvane-verso')].map((v) => v.innerHTML).join('')]);
  }
  return poems;
})()`;

for (const name of TEXTS) {
  test(`${engine.name} shows the runtime's poem for each of ${SEEDS} seeds: ${name}`, async () => {
    const text = H.corpus().find((t) => t.name === name);
    assert.ok(text, name);
    const folder = path.join(dir, name);
    fs.mkdirSync(folder);
    const file = H.makePage(folder, text.typed);
    const url = engine.url(file);
    const page = await browser.newPage();
    await page.open(url);
    const seeds = Array.from({ length: SEEDS }, (_, i) => i + 1);
    const shown = await page.evaluate(SHOWN(seeds));
    const source = H.readPage(file);
    for (const [i, seed] of seeds.entries()) {
      const want = H.runPage(source, { location: { hash: `#semilla=${seed}`, href: `${url}#semilla=${seed}` } })
        .draw().replace(/<BR>/g, '<br>');
      const [shownSeed, poem] = shown[i];
      assert.strictEqual(shownSeed, String(seed), `${name}: the seed in force`);
      assert.strictEqual('<p>' + poem + '</p>', want, `${engine.name}, ${name}, #semilla=${seed}`);
    }
    assert.strictEqual(await page.evaluate('document.documentElement.dataset.tolvaneErrores || null'), null);
  });
}
