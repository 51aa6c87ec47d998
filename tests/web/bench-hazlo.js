// Times one hazlo() of the largest page (255 verses of 2047 bytes) with the
// runtime in a script context, beside the least any redraw of the same lines
// must do: shuffle them, join them, put <BR> for each line feed and hand the
// result to the body's innerHTML. Run by hand, not a test:
//   node tests/web/bench-hazlo.js build/native/src/tolvane-page
'use strict';
const fs = require('node:fs');
const path = require('node:path');

process.env.TOLVANE_PAGE = path.resolve(process.argv[2] || 'build/native/src/tolvane-page');
const H = require('./helpers.js');
const { largestTable } = require('./seeded-poems.js');

// The minimal redraw, in the same kind of script context as the page.
function minimalRedraw(elements) {
  const body = { innerHTML: '' };
  const lines = elements.slice();
  return () => {
    for (let i = lines.length - 1; i > 0; i--) {
      const j = Math.floor(Math.random() * (i + 1)), t = lines[i];
      lines[i] = lines[j];
      lines[j] = t;
    }
    body.innerHTML = '<p>' + lines.join('').split('\n').join('<BR>') + '</p>';
    return body.innerHTML;
  };
}

// Milliseconds per call: the least of five runs of rounds calls each.
function time(fn, rounds) {
  for (let i = 0; i < 5; i++)
    fn();
  let best = Infinity;
  for (let run = 0; run < 5; run++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < rounds; i++)
      fn();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6 / rounds);
  }
  return best;
}

const dir = H.tempDir('bench');
try {
  const cases = [
    ['plain verses', H.largestVerses()],
    ['Spanish verses with breaks', largestTable()],
  ];
  for (const [name, lines] of cases) {
    const page = H.readPage(H.makePage(dir, lines, { withScripts: false }));
    const minimal = time(minimalRedraw(H.pageElements(page)), 50);
    const run = H.runPage(page);
    const first = (() => {
      const fresh = H.runPage(page), start = process.hrtime.bigint();
      fresh.draw();
      return Number(process.hrtime.bigint() - start) / 1e6;
    })();
    const hazlo = time(() => run.draw(), 50);
    console.log(`255 x 2047 bytes, ${name}: minimal redraw ${minimal.toFixed(2)} ms, ` +
      `hazlo ${hazlo.toFixed(2)} ms (the page's first ${first.toFixed(2)} ms), ratio ${(hazlo / minimal).toFixed(2)}`);
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
