// tolvane-page --with-scripts: the runtime written beside the page, and never
// over a file that differs from it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./helpers.js');

// The runtime's files, as the build and the release take them.
const NAMES = fs.readFileSync(path.join(H.SCRIPTS, '..', 'runtime-files.txt'), 'latin1')
  .split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));

function run(args, cwd) {
  const r = spawnSync(H.TOLVANE_PAGE, args, { cwd, encoding: 'utf8', timeout: 30000 });
  return { status: r.status, stderr: r.stderr };
}

function inFolder(fn) {
  const dir = H.tempDir('with-scripts');
  try {
    fs.writeFileSync(path.join(dir, 'versos.txt'), 'uno\r\ndos\r\n');
    fn(dir);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function assertRuntime(folder) {
  for (const name of NAMES) {
    assert.ok(fs.readFileSync(path.join(folder, name)).equals(fs.readFileSync(path.join(H.SCRIPTS, name))),
      `${name} is the shipped file`);
  }
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), NAMES.slice().sort());
}

test('the runtime is written beside the page, and again over itself', () => {
  inFolder((dir) => {
    fs.mkdirSync(path.join(dir, 'sub', 'dir'), { recursive: true });
    for (const [output, folder] of [['poema.html', 'scripts'], ['sub/dir/p.html', 'sub/dir/scripts']]) {
      for (let i = 0; i < 2; i++) {
        const r = run(['--with-scripts', 'versos.txt', output], dir);
        assert.deepStrictEqual(r, { status: 0, stderr: '' });
        assert.ok(fs.statSync(path.join(dir, output)).size > 0);
        assertRuntime(path.join(dir, folder));
      }
    }
    // With an absolute path too, from another working folder.
    const r = run(['--with-scripts', path.join(dir, 'versos.txt'), path.join(dir, 'abs.html')], path.dirname(dir));
    assert.strictEqual(r.status, 0, r.stderr);
    assertRuntime(path.join(dir, 'scripts'));
  });
});

test('a file in the way is named and nothing is written', () => {
  for (const name of NAMES) {
    inFolder((dir) => {
      const scripts = path.join(dir, 'scripts');
      fs.mkdirSync(scripts);
      fs.writeFileSync(path.join(scripts, name), 'mine\n');
      const r = run(['--with-scripts', 'versos.txt', 'poema.html'], dir);
      assert.strictEqual(r.status, 1);
      assert.match(r.stderr, new RegExp(`^tolvane-page: scripts/${name.replace('.', '\\.')} already exists`));
      assert.strictEqual(fs.readFileSync(path.join(scripts, name), 'utf8'), 'mine\n');
      assert.ok(!fs.existsSync(path.join(dir, 'poema.html')), 'no page written');
      assert.deepStrictEqual(fs.readdirSync(scripts), [name]);
    });
  }
  inFolder((dir) => {
    fs.writeFileSync(path.join(dir, 'scripts'), 'a file\n');
    const r = run(['--with-scripts', 'versos.txt', 'poema.html'], dir);
    assert.strictEqual(r.status, 1);
    assert.match(r.stderr, /^tolvane-page: scripts is in the way/);
    assert.ok(!fs.existsSync(path.join(dir, 'poema.html')));
  });
  inFolder((dir) => {
    fs.mkdirSync(path.join(dir, 'scripts', 'tools.js'), { recursive: true });
    const r = run(['--with-scripts', 'versos.txt', 'poema.html'], dir);
    assert.strictEqual(r.status, 1);
    assert.match(r.stderr, /scripts\/tools\.js already exists/);
  });
});

test('the runtime needs a page file to stand beside', () => {
  inFolder((dir) => {
    const r = run(['--with-scripts', 'versos.txt', '-'], dir);
    assert.strictEqual(r.status, 2);
    assert.match(r.stderr, /^usage: tolvane-page/);
    assert.ok(!fs.existsSync(path.join(dir, 'scripts')));
  });
});

test('without the option no folder is written', () => {
  inFolder((dir) => {
    assert.strictEqual(run(['versos.txt', 'poema.html'], dir).status, 0);
    assert.ok(!fs.existsSync(path.join(dir, 'scripts')));
  });
});
