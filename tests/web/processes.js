// What the browser drivers share: deadlines, and the processes and profile
// folders they start, stopped and removed with the test even when it fails
// or leaves early.
'use strict';
const fs = require('node:fs');
const { tempDir } = require('./helpers.js');

function deadline(promise, what, ms) {
  let timer;
  return Promise.race([promise, new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms);
  })]).finally(() => clearTimeout(timer));
}

const running = new Set(), profiles = new Set();
process.on('exit', () => {
  for (const child of running)
    child.kill('SIGKILL');
  for (const dir of profiles)
    fs.rmSync(dir, { recursive: true, force: true });
});

// A fresh folder for a browser's profile.
function profileDir(tag) {
  const dir = tempDir(tag);
  profiles.add(dir);
  return dir;
}

// A profile folder once its browser has gone (its helper processes may
// still be leaving).
function removeProfile(dir) {
  fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  profiles.delete(dir);
}

function track(child) {
  running.add(child);
  child.on('exit', () => running.delete(child));
  return child;
}

// SIGTERM, then SIGKILL if it lingers.
function stop(child, timeoutMs = 10000) {
  if (child.exitCode !== null || child.signalCode !== null)
    return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// Things started on first use, one for each key, and all stopped at once.
function lazily(start, end) {
  const started = new Map();
  return {
    get(key) {
      if (!started.has(key))
        started.set(key, start(key));
      return started.get(key);
    },
    async endAll() {
      for (const thing of started.values()) {
        const value = await thing.catch(() => null);
        if (value)
          await end(value);
      }
    },
  };
}

module.exports = { deadline, track, stop, lazily, profileDir, removeProfile };
