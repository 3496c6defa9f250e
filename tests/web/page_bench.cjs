// Start-up of the browser page in headless Chromium at ?res=270, on the site tools/build-web.sh
// makes (the real program: lumox.wasm with the compiled-in assets): from navigation to the page
// reporting ready, with where that time goes, and from the gesture to the first frame and to the
// first frame with sound (the first whose demo time shows the music moving). Against baselines
// measured in the same run: the native program's start to its first presented frame at
// --res 270 (under a private Xvfb on lavapipe, with its own split of the start-up), the
// soundtrack decoded alone and lumox.wasm compiled alone in a blank page, and the display's frame
// interval. The page with the stand-in picture (no program: the page alone, as
// tools/build-web-page.sh makes it, into a temporary folder) is measured too, so that the page's
// own cost stays visible. Prints medians and ratios; asserts nothing about speed.
//
// Usage: node tests/web/page_bench.cjs [site, default build-web/site] [rounds, default 5]
//        [native build folder, default build]
// LUMOX_BENCH_NATIVE=0 leaves the native run out, LUMOX_BENCH_STAND_IN=0 the stand-in page.
'use strict';

const {execFileSync, spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serveFolder, launchChromium, openPage, median} = require('./browser.cjs');

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const rounds = Number(process.argv[3] || 5);
const nativeBin = path.resolve(process.argv[4] || path.join(root, 'build'), 'bin');
// The soundtrack the program has compiled in, served beside the site for the decode baseline.
const kMusic = {'bench-music.mp3': path.join(root, 'assets/dark.mp3')};
const kProgramStages = ['scene', 'images', 'pipelines', 'fonts', 'analysis'];
const kSoundGoalMs = 100;
// Stages reported this close together are taken as reported at once.
const kTogetherMs = 20;
const kNativeTimeoutMs = 120000;
const epochMs = () => performance.timeOrigin + performance.now();

// One start of the native program under its own Xvfb: the time from its exec (stamped by the
// shell that execs it, so the display's start-up is left out) to the log's "First frame
// presented", and its "Start-up:" split as {name: ms}.
function nativeFirstFrame() {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(nativeBin, 'with_xvfb'),
                        ['sh', '-c', 'date +%s%N >&2; exec "$@"', 'sh',
                         path.join(nativeBin, 'lumox'), '--res', '270'],
                        {env: {...process.env, LUMOX_LOG: 'info', SDL_AUDIODRIVER: 'dummy'},
                         stdio: ['ignore', 'ignore', 'pipe']});
    let text = '';
    let startMs = null;
    let split = null;
    const timer = setTimeout(() => finish(new Error(`no first frame in ${kNativeTimeoutMs} ms`)),
                             kNativeTimeoutMs);
    const finish = (error, value) => {
      clearTimeout(timer);
      child.stderr.removeAllListeners('data');
      child.kill('SIGTERM');
      const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
      child.once('exit', () => {
        clearTimeout(killer);
        if (error) reject(error);
        else resolve(value);
      });
    };
    child.stderr.on('data', (chunk) => {
      const now = epochMs();
      text += chunk;
      if (startMs === null) {
        const stamp = text.match(/^(\d{10,})\n/);
        if (stamp) startMs = Number(BigInt(stamp[1]) / 1000n) / 1000;
      }
      const line = text.match(/Start-up: (.*)/);
      if (line) {
        split = Object.fromEntries([...line[1].matchAll(/([a-z-]+) ([\d.]+) ms/g)]
                                       .map(([, name, ms]) => [name, Number(ms)]));
      }
      if (startMs !== null && text.includes('First frame presented')) {
        finish(null, {firstFrameMs: now - startMs, split: split || {}});
      }
    });
    child.once('error', (error) => finish(error));
    child.once('exit', (code) => {
      if (!text.includes('First frame presented')) {
        clearTimeout(timer);
        reject(new Error(`lumox ended (${code}) before its first frame:\n${text}`));
      }
    });
  });
}

// What a page can at least not do faster, each alone in a blank page of the same browser: the
// soundtrack fetched and decoded, and the program's wasm fetched and compiled.
async function baselineRound(server, chrome) {
  const {page} = await openPage(chrome.browser);
  try {
    await page.goto(`${server.url}LICENSE.txt`);
    return await page.evaluate(async (music) => {
      let start = performance.now();
      const bytes = await (await fetch(music, {cache: 'no-store'})).arrayBuffer();
      await new AudioContext().decodeAudioData(bytes);
      const decodeMs = performance.now() - start;
      const probe = await fetch('lumox.wasm', {method: 'HEAD'});
      if (!probe.ok) return {decodeMs};
      start = performance.now();
      const wasm = await (await fetch('lumox.wasm', {cache: 'no-store'})).arrayBuffer();
      await WebAssembly.compile(wasm);
      return {decodeMs, wasmMs: performance.now() - start};
    }, Object.keys(kMusic)[0]);
  } finally {
    await page.close();
  }
}

// When the program hands the page its soundtrack (the decode starts then): window.lumox is
// made by the page's module, so its soundtrack() is wrapped as it is set.
function stampSoundtrackHandOver() {
  let page;
  Object.defineProperty(window, 'lumox', {
    configurable: true,
    get: () => page,
    set: (value) => {
      page = value;
      const handOver = value.soundtrack.bind(value);
      value.soundtrack = (bytes) => {
        window.benchHandOverMs = performance.now();
        handOver(bytes);
      };
    },
  });
}

// The program's WebGPU calls as the page's thread makes them, where its stages report no split:
// for each kind, how many, when the first began and the last ended, and the time spent in them
// (for the asynchronous ones, the wait until the browser answered: an error scope's answer waits
// for what was made inside it, a pipeline's compilation among others).
function traceGpuCalls() {
  if (typeof GPU === 'undefined') return;
  const calls = {};
  window.benchGpuCalls = calls;
  const note = (name, startMs) => {
    const endMs = performance.now();
    const call = calls[name] ??= {count: 0, firstMs: startMs, lastMs: endMs, spentMs: 0};
    call.count += 1;
    call.lastMs = endMs;
    call.spentMs += endMs - startMs;
  };
  const trace = (type, names) => {
    for (const name of names) {
      const original = type.prototype[name];
      type.prototype[name] = function(...args) {
        const startMs = performance.now();
        const result = original.apply(this, args);
        if (!(result instanceof Promise)) {
          note(name, startMs);
          return result;
        }
        return result.finally(() => note(name, startMs));
      };
    }
  };
  trace(GPU, ['requestAdapter']);
  trace(GPUAdapter, ['requestDevice']);
  trace(GPUDevice, ['createShaderModule', 'createRenderPipeline', 'createTexture',
                    'popErrorScope']);
  trace(GPUQueue, ['writeTexture', 'submit', 'onSubmittedWorkDone']);
  trace(GPUBuffer, ['mapAsync']);
}

async function pageRound(server, chrome) {
  const {page, log} = await openPage(chrome.browser);
  try {
    await page.evaluateOnNewDocument(stampSoundtrackHandOver);
    await page.evaluateOnNewDocument(traceGpuCalls);
    await page.goto(`${server.url}index.html?res=270`);
    await page.waitForFunction(() => window.lumox && lumox.state !== 'loading', {timeout: 120000});
    const loaded = await page.evaluate(() => {
      const resource = (name) => performance.getEntriesByType('resource')
                                            .find((entry) => entry.name.endsWith('/' + name));
      const wasm = resource('lumox.wasm');
      return {state: lumox.state, readyMs: lumox.timings.readyMs,
              stages: {...lumox.timings.stages}, handOverMs: window.benchHandOverMs ?? null,
              gpuCalls: JSON.parse(JSON.stringify(window.benchGpuCalls ?? {})),
              scriptMs: resource('lumox.js')?.responseEnd ?? null,
              wasmFetchedMs: wasm?.responseEnd ?? null};
    });
    // What the page does not have (a stand-in page has no program) comes back as null.
    for (const key of ['handOverMs', 'scriptMs', 'wasmFetchedMs']) loaded[key] ??= NaN;
    if (loaded.state !== 'ready') throw new Error(`the page did not get ready:\n${log.join('\n')}`);
    await page.keyboard.press('Space');
    // The frames after the gesture: the first, the first with the music moving, then the interval.
    // The music was first heard as long before the first frame with sound as that frame's demo
    // time is past the first frame's (the clock runs with the music heard from its first sample).
    const frames = await page.evaluate(() => new Promise((resolve) => {
      const stamps = [];
      let sound = null;
      let heard = null;
      const tick = (ms) => {
        const first = lumox.firstFrame;
        const last = lumox.lastFrame;
        if (first && sound === null && last.demoSeconds > first.demoSeconds) {
          sound = last.performanceMs;
          heard = sound - 1000 * (last.demoSeconds - first.demoSeconds);
        }
        if (first) stamps.push(ms);
        if (sound === null || stamps.length < 30) {
          requestAnimationFrame(tick);
          return;
        }
        const {outputLatency, baseLatency} = lumox.clock.latency();
        resolve({first: first.performanceMs - lumox.timings.gestureMs,
                 sound: sound - lumox.timings.gestureMs,
                 heard: heard - lumox.timings.gestureMs,
                 interval: (stamps.at(-1) - stamps[0]) / (stamps.length - 1),
                 canvas: `${document.getElementById('picture').width} x ` +
                         `${document.getElementById('picture').height}`,
                 latencyMs: 1000 * (outputLatency + baseLatency)});
      };
      requestAnimationFrame(tick);
    }));
    return {...loaded, ...frames};
  } finally {
    await page.close();
  }
}

const ms = (value) => (Number.isNaN(value) ? 'not exposed' : `${value.toFixed(1)} ms`);
const ratio = (value, base) => `${(value / base).toFixed(2)}x`;
// The median of a figure over the rounds, NaN where a round has none.
const medianOf = (runs, figure) => median(runs.map((run) => figure(run) ?? NaN));

// The traced WebGPU calls made before the page was ready, in the order of their first call.
function printGpuCalls(runs) {
  const names = Object.keys(runs[0].gpuCalls)
      .sort((a, b) => runs[0].gpuCalls[a].firstMs - runs[0].gpuCalls[b].firstMs);
  if (names.length === 0) return;
  console.log('    its WebGPU calls meanwhile (count, first began to last ended, time in them):');
  for (const name of names) {
    const of = (key) => medianOf(runs, (run) => run.gpuCalls[name]?.[key]);
    console.log(`      ${name} x${of('count')}: ${of('firstMs').toFixed(1)} to ` +
                `${of('lastMs').toFixed(1)} ms, ${ms(of('spentMs'))}`);
  }
}

function printPage(runs, {nativeFirst, decode, wasm}) {
  const ready = medianOf(runs, (run) => run.readyMs);
  const against = [nativeFirst && `${ratio(ready, nativeFirst)} the native first frame ` +
                                  '(goal at most 2x)',
                   `${ratio(ready, decode)} the decode alone`].filter(Boolean);
  console.log(`  navigation to ready ${ms(ready)}: ${against.join(', ')}`);
  const stage = (name) => medianOf(runs, (run) => run.stages[name]);
  const program = (run) => Math.max(...kProgramStages.map((name) => run.stages[name] ?? NaN));
  // Today's program may report its stages only once all are done (the page then marks them a
  // few ms apart on a loaded machine): then no split is exposed.
  const together = runs.every((run) => program(run) -
      Math.min(...kProgramStages.map((name) => run.stages[name] ?? NaN)) < kTogetherMs);
  const fetched = medianOf(runs, (run) => run.wasmFetchedMs);
  const handOver = medianOf(runs, (run) => run.handOverMs);
  const decoded = stage('music');
  console.log('  where it goes, each step done at (ms after navigation):');
  if (Number.isNaN(fetched)) {
    console.log(`    no program: the page reports its stages done at ${ms(stage('wasm'))}, once ` +
                'it knows it has none');
  } else {
    console.log(`    lumox.js loaded ${ms(medianOf(runs, (run) => run.scriptMs))}, lumox.wasm ` +
                `downloaded ${ms(fetched)}, compiled and running ${ms(stage('wasm'))} ` +
                `(${ms(stage('wasm') - fetched)} after its download; compiled alone ` +
                `${ms(wasm)})`);
    const work = `${ms(medianOf(runs, (run) => program(run) - run.stages.wasm))} after the ` +
                 'wasm runs';
    if (together) {
      console.log(`    the program's stages (${kProgramStages.join(', ')}) all reported at once ` +
                  `(within ${kTogetherMs} ms) at ${ms(stage('analysis'))}, ${work}: this build ` +
                  'exposes no split among them');
    } else {
      console.log('    ' + kProgramStages.map((name) => `${name} ${ms(stage(name))}`).join(', ') +
                  ` (the last ${work})`);
    }
    printGpuCalls(runs);
  }
  const decodeInPage = medianOf(runs, (run) => run.stages.music - run.handOverMs);
  console.log(`    soundtrack ` + (Number.isNaN(handOver) ? '' : `handed over ${ms(handOver)}, `) +
              `decoded ${ms(decoded)}` + (Number.isNaN(decodeInPage) ? '' :
              ` (its decode ${ms(decodeInPage)} beside the program's work, ` +
              `${ratio(decodeInPage, decode)} the decode alone)`));
  const waitedForMusic = runs.filter((run) => run.stages.music >= program(run)).length;
  console.log(`    ready ${ms(ready)}: the last step was the soundtrack's decode in ` +
              `${waitedForMusic} of ${runs.length} rounds, the program's stages in the others`);
  const interval = medianOf(runs, (run) => run.interval);
  const first = medianOf(runs, (run) => run.first);
  const sound = medianOf(runs, (run) => run.sound);
  const heard = medianOf(runs, (run) => run.heard);
  console.log(`  gesture to first frame ${ms(first)}: ${ratio(first, interval)} the frame ` +
              `interval while playing (${ms(interval)}, the canvas ${runs[0].canvas} device ` +
              'pixels)');
  console.log(`  gesture to first frame with sound ${ms(sound)}: ${ratio(sound, kSoundGoalMs)} ` +
              `the ${kSoundGoalMs} ms goal; the music first heard ${ms(heard)} after the ` +
              `gesture (${ratio(heard, kSoundGoalMs)} the goal: scheduled 20 ms ahead, then the ` +
              `output's latency, reported ${ms(medianOf(runs, (run) => run.latencyMs))}), then ` +
              `${ms(medianOf(runs, (run) => run.sound - run.heard))} to the next frame`);
}

(async () => {
  const native = process.env.LUMOX_BENCH_NATIVE !== '0';
  if (native && !fs.existsSync(path.join(nativeBin, 'lumox'))) {
    throw new Error(`${nativeBin}/lumox not found: build the native program or pass its folder`);
  }
  if (!fs.existsSync(path.join(site, 'lumox.wasm'))) {
    throw new Error(`${site} has no lumox.wasm: build it with tools/build-web.sh`);
  }
  const standInSite = process.env.LUMOX_BENCH_STAND_IN === '0' ? null :
      fs.mkdtempSync(path.join(os.tmpdir(), 'lumox-stand-in-'));
  if (standInSite) execFileSync(path.join(root, 'tools/build-web-page.sh'), [standInSite]);
  const standIn = standInSite !== null;
  const server = await serveFolder(site, kMusic);
  const standInServer = standIn ? await serveFolder(standInSite) : null;
  const chrome = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  const runs = {baseline: [], page: [], standIn: [], native: []};
  try {
    // Interleaved, so a busy moment of the shared machine hits each alike.
    for (let round = 0; round < rounds; ++round) {
      runs.baseline.push(await baselineRound(server, chrome));
      runs.page.push(await pageRound(server, chrome));
      if (standIn) runs.standIn.push(await pageRound(standInServer, chrome));
      if (native) runs.native.push(await nativeFirstFrame());
    }
  } finally {
    await chrome.close();
    await server.close();
    await standInServer?.close();
    if (standInSite) fs.rmSync(standInSite, {recursive: true, force: true});
  }
  const decode = median(runs.baseline.map((run) => run.decodeMs));
  const wasm = median(runs.baseline.map((run) => run.wasmMs));
  console.log(`median of ${rounds} rounds, ?res=270, ${site}`);
  console.log('baselines in this run:');
  let nativeFirst = null;
  if (native) {
    nativeFirst = median(runs.native.map((run) => run.firstFrameMs));
    console.log(`  native program to its first presented frame (--res 270, lavapipe) ` +
                `${ms(nativeFirst)}; its start-up: ` +
                Object.keys(runs.native[0].split).map((name) => `${name} ${
                    ms(median(runs.native.map((run) => run.split[name] ?? 0)))}`).join(', '));
  }
  console.log(`  the soundtrack fetched and decoded alone ${ms(decode)}; lumox.wasm fetched and ` +
              `compiled alone ${ms(wasm)} (each in a blank page)`);
  console.log('the page with the program:');
  printPage(runs.page, {nativeFirst, decode, wasm});
  if (standIn) {
    console.log('the page with the stand-in picture (no program; the site\'s dark.mp3):');
    printPage(runs.standIn, {nativeFirst, decode, wasm});
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
