// The demo's program in headless Chromium (the site tools/build-web.sh makes): still mode's
// pictures against the native golden frames, the engine playing in the page in place of the
// stand-in, its "music" input against the native analysis, and the failures the page must show.
//
// Pictures: for every golden time (as tests/golden_frames_test.cpp: per phase 0.2 s after its
// start, its middle and 0.2 s before its end) the page is opened at `?still=T&res=90` and the
// still is read through the page's test hook (the program's own read-back of its target). Each
// must have every channel within kTolerance of the reference on at least kMinShare of its
// pixels; every frame's share and worst pixel are printed. The golden frames draw without the
// music analysis, and so does the page's still.
//
// The references are drawn on lavapipe, the browser here on SwiftShader, and some shaders draw
// differently on the two (kExempt). So every still is also held, with no exemption, against the
// native program's frames on SwiftShader itself (tests/data/golden-swiftshader, from the
// golden_frames_swiftshader_test): the same GPU, two hosts, one picture.
//
// Usage: node tests/web/program_test.cjs [site folder, default build-web/site]
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const {serveFolder, launchChromium, openPage} = require('./browser.cjs');
const {readPngRgba} = require('./png_rgba.cjs');
const {scenePhases} = require('./scene_phases.cjs');

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const kTimeoutMs = 120000;
const kTolerance = 8;
const kMinShare = 0.995;
const kEdgeSeconds = 0.2;
const kGoldenHeight = 90;

// Phases whose shaders amplify the last bits of sin and cos, which Chromium's SwiftShader and
// Mesa's lavapipe (where the references are drawn) compute differently: their stills cannot
// match the references pixel for pixel on this machine. (The native program run on SwiftShader
// draws these phases exactly as the page does: see the SwiftShader references.) Each keeps a floor a little below its
// measured share (the lowest of its three frames, in this order: start, middle, end), so a
// picture that breaks still fails.
const kExempt = new Map([
  // A Clifford map iterated 24 times: chaotic, so the orbit moves with sin's last bits.
  ['03_attractor', {measured: [95.01, 92.58, 95.61], floor: 90,
                    feature: 'strange.wgsl: iterated sin/cos map (chaotic)'}],
  ['13_falling', {measured: [92.40, 91.24, 95.34], floor: 85,
                  feature: 'strange.wgsl: iterated sin/cos map (chaotic)'}],
  // Value noise from fract(sin(x) * 43758.5453): a different field altogether.
  ['04_synapse', {measured: [7.51, 7.60, 12.62], floor: 5,
                  feature: 'synapse.wgsl: hash fract(sin(q) * 43758.5453)'}],
  ['06_cubes', {measured: [17.47, 23.39, 28.42], floor: 15,
                feature: 'cubez.wgsl: per-cube hash fract(sin(dot(id, k)) * 43758.5)'}],
  ['11_cubes-again', {measured: [17.68, 19.51, 23.48], floor: 15,
                      feature: 'cubez.wgsl: per-cube hash fract(sin(dot(id, k)) * 43758.5)'}],
  ['15_end', {measured: [96.55, 91.97, 98.02], floor: 85,
              feature: 'end.wgsl: hash fract(sin(dot(p, k)) * 43758.5453)'}],
  // Texture coordinates warped by sin of the demo time (t * 0.7 at 56 s and later), sampling
  // sharp image detail.
  ['05_ink', {measured: [98.60, 96.86, 98.65], floor: 95,
              feature: 'mirelo.wgsl: sin-warped sampling of mirelo.jpg'}],
  ['07_chrome', {measured: [100.00, 99.07, 100.00], floor: 97,
                 feature: 'mirelo_env.wgsl: sin-warped sampling of mirelo.jpg'}],
  ['12_chrome-again', {measured: [99.81, 94.89, 100.00], floor: 90,
                       feature: 'mirelo_env.wgsl: sin-warped sampling of abstract.jpg'}],
  ['14_abstract', {measured: [89.60, 71.74, 95.87], floor: 65,
                   feature: 'mirelo.wgsl: sin-warped sampling of abstract.jpg'}],
]);

function goldenTimes() {
  const times = [];
  scenePhases().forEach((phase, i) => {
    // As the golden frames name them: file names without spaces.
    const stem = `${String(i + 1).padStart(2, '0')}_${phase.name.replace(/ /g, '-')}`;
    times.push({name: `${stem}_start`, seconds: phase.start + kEdgeSeconds});
    times.push({name: `${stem}_middle`, seconds: phase.start + phase.duration / 2});
    times.push({name: `${stem}_end`, seconds: phase.start + phase.duration - kEdgeSeconds});
  });
  return times;
}

// The share of pixels with every channel within the tolerance, and the worst channel.
function compare(got, want, width) {
  let within = 0;
  const worst = {difference: -1};
  for (let pixel = 0; pixel < got.length / 4; ++pixel) {
    let ok = true;
    for (let channel = 0; channel < 4; ++channel) {
      const i = pixel * 4 + channel;
      const difference = Math.abs(got[i] - want[i]);
      if (difference > kTolerance) ok = false;
      if (difference > worst.difference) {
        Object.assign(worst, {difference, x: pixel % width, y: Math.floor(pixel / width),
                              channel: 'RGBA'[channel], got: got[i], want: want[i]});
      }
    }
    if (ok) ++within;
  }
  return {share: within / (got.length / 4), worst};
}

let server;
let chrome;
test.before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'lumox.wasm')),
            `${site} has no lumox.wasm: build it with tools/build-web.sh`);
  server = await serveFolder(site);
  chrome = await launchChromium();
});
test.after(async () => {
  await chrome?.close();
  await server?.close();
});

// Opens `query` on `url` (the site by default) before which `setup` runs in the page, and waits
// until the page has shown its still or failed.
async function openStill(query, {browser = chrome.browser, url = server.url, setup} = {}) {
  const {page, log} = await openPage(browser);
  if (setup) await page.evaluateOnNewDocument(setup.function, setup.argument);
  await page.goto(`${url}index.html${query}`);
  await page.waitForFunction(() => window.lumox && ['still', 'failed'].includes(lumox.state),
                             {timeout: kTimeoutMs});
  const shown = await page.evaluate(() => ({
    state: lumox.state,
    failure: document.getElementById('stage-label').textContent,
    messages: document.getElementById('messages').textContent,
  }));
  return {page, log, shown};
}

const stillPixels = (page) => page.evaluate(() => {
  const {width, height, rgba} = lumox.test.stillPixels();
  return {width, height, rgba: Array.from(rgba)};
});

test('still mode draws every golden frame as the native program does', async () => {
  const times = goldenTimes();
  const references = fs.readdirSync(path.join(root, 'tests/data/golden'));
  assert.equal(times.length, references.length, 'one golden time per reference picture');
  const failures = [];
  const against = (got, folder, name) => {
    const want = readPngRgba(path.join(root, folder, `${name}.png`));
    assert.deepEqual([got.width, got.height], [want.width, want.height], `${folder}/${name}`);
    const {share, worst} = compare(got.rgba, want.rgba, got.width);
    return {share, text: `${(100 * share).toFixed(2)} % within ${kTolerance}/255, worst pixel ` +
        `(${worst.x}, ${worst.y}) ${worst.channel} ${worst.got} against ${worst.want}`};
  };
  for (const golden of times) {
    const {page, log, shown} = await openStill(`?still=${golden.seconds}&res=${kGoldenHeight}`);
    assert.equal(shown.state, 'still', `${golden.name}: ${shown.failure}\n${log.join('\n')}`);
    const got = await stillPixels(page);
    await page.close();
    const lavapipe = against(got, 'tests/data/golden', golden.name);
    const swiftshader = against(got, 'tests/data/golden-swiftshader', golden.name);
    const line = `${golden.name} at ${golden.seconds.toFixed(3)} s: ${lavapipe.text}`;
    const exempt = kExempt.get(golden.name.replace(/_(start|middle|end)$/, ''));
    console.log(exempt ? `${line} (exempt, ${exempt.feature})` : line);
    console.log(`  against the native program on SwiftShader: ${swiftshader.text}`);
    if (lavapipe.share < (exempt ? exempt.floor / 100 : kMinShare)) failures.push(line);
    if (swiftshader.share < kMinShare) {
      failures.push(`${golden.name} against SwiftShader's reference: ${swiftshader.text}`);
    }
  }
  assert.deepEqual(failures, [], `below ${100 * kMinShare} % (or an exempt phase's floor)`);
});

test('the still is drawn on the canvas at its render size', async () => {
  const {page, log, shown} = await openStill('?still=40&res=120');
  assert.equal(shown.state, 'still', log.join('\n'));
  const canvas = await page.evaluate(() => {
    const picture = document.getElementById('picture');
    const middle = picture.getContext('2d').getImageData(140, 60, 1, 1).data;
    return {width: picture.width, height: picture.height, middle: Array.from(middle),
            startScreen: !document.getElementById('start-screen').hidden};
  });
  const {rgba, width} = await stillPixels(page);
  assert.deepEqual([canvas.width, canvas.height], [280, 120]);  // 120 * 21 / 9
  assert.equal(canvas.startScreen, false);
  assert.deepEqual(canvas.middle, rgba.slice((60 * width + 140) * 4, (60 * width + 141) * 4));
  await page.close();
});

// A device lost while the still is made (destroyed through the test hook once its show is
// built): one loss costs a second device and the same picture, a second loss is shown.
test('a still whose device is lost is made once more on a new device', async () => {
  const {page: reference} = await openStill('?still=40&res=90');
  const want = await stillPixels(reference);
  await reference.close();
  const cases = [
    {losses: 1, state: 'still'},
    {losses: 2, state: 'failed',
     failure: /GPU device lost.*A new GPU device could not draw the still either/},
  ];
  for (const {losses, state, failure} of cases) {
    const {page, log, shown} = await openStill('?still=40&res=90', {setup: {
      function: (count) => { window.Module = {lumoxTestStillLosses: count}; },
      argument: losses,
    }});
    console.log(`${losses} lost: ${shown.state} ${shown.failure}`);
    assert.equal(shown.state, state, `${losses} lost\n${log.join('\n')}`);
    if (failure) assert.match(shown.failure, failure);
    else assert.deepEqual(await stillPixels(page), want, `${losses} lost`);
    await page.close();
  }
});

// Opens the page at ?res=90&start=40 (in a browser that lets the music start without a
// gesture of its own) with `extra` query parameters, starts it with a key and waits until half a
// second has played.
async function playFrom40(page, log, extra = '') {
  await page.goto(`${server.url}index.html?res=90&start=40${extra}`);
  await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                             {timeout: kTimeoutMs});
  assert.equal(await page.evaluate(() => lumox.state), 'ready', log.join('\n'));
  await page.keyboard.press('Space');
  await page.waitForFunction(() => lumox.lastFrame && lumox.lastFrame.demoSeconds > 40.5,
                             {timeout: kTimeoutMs});
}

// A start's first frame shows the link's start (40 s) plus at most the music played since the
// gesture: a start that went on from where the last one stopped, or from 0, is far outside. How
// late the first frame comes (a loaded machine) does not matter; it shows where the music is.
function assertFromStart(first, gestureMs) {
  const sinceGesture = (first.performanceMs - gestureMs) / 1000;
  assert.ok(first.demoSeconds >= 40 - 0.001 && first.demoSeconds <= 40 + sinceGesture + 0.01,
            `${JSON.stringify(first)}, ${(1000 * sinceGesture).toFixed(1)} ms after the gesture`);
}

test('the engine plays in the page from the link\'s start', async () => {
  const player = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  try {
    const {page, log} = await openPage(player.browser);
    // The soundtrack comes from the program: the visit downloads no second copy.
    const fetched = [];
    page.on('request', (request) => fetched.push(new URL(request.url()).pathname));
    await playFrom40(page, log);
    const played = await page.evaluate(() => ({state: lumox.state, first: lumox.firstFrame,
                                               gestureMs: lumox.timings.gestureMs,
                                               canvas: document.getElementById('picture').width}));
    assert.equal(played.state, 'playing', log.join('\n'));
    assertFromStart(played.first, played.gestureMs);
    assert.ok(!fetched.some((name) => name.endsWith('.mp3')), fetched.join(', '));
    // The bar moved through the program's stages as each ended, in start-up order, not all at
    // once at the end.
    const stages = await page.evaluate(() => lumox.timings.stages);
    const order = ['wasm', 'scene', 'images', 'pipelines', 'fonts', 'analysis'];
    for (let i = 1; i < order.length; i++) {
      assert.ok(stages[order[i]] >= stages[order[i - 1]], JSON.stringify(stages));
    }
    assert.ok(stages.pipelines - stages.scene > 10, JSON.stringify(stages));
    // The screenshot shows the canvas the engine drew: the picture is not black in the middle.
    const shot = await page.screenshot({encoding: 'base64', clip: {x: 300, y: 250, width: 200,
                                                                   height: 100}});
    assert.ok(shot.length > 2000, 'a picture, not a flat colour');
    // Escape pauses the music; the next start plays from the link's start again.
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => ({state: lumox.state, playing: lumox.clock.playing})),
                     {state: 'ready', playing: false}, log.join('\n'));
    await page.keyboard.press('Space');
    await page.waitForFunction(() => lumox.firstFrame, {timeout: kTimeoutMs});
    const again = await page.evaluate(() => ({first: lumox.firstFrame,
                                              gestureMs: lumox.timings.gestureMs}));
    assertFromStart(again.first, again.gestureMs);
    await page.close();
  } finally {
    await player.close();
  }
});

// ?offset=: the program's frames draw the music's time less the offset: a frame drawn through
// the host lies between the page clock's own readings just before and after it, less the
// offset (2 ms either side for the two readers' rounding).
test('the picture trails the music by ?offset=', async () => {
  const player = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  try {
    for (const offsetMs of [0, 150, -40]) {
      const {page, log} = await openPage(player.browser);
      await playFrom40(page, log, `&offset=${offsetMs}`);
      const read = await page.evaluate(() => {
        const before = lumox.clock.position(performance.now());
        const drawn = lumox.host.frame(performance.now());
        return {before, drawn, after: lumox.clock.position(performance.now())};
      });
      const offset = offsetMs / 1000;
      console.log(`?offset=${offsetMs}: the picture ` +
                  `${((read.before - read.drawn) * 1000).toFixed(1)} to ` +
                  `${((read.after - read.drawn) * 1000).toFixed(1)} ms behind the music`);
      assert.ok(read.drawn >= read.before - offset - 0.002 &&
                read.drawn <= read.after - offset + 0.002,
                `?offset=${offsetMs}: ${JSON.stringify(read)}`);
      await page.close();
    }
  } finally {
    await player.close();
  }
});

// An rgba16float half as a number.
function halfToFloat(h) {
  const exponent = (h >> 10) & 31;
  const mantissa = h & 1023;
  const sign = h >> 15 ? -1 : 1;
  if (exponent === 0) return sign * mantissa * 2 ** -24;
  if (exponent === 31) return mantissa ? NaN : sign * Infinity;
  return sign * (1 + mantissa / 1024) * 2 ** (exponent - 15);
}

// The "music" input of the playing page, read through its host's hook, against the native
// program's analysis of the same track (tools/content/music_levels from the native build, run
// here) at three demo times: every band's level and the loudness within 2/255 at the same time,
// and the offset where the two agree best (searched a quarter hop at a time, two hops either
// side) within one analysis hop.
test('the music input in the page equals the native analysis', async (t) => {
  const tool = path.join(process.env.LUMOX_NATIVE_BIN || path.join(root, 'build/bin'),
                         'music_levels');
  if (!fs.existsSync(tool)) {
    t.skip(`no native ${tool}: build the native program first`);
    return;
  }
  const kHop = 512 / 44100;  // the soundtrack's analysis hop at its 44.1 kHz
  const kQuarters = 8;
  const kTexelTolerance = 2 / 255;
  const times = [12.3, 61.7, 140.2];
  const {page, log} = await openPage(chrome.browser);
  await page.goto(`${server.url}index.html?res=90`);
  await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                             {timeout: kTimeoutMs});
  const halves = await page.evaluate((at) => at.map((seconds) => lumox.host.musicTexels(seconds)),
                                     times);
  await page.close();
  for (let i = 0; i < times.length; ++i) {
    assert.ok(halves[i], `no music texels at ${times[i]} s\n${log.join('\n')}`);
    const values = halves[i].map(halfToFloat);
    const browser = [values[2048], ...Array.from({length: 512}, (_, x) => values[4 * x])];
    // Lines of "t loudness onset kick kick_onset hats level_0 ... level_511".
    const from = times[i] - kQuarters * kHop / 4;
    const lines = execFileSync(tool, [String(from), String(times[i] + (kQuarters + 0.5) * kHop / 4),
                                      String(kHop / 4), '--bands', '0', '511'],
                               {encoding: 'utf8'}).trim().split('\n');
    assert.equal(lines.length, 2 * kQuarters + 1);
    const worst = lines.map((line) => {
      const fields = line.trim().split(/\s+/).map(Number);
      const native = [fields[1], ...fields.slice(6)];
      return Math.max(...native.map((v, k) => Math.abs(v - browser[k])));
    });
    const best = worst.indexOf(Math.min(...worst));
    const offset = (best - kQuarters) * kHop / 4;
    console.log(`music at ${times[i]} s: worst difference ${(worst[kQuarters] * 255).toFixed(2)}/255 ` +
                `at the same time; best offset ${(offset * 1000).toFixed(2)} ms ` +
                `(${(worst[best] * 255).toFixed(2)}/255)`);
    assert.ok(worst[kQuarters] <= kTexelTolerance, `${times[i]} s: ${worst[kQuarters] * 255}/255`);
    assert.ok(Math.abs(offset) <= kHop, `${times[i]} s: best offset ${offset} s`);
  }
});

// A lost GPU device (sleep and resume, a driver reset; here destroyed through the page's test
// hook while playing from 40 s) is made anew from a new adapter while the music plays on: the
// frames go on at the music's position, not restarted and not frozen, with no message. When no
// new device can be made, the page shows the loss and why.
test('a lost GPU device is made anew and the picture goes on with the music', async () => {
  // The goal is a second; how close the shared machine comes is device_loss_bench.cjs's to
  // measure (0.6 to 1.1 s at a load average of 5 to 6 here). This bound only catches a rebuild
  // that waits for something it should not (the old device, the warm-up draws, a timeout).
  const kResumeLimitMs = 3000;
  const player = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  // The page's WebGPU check and the program's start each take an adapter; later ones get none.
  const noThirdAdapter = () => {
    const request = GPU.prototype.requestAdapter;
    let adapters = 0;
    GPU.prototype.requestAdapter = function(...options) {
      return ++adapters <= 2 ? request.apply(this, options) : Promise.resolve(null);
    };
  };
  const cases = [
    {name: 'a new device', comesBack: true},
    {name: 'no adapter for a new device', setup: noThirdAdapter, comesBack: false,
     shown: /GPU device lost \(destroyed\).*A new GPU device could not be made: No GPU adapter/},
  ];
  try {
    for (const {name, setup, comesBack, shown} of cases) {
      const {page, log} = await openPage(player.browser);
      if (setup) await page.evaluateOnNewDocument(setup);
      await playFrom40(page, log);
      const before = await page.evaluate(() => {
        const lastFrame = lumox.lastFrame;
        const lostMs = performance.now();
        lumox.test.loseDevice();
        return {lastFrame, lostMs};
      });
      await page.waitForFunction(() => lumox.timings.deviceLosses.length > 0 ||
                                       lumox.state !== 'playing', {timeout: kTimeoutMs});
      const after = await page.evaluate(() => ({
        state: lumox.state,
        loss: lumox.timings.deviceLosses[0],
        failure: document.getElementById('stage-label').textContent,
      }));
      if (!comesBack) {
        console.log(`${name}: ${after.failure}`);
        assert.equal(after.state, 'failed', `${name}\n${log.join('\n')}`);
        assert.match(after.failure, shown, name);
        await page.close();
        continue;
      }
      assert.equal(after.state, 'playing', `${name}: ${after.failure}\n${log.join('\n')}`);
      assert.equal(after.failure, '', name);
      const {loss} = after;
      const gapMs = loss.resumedMs - before.lostMs;
      // The music ran on meanwhile: the first new frame is at the clock's time, as far past the
      // last old one as the wall clock went.
      const expected = before.lastFrame.demoSeconds +
          (loss.resumedMs - before.lastFrame.performanceMs) / 1000;
      console.log(`${name}: lost at ${before.lastFrame.demoSeconds.toFixed(3)} s; new device ` +
                  `ready after ${(loss.rebuiltMs - before.lostMs).toFixed(0)} ms, picture back ` +
                  `after ${gapMs.toFixed(0)} ms at ${loss.demoSeconds.toFixed(3)} s ` +
                  `(the music at ${expected.toFixed(3)} s)`);
      assert.ok(gapMs < kResumeLimitMs,
                `${name}: the picture came back after ${gapMs} ms\n${log.join("\n")}`);
      assert.ok(Math.abs(loss.demoSeconds - expected) < 0.1, JSON.stringify({before, loss}));
      // Not frozen: the frames go on with the music on the new device.
      await page.waitForFunction((resumed) => lumox.lastFrame.demoSeconds > resumed + 0.3,
                                 {timeout: kTimeoutMs}, loss.demoSeconds);
      assert.equal(await page.evaluate(() => lumox.state), 'playing', log.join('\n'));
      const shot = await page.screenshot({encoding: 'base64', clip: {x: 300, y: 250, width: 200,
                                                                     height: 100}});
      assert.ok(shot.length > 2000, `${name}: a picture, not a flat colour`);
      assert.ok(!log.some((line) => line.startsWith('console.error')), log.join('\n'));
      await page.close();
    }
  } finally {
    await player.close();
  }
});

test('the page links the notices, every licence text and the LGPL sources', async () => {
  const {page, log} = await openStill('?still=1&res=90');
  const found = await page.evaluate(async () => {
    const linked = Array.from(document.querySelectorAll('#credits a'), (a) => a.href);
    const listed = async (url) => {
      const text = await (await fetch(url)).text();
      return Array.from(new DOMParser().parseFromString(text, 'text/html').querySelectorAll('a'),
                        (a) => a.getAttribute('href'));
    };
    const licences = await listed('licenses/index.html');
    const sources = await listed('sources/index.html');
    const reachable = await Promise.all([...linked, ...licences.map((f) => `licenses/${f}`),
                                         ...sources.map((f) => `sources/${f}`)]
        .map(async (url) => (await fetch(url, {method: 'HEAD'})).ok));
    return {linked, licences, sources, allReachable: reachable.every(Boolean)};
  });
  assert.ok(found.allReachable, JSON.stringify(found));
  for (const link of ['THIRD-PARTY.txt', 'LICENSE.txt', 'licenses/index.html',
                      'sources/index.html']) {
    assert.ok(found.linked.some((href) => href.endsWith(link)), `the page links ${link}`);
  }
  // Every library the wasm holds, each with its copyright record, and the run-time's.
  for (const name of ['yaml-cpp', 'libdeflate', 'libjpeg-turbo', 'freetype', 'harfbuzz',
                      'mpg123', 'lame', 'libsndfile', 'kissfft', 'fmtlib',
                      'spdlog', 'libstb']) {
    assert.ok(found.licences.some((file) => file.startsWith(`${name}_`) &&
                                            file.endsWith('/copyright.txt')), name);
  }
  assert.ok(found.licences.includes('emscripten/copyright.txt'));
  assert.ok(found.licences.includes('lumox/LICENSE.txt'));
  for (const pkg of ['mpg123', 'lame', 'libsndfile']) {
    assert.ok(found.sources.some((file) => file.startsWith(`${pkg}_`) && file.endsWith('.dsc')),
              `${pkg}'s source package\n${log.join('\n')}`);
  }
  assert.ok(found.sources.includes('lumox.tar.gz'));
  await page.close();
});

test('bad values in the link get the native messages and are ignored', async () => {
  // A valid ?res first, so that the rejected one leaves it, as a rejected --res does.
  const kRes = "Error: '--res' expects a valid positive number (u32).";
  const kStart = "Error: '--start' expects a number of seconds (0 or more, e.g. 12.5).";
  const kStill = "Error: '--still' expects a number of seconds (0 or more, e.g. 12.5).";
  const cases = [
    {query: '?res=90&res=abc', message: kRes},
    {query: '?res=90&res=0', message: kRes},
    {query: '?res=90&start=-1', message: kStart},
  ];
  for (const {query, message} of cases) {
    // Playing: the start screen shows the message.
    const {page, log} = await openPage(chrome.browser);
    await page.goto(`${server.url}index.html${query}`);
    await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                               {timeout: kTimeoutMs});
    const shown = await page.evaluate(() => ({
      state: lumox.state,
      messages: document.getElementById('messages').hidden ? '' :
          document.getElementById('messages').textContent,
    }));
    assert.equal(shown.state, 'ready', `${query}\n${log.join('\n')}`);
    assert.ok(shown.messages.includes(message), `${query}: on the page: ${shown.messages}`);
    assert.ok(log.some((line) => line === `console.error: ${message}`), `${query}: in the console`);
    await page.close();
    // A still from the same link keeps the valid height.
    const still = await openStill(`${query}&still=1`);
    assert.equal(still.shown.state, 'still', `${query}\n${still.log.join('\n')}`);
    assert.equal((await stillPixels(still.page)).height, 90, query);
    await still.page.close();
  }
  // A rejected ?still is reported and the page plays instead.
  const {page, log} = await openPage(chrome.browser);
  await page.goto(`${server.url}index.html?res=90&still=-1`);
  await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                             {timeout: kTimeoutMs});
  assert.equal(await page.evaluate(() => lumox.state), 'ready', log.join('\n'));
  assert.ok(log.some((line) => line === `console.error: ${kStill}`), log.join('\n'));
  await page.close();
});

test('failures are shown on the page with their reason', async (t) => {
  const brokenSite = fs.mkdtempSync(path.join(os.tmpdir(), 'lumox-site-'));
  fs.cpSync(site, brokenSite, {recursive: true});
  fs.writeFileSync(path.join(brokenSite, 'lumox.wasm'), 'not a WebAssembly module');
  const broken = await serveFolder(brokenSite);
  const missingSite = fs.mkdtempSync(path.join(os.tmpdir(), 'lumox-site-'));
  fs.cpSync(site, missingSite, {recursive: true});
  fs.rmSync(path.join(missingSite, 'lumox.wasm'));
  const missing = await serveFolder(missingSite);
  const noGpu = await launchChromium({webgpu: false});
  t.after(async () => {
    await noGpu.close();
    await broken.close();
    await missing.close();
    fs.rmSync(brokenSite, {recursive: true, force: true});
    fs.rmSync(missingSite, {recursive: true, force: true});
  });
  const replaced = (assets) => ({
    function: (replacements) => { window.Module = {lumoxTestAssets: replacements}; },
    argument: assets,
  });
  const cases = [
    {name: 'no WebGPU', browser: noGpu.browser, shown: /needs WebGPU.*Chrome and Edge 113/},
    {name: 'a browser without navigator.gpu',
     setup: {function: () => {
       Object.defineProperty(Navigator.prototype, 'gpu', {get: () => undefined});
     }},
     shown: /needs WebGPU.*Chrome and Edge 113/},
    {name: 'a scene that does not parse',
     setup: replaced({'assets/scene.yml': 'phases: [\n  {name: broken\n'}),
     shown: /scene\.yml/},
    {name: 'a shader that does not compile',
     setup: replaced({'assets/shaders/black.wgsl': 'fn broken( {'}),
     shown: /assets\/shaders\/black\.wgsl:\d+:\d+ error/},
    {name: 'a wasm that does not compile', url: broken.url, shown: /CompileError/},
    {name: 'a wasm that is not there', url: missing.url, shown: /wasm/i},
  ];
  for (const {name, browser, url, setup, shown: expected} of cases) {
    const {page, log, shown} = await openStill('?still=1&res=90', {browser, url, setup});
    console.log(`${name}: ${shown.failure}`);
    assert.equal(shown.state, 'failed', `${name}\n${log.join('\n')}`);
    assert.match(shown.failure, expected, name);
    // Every failure reaches the console too.
    assert.ok(log.some((line) => line.startsWith('console.error') &&
                                 line.includes(shown.failure.slice(0, 40))), `${name}: console`);
    await page.close();
  }
});
