// The page's verse list read by a real script engine: every line must reach
// the page's script as one whole string whose value is what was typed.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');

const TOLVANE_PAGE = process.env.TOLVANE_PAGE;

// Typed line (latin1 bytes) and the value the script must see. The user's
// own valid escapes are read as the script reads them.
const CASES = [
  ['plain words', 'plain words'],
  ["it's", "it's"],
  ['say "hi"', 'say "hi"'],
  ['back\\"quote', 'back\\"quote'],
  ["back\\'tick", "back\\'tick"],
  ['ends in one\\', 'ends in one\\'],
  ['ends in three\\\\\\', 'ends in three\\\\'],
  ['two\\\\ stay', 'two\\ stay'],
  ['bad \\x4 and \\xg0', 'bad \\x4 and \\xg0'],
  ['bad \\u12 and \\u{110000} and \\u{}', 'bad \\u12 and \\u{110000} and \\u{}'],
  ['good \\x41\\u00e9\\u{1F600}', 'good A\u00e9\u{1F600}'],
  ['break\\nhere', 'break\nhere'],
  ['</script><script>alert(1)</SCRIPT>', '</script><script>alert(1)</SCRIPT>'],
  ['<a class="vinculo" href="x.html">&amp; m\xe1s</a>', '<a class="vinculo" href="x.html">&amp; m\xe1s</a>'],
  ['-->  <!-- <script>', '-->  <!-- <script>'],
];

function makePage(lines) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-literals-'));
  try {
    const input = path.join(dir, 'in.txt');
    const output = path.join(dir, 'out.html');
    fs.writeFileSync(input, Buffer.from(lines.join('\r\n') + '\r\n', 'latin1'));
    execFileSync(TOLVANE_PAGE, [input, output]);
    return fs.readFileSync(output).toString('latin1');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const OPEN = 'function hazlo () {var estribillo = new Array (';
const CLOSE = ');var anclados = new Array();';

test('every typed line reaches the script as one string of its own value', () => {
  const page = makePage(CASES.map((c) => c[0]));
  const start = page.indexOf(OPEN) + OPEN.length;
  const end = page.indexOf(CLOSE);
  assert.ok(start > OPEN.length && end > start);
  const values = vm.runInNewContext('[' + page.slice(start, end) + ']');
  assert.strictEqual(values.length, CASES.length);
  for (const v of values) {
    assert.ok(v.startsWith(']') && v.endsWith('\n[-'), JSON.stringify(v));
  }
  const got = Array.from(values, (v) => v.slice(1, -3)).sort();
  const want = CASES.map((c) => c[1]).sort();
  assert.deepStrictEqual(got, want);
});

test('no line can end the script element or break the script', () => {
  const page = makePage(CASES.map((c) => c[0]));
  const ends = page.match(/<\/script/gi) || [];
  // The two outside scripts' elements and the page's own script.
  assert.strictEqual(ends.length, 3);
  const open = '<script language="JavaScript" type="text/javascript">';
  const body = page.slice(page.indexOf(open) + open.length, page.lastIndexOf('</script>'));
  assert.doesNotThrow(() => new vm.Script(body));
});
