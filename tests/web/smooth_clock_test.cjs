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

// A stand-in for Web Audio whose output gives no timestamp (getOutputTimestamp answers zeros, as
// a browser that does not fill it yet does): currentTime moves a 10 ms burst at a time, on a
// performance.now() the test sets.
function fakeAudio() {
  const audio = {nowMs: 0, renderStartMs: 0, stalledMs: 0, running: true};
  audio.currentTime = () => {
    if (!audio.running) return audio.frozenSeconds;
    const played = Math.max(0, audio.nowMs - audio.renderStartMs - audio.stalledMs);
    return Math.floor(played / 10) * 0.01;
  };
  class AudioContext {
    outputLatency = 0.03;
    baseLatency = 0.01;
    get currentTime() { return audio.currentTime(); }
    get destination() { return {}; }
    getOutputTimestamp() { return {contextTime: 0, performanceTime: 0}; }
    resume() { return Promise.resolve(); }
    suspend() { return Promise.resolve(); }
    decodeAudioData() { return Promise.resolve({duration: 200}); }
  }
  class Node { connect() {} disconnect() {} start() {} stop() {} }
  return {audio, globals: {AudioContext, GainNode: Node, AudioBufferSourceNode: Node,
                           performance: {now: () => audio.nowMs}}};
}

// Where the output gives no timestamp, the heard music must follow the wall clock between
// currentTime's bursts, not trail it by up to a burst in a sawtooth; an output that falls behind
// is followed, and a context that does not run is not run ahead.
test('without an output timestamp the heard position runs on between bursts', async () => {
  const source = fs.readFileSync(path.join(root, 'src/main/music/music_clock_web.js'), 'utf8');
  const {audio, globals} = fakeAudio();
  const saved = {};
  for (const [name, value] of Object.entries(globals)) {
    saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
    Object.defineProperty(globalThis, name, {value, configurable: true, writable: true});
  }
  try {
    const {MusicClock} = await import('data:text/javascript;base64,' +
                                      Buffer.from(source).toString('base64'));
    const heard = (clock) => {
      const stamp = clock.stamp();
      return stamp.endSeconds - stamp.advanceSeconds;
    };
    const kCases = [
      {name: 'a steady output, read every 3 ms', stallMs: 0, tolerance: 0.0011},
      {name: 'after 40 ms of dropped bursts, once the kept lead has sunk to it (5 s)', stallMs: 40,
       tolerance: 0.0011},
    ];
    for (const c of kCases) {
      const clock = new MusicClock();
      await clock.decode(new ArrayBuffer(8), 'stand-in');
      audio.nowMs = 1000;
      audio.renderStartMs = 1000;
      audio.stalledMs = 0;
      await clock.play(60);  // starts at context time 0.02 (the lead), heard 0.04 later
      let worst = 0;
      for (let t = 1100; t < 8000; t += 3) {
        audio.nowMs = t;
        if (t >= 2000) audio.stalledMs = c.stallMs;
        const got = heard(clock);
        // The music heard at t: its context time is the played time less the latency, as a
        // continuous clock (no bursts).
        const contextSeconds = (t - audio.renderStartMs - audio.stalledMs) / 1000 - 0.04;
        const expected = 60 + Math.max(0, contextSeconds - 0.02);
        if (t >= 7000 || t < 2000) worst = Math.max(worst, Math.abs(got - expected));
      }
      assert.ok(worst <= c.tolerance, `${c.name}: off by up to ${(1000 * worst).toFixed(2)} ms`);
    }
    // A context that is not running (its resume still under way) is run on at most a burst.
    const clock = new MusicClock();
    await clock.decode(new ArrayBuffer(8), 'stand-in');
    audio.nowMs = 10000;
    audio.renderStartMs = 0;
    audio.stalledMs = 0;
    audio.running = false;
    audio.frozenSeconds = 10;
    await clock.play(0);
    heard(clock);
    audio.nowMs = 10500;
    const stamp = clock.stamp();
    // Played from context time 10.02; frozen at 10 the music is not heard yet at all.
    assert.equal(stamp.endSeconds - stamp.advanceSeconds, 0, 'a frozen context ran ahead');
  } finally {
    for (const [name, descriptor] of Object.entries(saved)) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete globalThis[name];
    }
  }
});
