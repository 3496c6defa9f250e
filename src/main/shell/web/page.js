// The page around the demo: the start screen with its progress bar, the gesture that starts the
// music and asks for full-screen, the keys, the canvas's size, and the frame callback that has
// the program draw a frame at its music clock's time.
//
// What the wasm start-up calls (all on window.lumox):
//   progress(stage, fraction)  stage one of kStages, fraction 0 to 1; the program reports each
//                               of its stages as it ends
//   print(line), printErr(line) the program's console lines: on the page and in the console
//   fail(message)               the demo cannot run: the message replaces the start prompt (the
//                               first failure shown stays; later ones go to the console only)
//   soundtrack(bytes)           the compiled-in soundtrack's bytes, from the program's music
//                               output, decoded behind the start screen
//   setHost({start(), frame(performanceMs), stop(), rebuild(), loseDevice()})
//                               the program is ready: start() at each gesture plays the music
//                               from its --start with cleared buffers, resolving once it plays;
//                               frame() once per animation frame draws and returns the demo
//                               time it drew (the program's clock, the music less
//                               lumox.offsetMs), or null when the GPU device was lost; rebuild()
//                               then makes a new device and everything on it while the music
//                               plays on, resolving to whether it could (else the program has
//                               shown why); stop() at Escape pauses the music; loseDevice()
//                               destroys the device (tests)
//   clock                       the MusicClock (music_clock_web.js), decoded behind the start
//                               screen; the program's music output plays and reads it
//   offsetMs                    ?offset=, how far the picture trails the clock (the program's
//                               music output reads it)
//   musicStarted                the promise of the music's last start (set by the program)
//   showStill(width, height, rgba)
//                               still mode (?still=): the program's one picture, RGBA rows,
//                               shown on the canvas at its own size; test.stillPixels() returns it
// The program is lumox.js (emscripten's output, beside lumox.wasm). Its arguments are
// window.Module.arguments, set here before it loads, built from the query by page_arguments.js;
// its stdout and stderr go to print and printErr; an abort shows its reason unless a failure is
// shown already. A site without lumox.js runs stand_in_frame.js as the host. One page, one
// thread.

import {MusicClock} from './music_clock_web.js';
import {defaultRenderHeight, queryToArguments} from './page_arguments.js';
import {StandInHost, standInStartSeconds} from './stand_in_frame.js';

// What the page prepares behind the start screen, with each step's share of the bar.
const kStages = new Map([
  ['wasm', 0.25], ['scene', 0.05], ['images', 0.15], ['pipelines', 0.15], ['fonts', 0.05],
  ['music', 0.25], ['analysis', 0.10],
]);
const kNoWebGpu = 'qvx^lumox needs WebGPU, which this browser does not offer. It runs in ' +
  'Chrome and Edge 113 or later (Windows, macOS, ChromeOS; Android 121 or later), ' +
  'Safari 26 or later, and Firefox 141 or later on Windows.';

const kProgram = 'lumox.js';

const element = (id) => document.getElementById(id);

class Page {
  clock = null;
  host = null;
  state = 'loading';  // loading, ready, playing, failed
  offsetMs = 0;
  musicStarted = null;
  firstFrame = null;   // {performanceMs, rafMs, demoSeconds} of this start's first frame
  lastFrame = null;    // the same of the last drawn frame
  // performance.now() when each start-up stage finished, the page was ready and the last
  // gesture came: where the time goes, for the start-up benchmark. Each lost GPU device adds
  // {lostMs, rebuiltMs, resumedMs, demoSeconds}: when a frame found it lost, when the new one
  // was ready, and the first frame drawn on it.
  timings = {stages: {}, readyMs: 0, gestureMs: 0, deviceLosses: []};
  followRatio = () => {};  // keeps the canvas at the display's device pixels
  playInstead = null;      // a still link's way to play after all (see main)
  // For the browser tests: the still's pixels as the program read them back.
  test = {stillPixels: () => this.#still, loseDevice: () => this.host.loseDevice()};
  #still = null;
  #lostDevice = null;  // the loss being made good: its timings until a frame is drawn again
  #done = new Map();
  #frameRequest = 0;
  // The page itself is leaving full-screen (the F key, or a stop): the change event that follows
  // is not the viewer leaving. Events come at a later rendering step, so the one of a stop can
  // arrive after the next start has begun.
  #leavingFullscreen = false;
  #exiting = null;  // the page's own exit from full-screen while it is under way

  progress(stage, fraction) {
    if (!kStages.has(stage)) throw new Error(`unknown start-up stage: ${stage}`);
    this.#done.set(stage, Math.min(1, Math.max(0, fraction)));
    if (fraction >= 1) this.timings.stages[stage] ??= performance.now();
    let total = 0;
    for (const [name, share] of kStages) total += share * (this.#done.get(name) || 0);
    const percent = Math.round(100 * total);
    element('progress-fill').style.width = `${percent}%`;
    element('progress').setAttribute('aria-valuenow', String(percent));
    element('stage-label').textContent = fraction < 1 ? stage : '';
  }

  print(line) {
    console.log(line);
    this.#show(line);
  }

  printErr(line) {
    console.error(line);
    this.#show(line);
  }

  fail(message) {
    console.error(message);
    if (this.state === 'failed') return;
    this.state = 'failed';
    cancelAnimationFrame(this.#frameRequest);
    element('start-screen').hidden = false;
    element('start-prompt').hidden = true;
    element('progress').hidden = true;
    const shown = element('stage-label');
    shown.className = 'failure';
    shown.textContent = message;
  }

  showStill(width, height, rgba) {
    this.state = 'still';
    this.#still = {width, height, rgba};
    element('start-screen').hidden = true;
    const canvas = element('picture');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width),
        0, 0);
  }

  setHost(host) {
    this.host = host;
    this.playInstead?.();
    this.checkReady();
  }

  // The program's compiled-in soundtrack (a Uint8Array of its own), decoded behind the start
  // screen while the program prepares the rest: the site needs no copy of the music.
  soundtrack(bytes) {
    this.clock = new MusicClock();
    const progress = (fraction) => this.progress('music', fraction);
    this.clock.decode(bytes.buffer, 'the soundtrack', progress).then(() => this.checkReady(), (error) => this.fail(error.message));
  }

  // The start prompt shows once the program is ready and the music decoded.
  checkReady() {
    if (this.state !== 'loading' || !this.host || !this.clock?.loaded) return;
    this.state = 'ready';
    this.timings.readyMs = performance.now();
    element('stage-label').textContent = '';
    element('start-prompt').hidden = false;
  }

  async start() {
    if (this.state !== 'ready') return;
    this.state = 'playing';
    this.timings.gestureMs = performance.now();
    this.firstFrame = null;
    this.lastFrame = null;
    element('start-screen').hidden = true;
    // Full-screen is asked for within the gesture; where it is refused the demo plays in the page.
    this.#requestFullscreen();
    try {
      await this.host.start();
    } catch (error) {
      this.fail(`The music did not start: ${error.message}`);
      return;
    }
    this.#frameRequest = requestAnimationFrame(this.#frame);
  }

  stop() {
    if (this.state !== 'playing') return;
    this.state = 'ready';
    cancelAnimationFrame(this.#frameRequest);
    this.host.stop();
    this.#exitFullscreen();
    element('start-screen').hidden = false;
  }

  // F while the page's own exit is under way asks for full-screen again once it is done.
  toggleFullscreen() {
    if (document.fullscreenElement && !this.#exiting) this.#exitFullscreen();
    else this.#requestFullscreen();
  }

  // Leaving full-screen without the page asking (Escape, the browser's controls) stops the demo.
  onFullscreenChange() {
    if (document.fullscreenElement) {
      // Entered: any exit the page asked for is behind it.
      this.#leavingFullscreen = false;
      return;
    }
    if (this.#leavingFullscreen) {
      this.#leavingFullscreen = false;
      return;
    }
    this.stop();
  }

  onKey(event) {
    if (this.state === 'ready') {
      if (['Escape', 'Tab', 'MetaLeft', 'MetaRight', 'AltLeft', 'AltRight', 'ControlLeft',
           'ControlRight', 'ShiftLeft', 'ShiftRight'].includes(event.code)) return;
      event.preventDefault();
      this.start();
      return;
    }
    if (this.state !== 'playing' || event.repeat) return;
    if (event.code === 'Escape') this.stop();
    else if (event.code === 'KeyF') this.toggleFullscreen();
    else if (event.code === 'KeyS') console.log("'s' key pressed");
    else return;
    event.preventDefault();
  }

  // Each animation frame reads the clock, never counts frames; a tab that was hidden resumes at
  // the music's current position.
  #frame = (performanceMs) => {
    if (this.state !== 'playing') return;
    this.followRatio();
    const now = performance.now();
    const lost = this.#lostDevice;
    if (!lost || lost.rebuiltMs) {  // nothing may enter the program while it rebuilds
      const demoSeconds = this.host.frame(now);
      if (demoSeconds === null) {
        this.#rebuild(now);
      } else {
        this.lastFrame = {performanceMs: now, rafMs: performanceMs, demoSeconds};
        this.firstFrame ??= this.lastFrame;
        if (lost) this.#resumed(lost, now, demoSeconds);
      }
    }
    this.#frameRequest = requestAnimationFrame(this.#frame);
  };

  // A lost GPU device (sleep and resume, a driver reset) is made anew while the music plays on,
  // and the frames go on at the music's position. Only a failure stops the demo (the program
  // shows it).
  #rebuild(lostMs) {
    const lost = {lostMs, rebuiltMs: 0, resumedMs: 0, demoSeconds: 0};
    this.#lostDevice = lost;
    this.host.rebuild().then((made) => {
      if (made) lost.rebuiltMs = performance.now();
    }, (error) => this.fail(`The GPU device was lost and could not be made again: ${error}`));
  }

  #resumed(lost, now, demoSeconds) {
    this.#lostDevice = null;
    Object.assign(lost, {resumedMs: now, demoSeconds});
    this.timings.deviceLosses.push(lost);
    console.log(`The GPU device was lost; a new one was ready in ` +
                `${Math.round(lost.rebuiltMs - lost.lostMs)} ms and the picture went on ` +
                `${Math.round(now - lost.lostMs)} ms after the loss, at ${demoSeconds.toFixed(2)} s`);
  }

  // Asked while the page's own exit is still under way, full-screen would be undone by that exit:
  // it is asked once the exit is done (the gesture's activation lasts that long).
  #requestFullscreen() {
    const ask = () => {
      if (this.state === 'playing') document.documentElement.requestFullscreen?.().catch(() => {});
    };
    if (this.#exiting) this.#exiting.then(ask);
    else ask();
  }

  #exitFullscreen() {
    if (!document.fullscreenElement) return;
    this.#leavingFullscreen = true;
    const exiting = document.exitFullscreen()
        .catch(() => { this.#leavingFullscreen = false; })
        .then(() => { if (this.#exiting === exiting) this.#exiting = null; });
    this.#exiting = exiting;
  }

  #show(line) {
    const box = element('messages');
    box.hidden = false;
    box.textContent += (box.textContent ? '\n' : '') + line;
  }
}

// The canvas's backing store follows its CSS box in device pixels, through resizes and changes
// of devicePixelRatio (a window dragged to another display, zoom). Returns a check of the ratio
// for each frame.
function followDevicePixels(canvas) {
  const apply = (width, height) => {
    if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
      canvas.width = width;
      canvas.height = height;
    }
  };
  const observer = new ResizeObserver(([entry]) => {
    const box = entry.devicePixelContentBoxSize?.[0];
    if (box) apply(box.inlineSize, box.blockSize);
    else apply(Math.round(entry.contentRect.width * devicePixelRatio),
               Math.round(entry.contentRect.height * devicePixelRatio));
  });
  try {
    observer.observe(canvas, {box: 'device-pixel-content-box'});
  } catch {
    observer.observe(canvas);  // browsers without device-pixel boxes
  }
  // Not every browser reports a new ratio alone (the CSS box stays) through the observer, nor
  // through a resolution media query (an emulated ratio): each frame compares it.
  let ratio = devicePixelRatio;
  return () => {
    if (devicePixelRatio === ratio) return;
    ratio = devicePixelRatio;
    const box = canvas.getBoundingClientRect();
    apply(Math.round(box.width * ratio), Math.round(box.height * ratio));
  };
}

async function main() {
  const page = new Page();
  window.lumox = page;
  const query = queryToArguments(location.search,
                                 defaultRenderHeight(screen.height, devicePixelRatio));
  page.offsetMs = query.offsetMs;
  // ?still=T is the page's own (page_arguments.js leaves it out): the program shows the one
  // moment T and stops, and checks the value as it checks --start.
  const stillQuery = new URLSearchParams(location.search).getAll('still');
  for (const value of stillQuery) query.arguments.push('--still', value);
  const still = stillQuery.length > 0;
  for (const message of query.messages) page.printErr(message);
  window.Module = Object.assign(window.Module || {}, {
    arguments: query.arguments,
    print: (line) => page.print(line),
    printErr: (line) => page.printErr(line),
  });

  const canvas = element('picture');
  // A still keeps its render size (the program sets it); no music plays.
  if (!still) page.followRatio = followDevicePixels(canvas);
  document.addEventListener('keydown', (event) => page.onKey(event));
  element('start-screen').addEventListener('click', () => page.start());
  document.addEventListener('fullscreenchange', () => page.onFullscreenChange());

  const adapter = navigator.gpu ? await navigator.gpu.requestAdapter().catch(() => null) : null;
  if (!adapter) {
    page.fail(kNoWebGpu);
    return;
  }
  if (still) {
    // Where the program rejected the value it reports it, hands over its soundtrack and then its
    // host instead: the page then plays, as without ?still.
    page.playInstead = () => { page.followRatio = followDevicePixels(canvas); };
    if (!await loadProgram(page)) page.fail('Still mode needs the demo\'s program (lumox.js).');
    return;
  }
  // The program hands over its soundtrack (soundtrack()); the stand-in plays the site's copy.
  if (!await loadProgram(page)) {
    page.clock = new MusicClock();
    const music = page.clock.load('dark.mp3', (fraction) => page.progress('music', fraction));
    for (const stage of ['wasm', 'scene', 'images', 'pipelines', 'fonts', 'analysis']) {
      page.progress(stage, 1);
    }
    page.host = new StandInHost(canvas, page.clock, standInStartSeconds(query.arguments),
                                page.offsetMs);
    await music;
    page.checkReady();
  }
}

// Loads the program (lumox.js and its wasm) when the site has one; false when it has none.
async function loadProgram(page) {
  const probe = await fetch(kProgram, {method: 'HEAD'}).catch(() => null);
  if (!probe || probe.status === 404) return false;
  Object.assign(window.Module, {
    onRuntimeInitialized: () => page.progress('wasm', 1),
    onAbort: (what) => page.fail(`The demo stopped: ${what}`),
  });
  const script = document.createElement('script');
  script.src = kProgram;
  script.onerror = () => page.fail(`The demo's program (${kProgram}) did not load.`);
  document.head.append(script);
  return true;
}

// An error before the demo is ready would otherwise leave the start screen waiting.
for (const event of ['error', 'unhandledrejection']) {
  window.addEventListener(event, (report) => {
    if (window.lumox?.state !== 'loading') return;
    const error = report.error || report.reason;
    window.lumox.fail(error?.message || report.message || String(error));
  });
}

main().catch((error) => {
  const message = error && error.message ? error.message : String(error);
  if (window.lumox) window.lumox.fail(message);
  else document.body.textContent = message;
});
