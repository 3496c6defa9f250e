// Start-up of the browser page in headless Chromium at ?res=270: from navigation to the page
// reporting ready (with when each stage finished) and from the gesture to the first frame and to
// the first frame with sound (the first that shows the music moving), against baselines measured
// in the same run: the native program's start to its first presented frame at --res 270 (under a
// private Xvfb on lavapipe, with its own split of the start-up), the soundtrack fetched and
// decoded alone in a blank page (what the page must at least wait for), and the display's frame
// interval. Prints medians and ratios; asserts nothing about speed.
//
// Usage: node tests/web/page_bench.cjs <folder made by tests/web/page_run.sh> [rounds, 5]
//        [native build folder, default build]   (LUMOX_BENCH_NATIVE=0 leaves the native run out)
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {serveFolder, launchChromium, openPage} = require('./browser.cjs');

const root = path.resolve(__dirname, '../..');
const out = path.resolve(process.argv[2] || 'build-web/page-tests');
const rounds = Number(process.argv[3] || 5);
const nativeBin = path.resolve(process.argv[4] || path.join(root, 'build'), 'bin');
const kNativeTimeoutMs = 120000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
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

async function pageRound(server, chrome) {
  const {page} = await openPage(chrome.browser);
  try {
    await page.goto(`${server.url}LICENSE.txt`);
    const decodeMs = await page.evaluate(async () => {
      const start = performance.now();
      const bytes = await (await fetch('dark.mp3', {cache: 'no-store'})).arrayBuffer();
      await new AudioContext().decodeAudioData(bytes);
      return performance.now() - start;
    });
    await page.goto(`${server.url}index.html?res=270`);
    await page.waitForFunction(() => window.lumox && lumox.state === 'ready', {timeout: 60000});
    const timings = await page.evaluate(() => lumox.timings);
    await page.keyboard.press('Space');
    // The frames after the gesture: the first, the first with the music moving, then the interval.
    const frames = await page.evaluate(() => new Promise((resolve) => {
      const stamps = [];
      let sound = null;
      const tick = (ms) => {
        const first = lumox.firstFrame;
        if (first && sound === null && lumox.lastFrame.demoSeconds > first.demoSeconds) {
          sound = lumox.lastFrame.performanceMs;
        }
        if (first) stamps.push(ms);
        if (sound === null || stamps.length < 30) requestAnimationFrame(tick);
        else resolve({first: first.performanceMs - lumox.timings.gestureMs,
                      sound: sound - lumox.timings.gestureMs,
                      interval: (stamps.at(-1) - stamps[0]) / (stamps.length - 1)});
      };
      requestAnimationFrame(tick);
    }));
    return {decodeMs, readyMs: timings.readyMs, stages: timings.stages, ...frames};
  } finally {
    await page.close();
  }
}

(async () => {
  const native = process.env.LUMOX_BENCH_NATIVE !== '0';
  if (native && !fs.existsSync(path.join(nativeBin, 'lumox'))) {
    throw new Error(`${nativeBin}/lumox not found: build the native program or pass its folder`);
  }
  const server = await serveFolder(path.join(out, 'site'));
  const chrome = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  const runs = {page: [], native: []};
  try {
    // Interleaved, so a busy moment of the shared machine hits both alike.
    for (let round = 0; round < rounds; ++round) {
      runs.page.push(await pageRound(server, chrome));
      if (native) runs.native.push(await nativeFirstFrame());
    }
  } finally {
    await chrome.close();
    await server.close();
  }
  const ms = (value) => `${value.toFixed(1)} ms`;
  const of = (key) => median(runs.page.map((run) => run[key]));
  const decode = of('decodeMs');
  const interval = of('interval');
  const ready = of('readyMs');
  console.log(`median of ${rounds} rounds, ?res=270`);
  console.log(`baselines: fetch and decode the soundtrack alone ${ms(decode)}; ` +
              `frame interval ${ms(interval)}`);
  if (native) {
    const nativeFirst = median(runs.native.map((run) => run.firstFrameMs));
    console.log(`native program to its first presented frame (--res 270, lavapipe) ` +
                `${ms(nativeFirst)}; its start-up: ` +
                Object.keys(runs.native[0].split).map((name) => `${name} ${
                    ms(median(runs.native.map((run) => run.split[name] ?? 0)))}`).join(', '));
    console.log(`navigation to ready ${ms(ready)}: ${(ready / nativeFirst).toFixed(2)}x the ` +
                `native first frame, ${(ready / decode).toFixed(2)}x the decode alone`);
  } else {
    console.log(`navigation to ready ${ms(ready)}: ${(ready / decode).toFixed(2)}x the decode alone`);
  }
  const stages = [...new Set(runs.page.flatMap((run) => Object.keys(run.stages)))];
  if (!fs.existsSync(path.join(out, 'site', 'lumox.js'))) {
    console.log('  (the site has no lumox.js: the stand-in picture runs, and the stages of the ' +
                'engine are reported done once the page knows it has none)');
  }
  console.log('  where it goes (each stage done at, after navigation): ' + stages.map((stage) =>
      `${stage} ${ms(median(runs.page.map((run) => run.stages[stage] ?? NaN)))}`).join(', '));
  console.log(`gesture to first frame ${ms(of('first'))}: ` +
              `${(of('first') / interval).toFixed(2)}x a frame interval`);
  console.log(`gesture to first frame with sound ${ms(of('sound'))}: ` +
              `${(of('sound') / interval).toFixed(2)}x a frame interval`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
