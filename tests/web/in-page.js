// Scripts the tests put into pages of engines that lack what Chromium's
// DevTools protocol gives: each is the source of a function, run in the page.
'use strict';

// A clock of the test's own, put in before the page's scripts: the page's
// timers run in real time as usual, and __tolvaneClock.pass(ms) makes ms go
// by at once, firing every timer due on the way in order (the page's
// 100-second interval included), as Chromium's virtual time does. Timers
// that foreign(callback) names belong to the driver and keep real time.
function pageClock(foreign) {
  var realSet = window.setTimeout, realClear = window.clearTimeout, realInterval = window.setInterval;
  var timers = new Map(), foreignIds = new Set(), nextId = 1 << 30, offset = 0;
  var now = function () { return Date.now() + offset; };
  function run(timer) {
    try {
      if (typeof timer.fn === 'function')
        timer.fn.apply(window, timer.args);
      else
        (0, eval)(String(timer.fn));
    } catch (e) {
      // As a real timer would: an uncaught error on the page.
      window.reportError(e);
    }
  }
  function fire(timer) {
    if (!timers.has(timer.id))
      return;
    if (timer.interval) {
      timer.due += timer.delay;
      arm(timer);
    } else {
      timers.delete(timer.id);
    }
    run(timer);
  }
  function arm(timer) {
    realClear(timer.real);
    timer.real = realSet(function () { fire(timer); }, Math.max(0, timer.due - now()));
  }
  function add(fn, delay, args, interval) {
    if (foreign && foreign(fn)) {
      var id = (interval ? realInterval : realSet).apply(window, [fn, delay].concat(args));
      foreignIds.add(id);
      return id;
    }
    var timer = { id: nextId++, fn: fn, args: args, interval: interval,
      delay: Math.max(interval ? 1 : 0, Number(delay) || 0) };
    timer.due = now() + timer.delay;
    timers.set(timer.id, timer);
    arm(timer);
    return timer.id;
  }
  function clear(id) {
    if (foreignIds.delete(id))
      realClear(id);
    var timer = timers.get(id);
    if (timer) {
      realClear(timer.real);
      timers.delete(id);
    }
  }
  window.setTimeout = function (fn, delay) { return add(fn, delay, [].slice.call(arguments, 2), false); };
  window.setInterval = function (fn, delay) { return add(fn, delay, [].slice.call(arguments, 2), true); };
  window.clearTimeout = clear;
  window.clearInterval = clear;
  window.__tolvaneClock = {
    pass: function (ms) {
      var end = now() + ms;
      for (;;) {
        var first = null;
        timers.forEach(function (t) {
          if (t.due <= end && (!first || t.due < first.due || (t.due === first.due && t.id < first.id)))
            first = t;
        });
        if (!first)
          break;
        offset += Math.max(0, first.due - now());
        fire(first);
      }
      offset += Math.max(0, end - now());
      timers.forEach(arm);
    },
  };
}

// The page's own style sheets as they apply under the media asked for:
// each @media rule that names print, a coarse pointer or reduced motion is
// given a condition that holds or fails as it would there.
function emulateMedia(wanted) {
  var always = '(width >= 0px)', never = '(width < 0px)';
  function condition(text) {
    var t = text.replace(/\s+/g, ' ').trim();
    if (wanted.media === 'print') {
      if (t === 'print')
        return 'all';
      if (t === 'screen')
        return never;
    }
    return t.replace(/\(\s*pointer\s*:\s*coarse\s*\)/g, wanted.coarse ? always : never)
      .replace(/\(\s*pointer\s*:\s*fine\s*\)/g, wanted.coarse ? never : always)
      .replace(/\(\s*prefers-reduced-motion\s*:\s*reduce\s*\)/g, wanted.reducedMotion ? always : never);
  }
  function walk(rules) {
    for (var i = 0; i < rules.length; i++) {
      var rule = rules[i];
      if (rule.media && rule.cssRules) {
        if (rule.__tolvaneMedia === undefined)
          rule.__tolvaneMedia = rule.media.mediaText;
        rule.media.mediaText = condition(rule.__tolvaneMedia);
      }
      if (rule.cssRules)
        walk(rule.cssRules);
    }
  }
  for (var s = 0; s < document.styleSheets.length; s++)
    walk(document.styleSheets[s].cssRules);
  return true;
}

const source = (fn) => `(${fn.toString()})`;

module.exports = { pageClock: source(pageClock), emulateMedia: source(emulateMedia) };
