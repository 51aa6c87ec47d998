// Times one hazlo() of the largest page (255 verses of 2047 bytes) with the
// runtime in a script context. Run by hand, not a test:
//   node tests/web/bench-hazlo.js build/native/src/tolvane-page
'use strict';
const fs = require('node:fs');
const path = require('node:path');

process.env.TOLVANE_PAGE = path.resolve(process.argv[2] || 'build/native/src/tolvane-page');
const H = require('./helpers.js');

function line(k, withBreaks) {
  let text = `verso ${k}`;
  while (text.length < 2047)
    text += withBreaks && text.length % 300 < 6 ? ', lejos' : ' lejos';
  return text.slice(0, 2047);
}

const dir = H.tempDir('bench');
try {
  for (const [name, withBreaks] of [['plain verses', false], ['verses with commas', true]]) {
    const lines = Array.from({ length: 255 }, (_, k) => line(k + 1, withBreaks));
    const page = H.readPage(H.makePage(dir, lines, { withScripts: false }));
    const run = H.runPage(page);
    for (let i = 0; i < 5; i++)
      run.draw();
    const rounds = 50;
    const start = process.hrtime.bigint();
    for (let i = 0; i < rounds; i++)
      run.draw();
    const ms = Number(process.hrtime.bigint() - start) / 1e6 / rounds;
    console.log(`hazlo, 255 x 2047 bytes, ${name}: ${ms.toFixed(2)} ms`);
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
