// The music clock in the browser: plays the soundtrack through Web Audio and says which moment
// of it the listener hears, the demo time, as the native audio output and SmoothClock do.
//
// The MP3 is decoded once (decodeAudioData) behind the start screen: the soundtrack compiled
// into the program, which hands its bytes over, or the site's dark.mp3 for the stand-in picture.
// Each start plays it from a new AudioBufferSourceNode. The raw position comes from the context's output timestamp: the
// context time being presented at the speaker and the performance.now() of that moment. The
// output moves it a render burst at a time (10 ms in Chromium), so a stamp is read as a native
// BurstStamp is: the music heard at that moment, how far the music handed to the output runs on
// from there and when. What the output has been handed reaches currentTime, the render position,
// about the output's latency ahead (40 ms in Chromium), so the clock runs on between stamps as
// far as that: a stamp that comes late (the audio thread behind on a loaded machine) does not
// stall the picture, and an output that stops (the music's end, a stall) holds it there.
// `stamp()` gives those raw values (what the wasm's music output hands to the C++ SmoothClock);
// `position()` applies the same rule here for the page's stand-in picture (stand_in_frame.js).
//
// Latency: Chromium's output timestamp already lies behind currentTime by outputLatency +
// baseLatency (measured: 0.040 s behind with 0.032 + 0.010 reported), so it is the heard time
// and is not compensated twice. A browser whose timestamp does not move yet (Safari fills it
// late) falls back to the render position less outputLatency and baseLatency, each where
// reported, with the render position run on between currentTime's bursts (#renderTimeAt).
//
// Demo time 0 is sample 0 of the decoded buffer: Chromium's decoder trims the encoder's priming
// as libsndfile (mpg123) does natively (tests/web/page_test.cjs checks the lag is 0).
//
// Not here: the picture's `?offset=` (the program's music output, or the stand-in, subtracts
// it), analysis, drawing. One clock per
// page, used from the page's thread only.

// The same rule as SmoothClock::read (smooth_clock.cpp), in seconds and milliseconds: the
// position at the burst's start plus the wall time since its hand-over, at most the burst's
// advance, never less than this reader's last value for the same sound.
export class SmoothClock {
  #haveLast = false;
  #lastSound = 0;
  #lastSeconds = 0;

  read(stamp, nowMs) {
    const startSeconds = stamp.endSeconds - Math.min(stamp.advanceSeconds, stamp.endSeconds);
    const wallSeconds = Math.max(0, (nowMs - stamp.handedOverMs) / 1000);
    let value = startSeconds + Math.min(wallSeconds, stamp.endSeconds - startSeconds);
    if (this.#haveLast && this.#lastSound === stamp.sound) {
      value = Math.max(value, this.#lastSeconds);
    }
    this.#haveLast = true;
    this.#lastSound = stamp.sound;
    this.#lastSeconds = value;
    return value;
  }
}

// The fallback's run-on of the render position (#renderTimeAt): how fast its kept lead sinks
// (10 ms a second) and how far past currentTime it may run (a 1024-frame burst at 44.1 kHz).
const kLeadSinkPerMs = 0.01;
const kLongestBurstMs = 25;

export class MusicClock {
  #context;
  #renderLead = null;  // {leadMs, atMs}: the fallback's render position, see #renderTimeAt
  #output;
  #buffer = null;
  #source = null;
  #sound = 0;           // bumped per start or seek, as natively per queued sound
  #startContextTime = 0;  // context time at which #startSeconds of the music plays
  #startSeconds = 0;
  #lastStamp = null;
  #smooth = new SmoothClock();

  constructor() {
    this.#context = new AudioContext({latencyHint: 'interactive'});
    // Everything the music plays goes through this node, so a test can tap the output.
    this.#output = new GainNode(this.#context);
    this.#output.connect(this.#context.destination);
  }

  get context() { return this.#context; }
  get output() { return this.#output; }
  get loaded() { return this.#buffer !== null; }
  get playing() { return this.#source !== null; }
  get durationSeconds() { return this.#buffer ? this.#buffer.duration : 0; }

  // Fetches and decodes the soundtrack; `onProgress(fraction)` follows the download, then the
  // decode reports 1. Rejects with a message naming what failed.
  async load(url, onProgress = () => {}) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`music: ${url}: HTTP ${response.status}`);
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      if (total) onProgress(0.9 * received / total);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
    await this.decode(bytes.buffer, url, onProgress);
  }

  // Decodes the soundtrack from its bytes (an ArrayBuffer, which decoding detaches); `name` is
  // what a failure names. `onProgress(1)` once decoded.
  async decode(bytes, name, onProgress = () => {}) {
    try {
      this.#buffer = await this.#context.decodeAudioData(bytes);
    } catch (error) {
      throw new Error(`music: ${name} does not decode: ${error.message}`);
    }
    onProgress(1);
  }

  // Starts the music at `startSeconds` (clamped to the track). Call from the user's gesture:
  // browsers resume an AudioContext only then.
  async play(startSeconds) {
    if (!this.#buffer) throw new Error('music: not loaded');
    this.#stopSource();
    this.#renderLead = null;  // the context was suspended: its lead is read afresh
    const resumed = this.#context.resume();
    this.#startSound(startSeconds);
    await resumed;
  }

  // Moves the music to `seconds`; playing goes on from there.
  seek(seconds) {
    if (this.#source) this.#startSound(seconds);
  }

  // Stops the music; the next play() starts afresh. The context is suspended so the output
  // device idles while the start screen shows.
  stop() {
    this.#stopSource();
    this.#lastStamp = null;
    this.#renderLead = null;
    return this.#context.suspend();
  }

  // The raw burst stamp at this moment, as the native player publishes it:
  // {sound, endSeconds, advanceSeconds, handedOverMs}. The output timestamp says which music is
  // heard at performance time handedOverMs, endSeconds less advanceSeconds; the music handed to
  // the output plays on from there to endSeconds, the render position. Before the sound's first
  // sample is heard the music does not move yet: no advance.
  stamp() {
    const heard = this.#heardContextTime();
    const last = this.#lastStamp;
    if (last && last.sound === this.#sound && last.handedOverMs === heard.performanceMs) return last;
    const playing = this.#source !== null && heard.contextTime >= this.#startContextTime;
    const startSeconds = this.#source ? this.#musicAt(heard.contextTime) : this.#startSeconds;
    const endSeconds = playing ?
        this.#musicAt(Math.max(heard.contextTime, this.#context.currentTime)) : startSeconds;
    this.#lastStamp = {sound: this.#sound, endSeconds, advanceSeconds: endSeconds - startSeconds,
                       handedOverMs: heard.performanceMs};
    return this.#lastStamp;
  }

  // The smoothed demo time at performance time `nowMs`, in seconds.
  position(nowMs = performance.now()) {
    return this.#smooth.read(this.stamp(), nowMs);
  }

  // What the browser reports about its output, for the page's diagnostics and the tests.
  latency() {
    return {outputLatency: this.#context.outputLatency || 0,
            baseLatency: this.#context.baseLatency || 0};
  }

  #heardContextTime() {
    const context = this.#context;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
      return {contextTime: stamp.contextTime, performanceMs: stamp.performanceTime};
    }
    const {outputLatency, baseLatency} = this.latency();
    const nowMs = performance.now();
    return {contextTime: this.#renderTimeAt(nowMs) - outputLatency - baseLatency,
            performanceMs: nowMs};
  }

  // The render position at performance time `nowMs`, where the output gives no timestamp.
  // currentTime moves a render burst at a time, so a reading taken later in a burst is older by
  // then: read as it stands, the picture would trail what is heard by up to a burst, in a
  // sawtooth. The reading taken nearest a burst's start puts currentTime furthest ahead of
  // performance.now(); that lead, kept and run on with performance.now(), is the render
  // position between bursts. The kept lead sinks a little over time, so an output that falls
  // behind (dropped bursts) is followed within a second, and the run-on never passes currentTime
  // by more than a long burst, so a context that has not started yet (resuming) is not run ahead.
  #renderTimeAt(nowMs) {
    const currentMs = 1000 * this.#context.currentTime;
    const sunkLeadMs = this.#renderLead ?
        this.#renderLead.leadMs - kLeadSinkPerMs * (nowMs - this.#renderLead.atMs) : -Infinity;
    this.#renderLead = {leadMs: Math.max(currentMs - nowMs, sunkLeadMs), atMs: nowMs};
    return Math.min(nowMs + this.#renderLead.leadMs, currentMs + kLongestBurstMs) / 1000;
  }

  // The music position that plays at `contextTime`: the start position until the first sample,
  // the last sample's once the music has ended (the demo goes on; the picture keeps its last time).
  #musicAt(contextTime) {
    return Math.min(this.durationSeconds,
                    this.#startSeconds + Math.max(0, contextTime - this.#startContextTime));
  }

  #startSound(startSeconds) {
    this.#stopSource();
    const seconds = Math.min(Math.max(0, startSeconds), this.durationSeconds);
    const source = new AudioBufferSourceNode(this.#context, {buffer: this.#buffer});
    source.connect(this.#output);
    // A short lead so the first sample is scheduled, not late: the clock reads the start
    // position until it is heard.
    const when = this.#context.currentTime + 0.02;
    source.start(when, seconds);
    this.#source = source;
    this.#sound += 1;
    this.#startContextTime = when;
    this.#startSeconds = seconds;
    this.#lastStamp = null;
  }

  #stopSource() {
    if (!this.#source) return;
    try { this.#source.stop(); } catch { /* never started */ }
    this.#source.disconnect();
    this.#source = null;
  }
}
