// The browser page in headless Chromium: the start screen (against the README's picture of it)
// and its failures, the query as the program's arguments, the music clock against
// performance.now() and against what the output plays, the keys and full-screen, a hidden tab,
// and the decoder's first sample against the native decoder's.
//
// Usage: node tests/web/page_test.cjs <folder made by tests/web/page_run.sh>
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const {serveFolder, launchChromium, openPage} = require('./browser.cjs');

const out = path.resolve(process.argv[2] || 'build-web/page-tests');
const root = path.resolve(__dirname, '../..');
const kTimeoutMs = 60000;
// How long a step (a key, a full-screen change, the output suspending) may take to show its
// effect on a loaded machine; waits end as soon as it shows.
const kSettleMs = 10000;
const kFrameSeconds = 1 / 60;
// The README's picture of the start screen. LUMOX_UPDATE_SCREENSHOT=1 renews it from the page;
// otherwise the page is checked against it: a pixel differs when a channel is off by more than
// kPixelTolerance, and at most kDifferingShare of them may (anti-aliasing, not a lost element).
const kScreenshot = path.join(root, 'docs/web-start-screen.png');
const kPixelTolerance = 16;
const kDifferingShare = 0.01;
// Sound without a click, as a viewer's gesture would allow.
const kAudioFlags = ['--autoplay-policy=no-user-gesture-required'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let server;
let chrome;
test.before(async () => {
  server = await serveFolder(path.join(out, 'site'));
  chrome = await launchChromium({args: kAudioFlags});
});
test.after(async () => {
  await chrome?.close();
  await server?.close();
});

// Where the output's own timeline stands against performance.now(), in seconds: the context time
// it presents less the performance time at which it does. The music heard runs on that timeline.
// It steps when the output drops a burst, as a fake output does when its thread runs late on a
// loaded machine (10 ms in Chromium); the clock, and the picture, rightly step with the music.
function defineOutputLine() {
  window.outputLine = () => {
    const stamp = lumox.clock.context.getOutputTimestamp();
    return stamp.contextTime - stamp.performanceTime / 1000;
  };
}

// Opens the page with `query` and waits until it is ready to start (or has failed).
async function openDemo(query = '', browser = chrome.browser) {
  const {page, log} = await openPage(browser);
  await page.evaluateOnNewDocument(defineOutputLine);
  await page.goto(`${server.url}index.html${query}`);
  await page.waitForFunction(() => window.lumox && window.lumox.state !== 'loading',
                             {timeout: kTimeoutMs});
  return {page, log};
}

// Until the music is heard the clock holds the start position (the first sample is scheduled
// ahead and then passes through the output's latency); a frame that shows a later time shows
// music being heard.
const musicHeard = () => lumox.state === 'playing' && lumox.lastFrame !== null &&
                         lumox.lastFrame.demoSeconds > lumox.firstFrame.demoSeconds;

// A key press as the viewer's gesture; returns once a frame shows music being heard.
async function startDemo(page) {
  await page.keyboard.press('Space');
  await page.waitForFunction(musicHeard, {timeout: kTimeoutMs});
}

// Whether `condition(arg)` holds in the page within kSettleMs.
const settles = (page, condition, arg) =>
  page.waitForFunction(condition, {timeout: kSettleMs}, arg).then(() => true, () => false);

// The first frame drawn after `performanceMs`, with the output's timeline then (on pages opened by
// openDemo).
const frameAfter = (page, performanceMs) => page.waitForFunction(
    (after) => lumox.lastFrame && lumox.lastFrame.performanceMs > after &&
               {...lumox.lastFrame, outputSeconds: window.outputLine?.()},
    {timeout: kTimeoutMs}, performanceMs).then((handle) => handle.jsonValue());

const state = (page) => page.evaluate(() => ({
  state: lumox.state,
  startScreen: !document.getElementById('start-screen').hidden,
  fullscreen: document.fullscreenElement !== null,
}));

async function withLog(log, body) {
  try {
    await body();
  } catch (error) {
    error.message += '\n' + log.join('\n');
    throw error;
  }
}

test('the query becomes the program\'s argument list', async () => {
  const {page, log} = await openDemo();
  const cases = [
    {query: '', args: [], offsetMs: 0},
    {query: '?res=720', args: ['--res', '720'], offsetMs: 0},
    {query: '?res=720&start=42.5&offset=40', args: ['--res', '720', '--start', '42.5'], offsetMs: 40},
    {query: 'start=1&res=720&res=480', args: ['--start', '1', '--res', '720', '--res', '480'],
     offsetMs: 0},
    // A bare key is the option without a value, as a trailing --res is.
    {query: '?res', args: ['--res'], offsetMs: 0},
    {query: '?res=', args: ['--res', ''], offsetMs: 0},
    // "+" stays a plus sign; percent escapes decode.
    {query: '?res=+720', args: ['--res', '+720'], offsetMs: 0},
    {query: '?res=%37%32%30', args: ['--res', '720'], offsetMs: 0},
    // Values the parser rejects are handed over as written, for its messages.
    {query: '?res=abc&res=0&start=-1', args: ['--res', 'abc', '--res', '0', '--start', '-1'],
     offsetMs: 0},
    {query: '?res=%zz', args: ['--res', '%zz'], offsetMs: 0},
    {query: '?foo=1&help&still=3', args: [], offsetMs: 0},
    {query: '?offset=-25.5', args: [], offsetMs: -25.5},
    {query: '?offset=abc', args: [], offsetMs: 0,
     messages: ["Error: 'offset' expects a number of milliseconds."]},
    {query: '?offset', args: [], offsetMs: 0,
     messages: ["Error: 'offset' expects a number of milliseconds."]},
  ];
  const heights = [
    {screenCss: 1440, ratio: 1, height: 1080},
    {screenCss: 800, ratio: 1, height: 800},
    {screenCss: 600, ratio: 1.5, height: 900},
    {screenCss: 900, ratio: 2, height: 1080},
    {screenCss: 0, ratio: 0, height: 1080},
  ];
  await withLog(log, async () => {
    const results = await page.evaluate(async (cases, heights) => {
      const module = await import('./page_arguments.js');
      return {
        queries: cases.map(({query}) => module.queryToArguments(query)),
        withDefault: module.queryToArguments('?res=abc', 900),
        heights: heights.map(({screenCss, ratio}) => module.defaultRenderHeight(screenCss, ratio)),
      };
    }, cases, heights);
    cases.forEach((expected, i) => {
      assert.deepEqual(results.queries[i], {arguments: expected.args, offsetMs: expected.offsetMs,
                                            messages: expected.messages || []}, expected.query);
    });
    // The default height goes first, so a rejected ?res keeps it.
    assert.deepEqual(results.withDefault.arguments, ['--res', '900', '--res', 'abc']);
    heights.forEach((expected, i) => assert.equal(results.heights[i], expected.height,
                                                  JSON.stringify(expected)));
    // The page hands the list to the program as its arguments.
    const handed = await page.evaluate(() => Module.arguments);
    assert.deepEqual(handed, ['--res', String(await page.evaluate(
        () => Math.min(1080, Math.round(screen.height * devicePixelRatio))))]);
  });
  await page.close();
});

test('the start screen: title, icon, credits, progress and the prompt', async () => {
  const {page, log} = await openDemo();
  await withLog(log, async () => {
    const shown = await page.evaluate(async () => ({
      title: document.title,
      icon: (await fetch(document.querySelector('link[rel=icon]').href)).ok,
      heading: document.querySelector('h1').textContent,
      credits: document.getElementById('credits').textContent,
      progress: document.getElementById('progress').getAttribute('aria-valuenow'),
      prompt: document.getElementById('start-prompt').hidden ? '' :
          document.getElementById('start-prompt').textContent,
      notices: (await fetch('THIRD-PARTY.txt')).ok && (await fetch('LICENSE.txt')).ok,
    }));
    assert.equal(shown.title, 'qvx^lumox');
    assert.equal(shown.heading, 'qvx^lumox');
    assert.ok(shown.icon, 'the icon loads');
    assert.match(shown.credits, /Music: .*dark/);
    assert.match(shown.credits, /Fonts: .*Square.*Pixelary/s);
    assert.ok(shown.notices, 'the notices load');
    assert.equal(shown.progress, '100');
    assert.equal(shown.prompt, 'click or press a key to start');
    await checkScreenshot(page);
  });
  await page.close();
});

// Takes the start screen at 800 x 600 once its progress bar has finished moving, and renews the
// README's picture or compares the page with it.
async function checkScreenshot(page) {
  await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  const taken = await page.screenshot({path: path.join(out, 'start_screen.png')});
  if (process.env.LUMOX_UPDATE_SCREENSHOT === '1') {
    fs.writeFileSync(kScreenshot, taken);
    console.log(`renewed ${path.relative(root, kScreenshot)}`);
    return;
  }
  const compared = await page.evaluate(async (takenPng, referencePng, tolerance) => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [a, b] = await Promise.all([pixels(takenPng), pixels(referencePng)]);
    if (a.width !== b.width || a.height !== b.height) {
      return {size: `${a.width} x ${a.height} against ${b.width} x ${b.height}`};
    }
    let differing = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      if (Math.abs(a.data[i] - b.data[i]) > tolerance ||
          Math.abs(a.data[i + 1] - b.data[i + 1]) > tolerance ||
          Math.abs(a.data[i + 2] - b.data[i + 2]) > tolerance) ++differing;
    }
    return {share: differing / (a.width * a.height)};
  }, taken.toString('base64'), fs.readFileSync(kScreenshot).toString('base64'), kPixelTolerance);
  const renew = 'LUMOX_UPDATE_SCREENSHOT=1 renews it after a deliberate change';
  assert.equal(compared.size, undefined, `the start screen's size: ${compared.size}`);
  assert.ok(compared.share <= kDifferingShare,
            `the start screen differs from ${path.relative(root, kScreenshot)} in ` +
            `${(100 * compared.share).toFixed(2)}% of its pixels (${renew})`);
}

test('failures are shown on the page', async () => {
  const noGpu = await launchChromium({webgpu: false, args: kAudioFlags});
  const cases = [
    {name: 'no WebGPU', browser: noGpu.browser, shown: /needs WebGPU.*Chrome/},
    {name: 'the music does not load', browser: chrome.browser, missing: 'dark.mp3',
     shown: /^music: dark\.mp3: HTTP 404$/},
    {name: 'the music does not decode', browser: chrome.browser, garbled: 'dark.mp3',
     shown: /^music: dark\.mp3 does not decode/},
  ];
  try {
    for (const c of cases) {
      const {page, log} = await openPage(c.browser);
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (c.missing && request.url().endsWith(c.missing)) request.respond({status: 404, body: ''});
        else if (c.garbled && request.url().endsWith(c.garbled)) request.respond({status: 200, body: 'not an mp3'});
        else request.continue();
      });
      await page.goto(`${server.url}index.html`);
      await page.waitForFunction(() => window.lumox && window.lumox.state === 'failed',
                                 {timeout: kTimeoutMs});
      const text = await page.evaluate(() => document.getElementById('stage-label').textContent);
      assert.match(text, c.shown, `${c.name}\n${log.join('\n')}`);
      await page.close();
    }
  } finally {
    await noGpu.close();
  }
});

test('the program gets the query as its arguments; its lines and failures are shown', async () => {
  const cases = [
    {name: 'a program that starts', site: 'site-program', query: '?res=abc&start=-1&offset=7',
     lines: ['argument: abc', 'argument: --start', 'argument: -1', 'stub: a line to stderr'],
     state: 'ready'},
    {name: 'a wasm that does not load', site: 'site-no-wasm', query: '',
     state: 'failed', shown: /^The demo stopped: .*wasm/},
  ];
  for (const c of cases) {
    const site = await serveFolder(path.join(out, c.site));
    const {page, log} = await openPage(chrome.browser);
    try {
      await page.goto(`${site.url}index.html${c.query}`);
      await page.waitForFunction((wanted) => window.lumox && window.lumox.state === wanted,
                                 {timeout: kTimeoutMs}, c.state);
      await withLog(log, async () => {
        const shown = await page.evaluate(() => ({
          messages: document.getElementById('messages').textContent.split('\n'),
          label: document.getElementById('stage-label').textContent,
          progress: document.getElementById('progress').getAttribute('aria-valuenow'),
        }));
        for (const line of c.lines || []) {
          assert.ok(shown.messages.includes(line), `${c.name}: "${line}" on the page`);
          assert.ok(log.some((entry) => entry.endsWith(`: ${line}`)), `${c.name}: "${line}" logged`);
        }
        if (c.shown) assert.match(shown.label, c.shown, c.name);
        if (c.state === 'ready') {
          assert.equal(shown.progress, '100', c.name);
          await startDemo(page);
        }
      });
    } finally {
      await page.close();
      await site.close();
    }
  }
});

test('the canvas is the largest 21:9 box in the window, at its device pixels', async () => {
  const {page, log} = await openDemo();
  const cases = [
    {width: 800, height: 600, ratio: 1, canvas: [800, 343]},
    {width: 800, height: 600, ratio: 2, canvas: [1600, 686]},
    {width: 1000, height: 300, ratio: 1, canvas: [700, 300]},
    {width: 1000, height: 300, ratio: 1.5, canvas: [1050, 450]},
    {width: 2520, height: 1080, ratio: 1, canvas: [2520, 1080]},
  ];
  await withLog(log, async () => {
    await startDemo(page);
    for (const c of cases) {
      await page.setViewport({width: c.width, height: c.height, deviceScaleFactor: c.ratio});
      // The observer reports after layout, the ratio is checked at the next frame: two frames.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
          () => requestAnimationFrame(resolve))));
      const size = await page.evaluate(() => [document.getElementById('picture').width,
                                              document.getElementById('picture').height]);
      const name = `${c.width} x ${c.height} at ${c.ratio}`;
      assert.ok(Math.abs(size[0] - c.canvas[0]) <= 1 && Math.abs(size[1] - c.canvas[1]) <= 1,
                `${name}: ${size} instead of ${c.canvas}`);
    }
  });
  await page.close();
});

test('a click starts, a refused full-screen plays in the page, the end of the music is not the end',
     async () => {
  const {page, log} = await openPage(chrome.browser);
  await page.evaluateOnNewDocument(() => {
    Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('not allowed'));
  });
  await page.goto(`${server.url}index.html?start=227.5`);
  await page.waitForFunction(() => window.lumox && window.lumox.state === 'ready',
                             {timeout: kTimeoutMs});
  await withLog(log, async () => {
    await page.click('#start-screen');
    await page.waitForFunction(musicHeard, {timeout: kTimeoutMs});
    await sleep(1500);
    // The music has ended; frames go on, each at the last time.
    const frame = await frameAfter(page, await page.evaluate(() => performance.now()));
    const ended = await page.evaluate(() => ({
      duration: lumox.clock.durationSeconds,
      fullscreen: document.fullscreenElement !== null,
      state: lumox.state,
    }));
    assert.equal(ended.state, 'playing');
    assert.equal(ended.fullscreen, false);
    assert.equal(frame.demoSeconds, ended.duration, 'the picture keeps the last time');
    await page.keyboard.press('Escape');
    assert.equal((await state(page)).state, 'ready');
  });
  await page.close();
});

// Each frame's demo time less its performance.now(), from the first frame that shows music being
// heard: a frame drawn late reads the clock late, so the frame scheduler's lateness does not
// count. Its spread over the frames is the drift a viewer would see, once the steps of the
// output's own timeline are taken out (a burst the output drops delays the music heard, and the
// picture follows the music); what is left is the clock's own and must stay within one 60 Hz
// frame. Left out as well are the frames whose reading was itself late, counted and bounded:
// those for which the page's thread stalled between taking the frame's time and reading the
// output (the reading then finds a later stamp), and those drawn while the audio thread was late
// (the music they would show had not been rendered yet, so the clock holds at what had been).
// The raw spread is printed beside it.
test('over 10 s of play the demo time advances with performance.now() within a frame', async () => {
  const {page, log} = await openDemo('?start=20');
  await withLog(log, async () => {
    await startDemo(page);
    const frames = await page.evaluate(() => new Promise((resolve) => {
      // Each frame's reading: the output's stamp just before it and when the clock read it.
      const {host, clock} = lumox;
      const draw = host.frame.bind(host);
      const readStamp = clock.stamp.bind(clock);
      const seen = [];
      let readMs = null;
      clock.stamp = () => {
        readMs ??= performance.now();
        return readStamp();
      };
      host.frame = (performanceMs) => {
        const {contextTime, performanceTime} = clock.context.getOutputTimestamp();
        const renderedSeconds = clock.context.currentTime - contextTime;
        readMs = null;
        const demoSeconds = draw(performanceMs);
        seen.push({performanceMs, demoSeconds, contextTime, performanceTime, renderedSeconds,
                   readMs, outputSeconds: contextTime - performanceTime / 1000,
                   late: readMs - performanceMs > 2 ||
                         (performanceMs - performanceTime) / 1000 > renderedSeconds});
        return demoSeconds;
      };
      setTimeout(() => {
        host.frame = draw;
        delete clock.stamp;
        resolve(seen);
      }, 10500);
    }));
    assert.ok(frames.length > 100, `only ${frames.length} frames`);
    const first = frames[0];
    const last = frames.at(-1);
    assert.ok(last.performanceMs - first.performanceMs > 10000);
    const spreadOf = (values) => Math.max(...values) - Math.min(...values);
    const raw = frames.map((frame) => frame.demoSeconds - frame.performanceMs / 1000);
    const onTime = frames.filter((frame) => !frame.late);
    const own = onTime.map((frame) => frame.demoSeconds - frame.performanceMs / 1000 -
                                      frame.outputSeconds);
    const output = spreadOf(frames.map((frame) => frame.outputSeconds));
    let gap = 0;
    for (let i = 1; i < frames.length; ++i) {
      gap = Math.max(gap, frames[i].performanceMs - frames[i - 1].performanceMs);
    }
    const ms = (seconds) => `${(1000 * seconds).toFixed(2)} ms`;
    const at = (value) => ((onTime[own.indexOf(value)].performanceMs - first.performanceMs) /
                           1000).toFixed(2);
    const late = frames.length - onTime.length;
    console.log(`clock against performance.now() over ${
        ((last.performanceMs - first.performanceMs) / 1000).toFixed(1)} s, ${frames.length} frames: ` +
        `the clock's own spread ${ms(spreadOf(own))} (lowest at ${at(Math.min(...own))} s, ` +
        `highest at ${at(Math.max(...own))} s); raw ${ms(spreadOf(raw))}, of which the output's ` +
        `timeline stepped ${ms(output)}; ${late} frames read late; ` +
        `longest gap between frames ${gap.toFixed(1)} ms`);
    // The frames around the extremes, for a failure's message.
    const around = (value) => {
      const i = own.indexOf(value);
      return onTime.slice(Math.max(0, i - 2), i + 2).map((frame) => JSON.stringify(frame)).join('\n');
    };
    assert.ok(spreadOf(own) <= kFrameSeconds,
              `drifts ${spreadOf(own)} s; around the lowest:\n${around(Math.min(...own))}\n` +
              `around the highest:\n${around(Math.max(...own))}`);
    assert.ok(late <= frames.length / 20, `${late} of ${frames.length} frames read late`);
    assert.ok(first.demoSeconds > 20 && first.demoSeconds < 21, `starts at ${first.demoSeconds}`);
  });
  await page.close();
});

// The output is tapped by an analyser; each captured window is found in the decoded music by
// its samples, so the tap says which music the output was playing at that moment. The clock
// reports the heard music, which trails what the tap sees by the output's latency.
test('what the output plays is heard at the time the clock reports, within a frame', async () => {
  const {page, log} = await openDemo('?start=60');
  await withLog(log, async () => {
    await startDemo(page);
    const result = await page.evaluate(async () => {
      const clock = lumox.clock;
      const analyser = new AnalyserNode(clock.context, {fftSize: 2048});
      clock.output.connect(analyser);
      const captures = [];
      await new Promise((resolve) => {
        const end = performance.now() + 3000;
        const capture = () => {
          const now = performance.now();
          const samples = new Float32Array(analyser.fftSize);
          analyser.getFloatTimeDomainData(samples);
          captures.push({samples, clockSeconds: clock.position(now)});
          if (now < end) requestAnimationFrame(capture);
          else resolve();
        };
        requestAnimationFrame(capture);
      });
      // An onset: the loudest rise from the window's first quarter to its last.
      const rms = (data, from, to) => {
        let sum = 0;
        for (let i = from; i < to; ++i) sum += data[i] * data[i];
        return Math.sqrt(sum / (to - from));
      };
      for (const c of captures) {
        c.rise = rms(c.samples, 1536, 2048) / (rms(c.samples, 0, 512) + 1e-6);
      }
      // Windows that hold some music from their first sample (not the silence before the tap).
      const onsets = captures.filter((c) => rms(c.samples, 0, 512) > 0.005)
                             .sort((a, b) => b.rise - a.rise).slice(0, 3);
      const bytes = await (await fetch('dark.mp3')).arrayBuffer();
      const decoded = await new OfflineAudioContext(2, 1, clock.context.sampleRate).decodeAudioData(bytes);
      const left = decoded.getChannelData(0);
      const right = decoded.getChannelData(1);
      const rate = decoded.sampleRate;
      const found = onsets.map((c) => {
        // Where in the music the window ends: search half a second either side of the clock.
        const centre = Math.round(c.clockSeconds * rate);
        let best = {error: Infinity, end: 0};
        for (let end = centre - rate / 2; end < centre + rate / 2; ++end) {
          let error = 0;
          for (let i = 0; i < 2048 && error < best.error; i += 1) {
            const d = c.samples[i] - 0.5 * (left[end - 2048 + i] + right[end - 2048 + i]);
            error += d * d;
          }
          if (error < best.error) best = {error, end};
        }
        return {rise: c.rise, tapSeconds: best.end / rate, clockSeconds: c.clockSeconds,
                error: best.error};
      });
      return {found, latency: clock.latency()};
    });
    const {outputLatency, baseLatency} = result.latency;
    for (const onset of result.found) {
      const lead = onset.tapSeconds - onset.clockSeconds;
      console.log(`onset (rise ${onset.rise.toFixed(1)}x) at ${onset.tapSeconds.toFixed(4)} s: ` +
                  `the tap leads the clock by ${(1000 * lead).toFixed(1)} ms; output latency ` +
                  `${(1000 * outputLatency).toFixed(1)} ms + base ${(1000 * baseLatency).toFixed(1)} ms`);
      assert.ok(onset.error < 1e-3, `window not found in the music (error ${onset.error})`);
      // What the tap sees is heard after the output's latency: the clock must say so.
      assert.ok(Math.abs(lead - (outputLatency + baseLatency)) <= kFrameSeconds,
                `the clock is ${lead} s behind what plays`);
    }
  });
  await page.close();
});

test('a seek moves the clock and the picture there, and the music plays on from it', async () => {
  const {page, log} = await openDemo();
  const cases = [{to: 100}, {to: 5.25}, {to: 227.9}, {to: -3, expect: 0}, {to: 500, expect: 228}];
  await withLog(log, async () => {
    await startDemo(page);
    for (const c of cases) {
      const before = await page.evaluate((to) => {
        lumox.clock.seek(to);
        return {performanceMs: performance.now(), outputSeconds: outputLine()};
      }, c.to);
      await sleep(300);
      const frame = await frameAfter(page, before.performanceMs + 250);
      // The music heard since, less what the output dropped meanwhile.
      const expected = (c.expect ?? c.to) + (frame.performanceMs - before.performanceMs) / 1000 +
                       frame.outputSeconds - before.outputSeconds;
      const {duration, latency} = await page.evaluate(() => ({
        duration: lumox.clock.durationSeconds,
        latency: lumox.clock.latency().outputLatency + lumox.clock.latency().baseLatency,
      }));
      // The new sound is heard once scheduled (20 ms) and through the output's latency; from
      // then on the clock runs with the wall clock.
      const wanted = Math.min(expected, duration);
      const behind = wanted - frame.demoSeconds;
      assert.ok(behind >= -kFrameSeconds && behind <= 0.02 + latency + kFrameSeconds,
                `seek to ${c.to}: ${frame.demoSeconds} instead of about ${wanted}`);
    }
  });
  await page.close();
});

// What each step does, and what shows that it has taken effect (so the next step does not race
// it on a loaded machine). `fullscreen` is whether the page was full-screen before the step.
const kSteps = {
  KeyF: {run: (page) => page.keyboard.press('KeyF'),
         settled: (fullscreen) => (document.fullscreenElement !== null) !== fullscreen},
  // F twice in a row, the second while the first one's exit may still be under way.
  KeyFKeyF: {run: async (page) => {
    await page.keyboard.press('KeyF');
    await page.keyboard.press('KeyF');
  }, settled: (fullscreen) => (document.fullscreenElement !== null) === fullscreen},
  KeyS: {run: (page) => page.keyboard.press('KeyS'), settled: () => true},
  Escape: {run: (page) => page.keyboard.press('Escape'), settled: () => lumox.state === 'ready'},
  Space: {run: (page) => page.keyboard.press('Space'), settled: musicHeard},
  // A stop and the next start within one rendering step, before the browser reports that the
  // stop left full-screen.
  EscapeSpace: {run: async (page) => {
    await Promise.all([page.keyboard.down('Escape'), page.keyboard.down('Space')]);
    await page.keyboard.up('Escape');
    await page.keyboard.up('Space');
  }, settled: musicHeard},
  exitFullscreen: {run: (page) => page.evaluate(() => document.exitFullscreen()),
                   settled: () => document.fullscreenElement === null},
};

test('keys and full-screen', async () => {
  // Each case starts the demo, does its steps and expects where the page ends up; each start
  // comes right after the previous case's stop, before the browser has reported leaving
  // full-screen.
  const cases = [
    {name: 'Escape outside full-screen', steps: ['KeyF', 'Escape'], state: 'ready'},
    {name: 'Escape in full-screen', steps: ['Escape'], state: 'ready'},
    {name: 'document.exitFullscreen()', steps: ['exitFullscreen'], state: 'ready'},
    {name: 'F leaves full-screen and keeps playing', steps: ['KeyF'], state: 'playing',
     fullscreen: false},
    {name: 'F twice is full-screen again, playing', steps: ['KeyF', 'KeyF'], state: 'playing',
     fullscreen: true},
    {name: 'F twice at once is full-screen again, playing', steps: ['KeyFKeyF'], state: 'playing',
     fullscreen: true},
    {name: 'S writes its line and keeps playing', steps: ['KeyS'], state: 'playing',
     line: "console.log: 's' key pressed"},
    {name: 'Escape and a start at once', steps: ['EscapeSpace'], state: 'playing',
     fullscreen: true},
  ];
  // From ?start, less the picture's offset.
  const kStartSeconds = 42.4;
  const {page, log} = await openDemo('?start=42.5&offset=100');
  await withLog(log, async () => {
    for (const c of cases) {
      await startDemo(page);
      // The next start begins from ?start: its first frame shows ?start, or later by as much music
      // as was heard before the first frame came, never more than the time since the gesture.
      const {started, gestureMs} = await page.evaluate(
          () => ({started: lumox.firstFrame, gestureMs: lumox.timings.gestureMs}));
      const since = (started.performanceMs - gestureMs) / 1000;
      assert.ok(started.demoSeconds >= kStartSeconds - 1e-3 &&
                started.demoSeconds <= kStartSeconds + since + 1e-3,
                `${c.name}: started at ${started.demoSeconds}, ${since} s after the gesture`);
      assert.ok((await state(page)).fullscreen, `${c.name}: the gesture asks for full-screen`);
      for (const name of c.steps) {
        const fullscreen = (await state(page)).fullscreen;
        await kSteps[name].run(page);
        assert.ok(await settles(page, kSteps[name].settled, fullscreen), `${c.name}: ${name}`);
      }
      // Time for a change event still on its way to show up.
      await sleep(300);
      const now = await state(page);
      assert.equal(now.state, c.state, c.name);
      assert.equal(now.startScreen, c.state !== 'playing', c.name);
      if (c.fullscreen !== undefined) assert.equal(now.fullscreen, c.fullscreen, c.name);
      if (c.line) assert.ok(log.includes(c.line), c.name);
      if (c.state === 'playing') {
        const before = await page.evaluate(() => performance.now());
        const frame = await frameAfter(page, before + 200);
        assert.ok(frame.demoSeconds > started.demoSeconds + 0.2, `${c.name}: the clock goes on`);
        await page.keyboard.press('Escape');
        assert.ok(await settles(page, () => lumox.state === 'ready'), `${c.name}: Escape stops`);
      }
      assert.ok(await settles(page, () => lumox.clock.context.state === 'suspended'),
                `${c.name}: the music stops with the demo`);
    }
  });
  await page.close();
});

test('a tab hidden for 5 s shows the music\'s current position when shown again', async () => {
  const {page, log} = await openDemo('?start=100');
  await withLog(log, async () => {
    await startDemo(page);
    await page.keyboard.press('KeyF');  // out of full-screen: another tab would leave it
    const before = await frameAfter(page, await page.evaluate(() => performance.now()));
    const other = await chrome.browser.newPage();
    await other.bringToFront();
    await sleep(5000);
    const hidden = await page.evaluate(() => ({visibility: document.visibilityState,
                                               frame: lumox.lastFrame}));
    assert.equal(hidden.visibility, 'hidden');
    assert.ok(hidden.frame.performanceMs - before.performanceMs < 1000, 'no frames while hidden');
    await other.close();
    await page.bringToFront();
    const after = await frameAfter(page, hidden.frame.performanceMs);
    const wall = (after.performanceMs - before.performanceMs) / 1000;
    const moved = after.demoSeconds - before.demoSeconds;
    // The music heard moved with the wall time, less what the output dropped meanwhile.
    const heard = wall + after.outputSeconds - before.outputSeconds;
    console.log(`hidden tab: ${wall.toFixed(3)} s of wall time, ${heard.toFixed(3)} s of music ` +
                `heard, the picture moved ${moved.toFixed(3)} s`);
    assert.ok(wall > 5);
    assert.ok(Math.abs(moved - heard) <= kFrameSeconds, `moved ${moved} s in ${heard} s`);
    assert.equal((await state(page)).state, 'playing');
  });
  await page.close();
});

test('the page\'s decoder starts at the native decoder\'s first sample', async () => {
  const kFrames = 16384;
  const native = JSON.parse(execFileSync(path.join(out, 'native_decode_head'),
                                         [path.join(root, 'assets/dark.mp3'), String(kFrames)],
                                         {maxBuffer: 1 << 24}));
  const {page, log} = await openDemo();
  await withLog(log, async () => {
    const browser = await page.evaluate(async (rate, frames) => {
      const bytes = await (await fetch('dark.mp3')).arrayBuffer();
      const decoded = await new OfflineAudioContext(2, 1, rate).decodeAudioData(bytes);
      const left = decoded.getChannelData(0);
      const right = decoded.getChannelData(1);
      return {length: decoded.length,
              head: Array.from({length: frames}, (_, i) => 0.5 * (left[i] + right[i]))};
    }, native.rate, kFrames);
    // The lag that best lines up the browser's samples with the native ones, within 4096 frames
    // (the priming of an MP3 encoder is about 1100 to 2300).
    let best = {lag: 0, error: Infinity};
    for (let lag = -4096; lag <= 4096; ++lag) {
      let error = 0;
      for (let i = 4096; i < kFrames - 4096 && error < best.error; ++i) {
        const d = browser.head[i + lag] - native.head[i];
        error += d * d;
      }
      if (error < best.error) best = {lag, error};
    }
    console.log(`browser decoder against the native one: lag ${best.lag} frames, ` +
                `lengths ${browser.length} and ${native.frames}`);
    assert.equal(best.lag, 0, 'the clock would be off by the lag');
    assert.equal(browser.length, native.frames);
  });
  await page.close();
});
