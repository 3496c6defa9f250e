// The page's SmoothClock (music_clock_web.js) against the native one (smooth_clock.cpp built
// with em++, tests/web/smooth_clock_twin.cpp): the same stamps read at the same times give the
// same demo time, so the picture in the page is timed as natively. Node only.
//
// Usage: node --no-experimental-fetch tests/web/smooth_clock_test.cjs <folder made by page_run.sh>
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const out = path.resolve(process.argv[2] || 'build-web/page-tests');
const root = path.resolve(__dirname, '../..');

// Each case: the stamps one reader sees, in order, each read at `now` (milliseconds).
const kCases = [
  {name: 'between stamps the wall time moves the clock, up to the burst', reads: [
    {sound: 1, end: 1.010, advance: 0.010, handed: 1000, now: 1000},
    {sound: 1, end: 1.010, advance: 0.010, handed: 1000, now: 1004},
    {sound: 1, end: 1.010, advance: 0.010, handed: 1000, now: 1030},  // capped at the end
  ]},
  {name: 'a late stamp never takes the clock back', reads: [
    {sound: 1, end: 2.020, advance: 0.020, handed: 500, now: 515},
    {sound: 1, end: 2.010, advance: 0.000, handed: 517, now: 518},
  ]},
  {name: 'a new sound (a seek or a start) starts afresh, even backwards', reads: [
    {sound: 1, end: 50.0, advance: 0.01, handed: 100, now: 120},
    {sound: 2, end: 10.0, advance: 0.0, handed: 121, now: 125},
    {sound: 2, end: 10.01, advance: 0.01, handed: 130, now: 133.5},
  ]},
  {name: 'a reader a hair before the hand-over sees the burst\'s start', reads: [
    {sound: 3, end: 0.5, advance: 0.02, handed: 200, now: 199.9},
  ]},
  {name: 'an advance larger than the position is clamped at 0', reads: [
    {sound: 4, end: 0.005, advance: 0.01, handed: 10, now: 12},
  ]},
];

test('the page reads the clock as the native SmoothClock does', async () => {
  const source = fs.readFileSync(path.join(root, 'src/main/music/music_clock_web.js'), 'utf8');
  const {SmoothClock} = await import('data:text/javascript;base64,' +
                                     Buffer.from(source).toString('base64'));
  const native = require(path.join(out, 'smooth_clock_twin.js'));
  await new Promise((resolve) => { native.onRuntimeInitialized = resolve; });
  for (const c of kCases) {
    const page = new SmoothClock();
    native._reset_reader();
    for (const r of c.reads) {
      const expected = native._read_clock(r.sound, r.end, r.advance, r.handed, r.now);
      const got = page.read({sound: r.sound, endSeconds: r.end, advanceSeconds: r.advance,
                             handedOverMs: r.handed}, r.now);
      assert.ok(Math.abs(got - expected) < 1e-6,
                `${c.name}: ${JSON.stringify(r)}: page ${got}, native ${expected}`);
    }
  }
});
