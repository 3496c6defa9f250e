// The main thread's CPU time to record and submit one frame of the heaviest phase in the
// browser (the page's program, through the host's frame call: the clock's reading, the
// renderer's recording, the binding's calls into the browser's WebGPU and the submission; the
// GPU works on its own process) against the native figure measured in the same run
// (build/bin/render_bench cpu: the same renderer recording into Dawn on lavapipe). Both at a
// tiny render size (27 lines): recording does not depend on it. Goal: at most 2x. Prints the
// figures and asserts nothing.
//
// The browser times batches of frames inside one animation frame each (performance.now() is
// coarse in a page without cross-origin isolation) at the middle of every phase, and keeps the
// median batch per phase; the heaviest phase is the one with the largest median.
//
// Usage: node tests/web/program_bench.cjs [site folder, build-web/site] [native build, build]
'use strict';

const {execFileSync} = require('node:child_process');
const path = require('node:path');
const {serveFolder, launchChromium, openPage} = require('./browser.cjs');
const {scenePhases} = require('./scene_phases.cjs');

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const native = path.resolve(process.argv[3] || path.join(root, 'build'));
const kBatches = 9;
const kFramesPerBatch = 20;

// The middle of each phase, as the native bench takes it.
const phaseMiddles = () => scenePhases().map(({name, start, duration}) =>
  ({name, seconds: start + duration / 2}));

async function browserFrames() {
  const server = await serveFolder(site);
  const chrome = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  try {
    const {page, log} = await openPage(chrome.browser);
    // A small window, so the canvas the frames are copied to keeps SwiftShader's work short and
    // no backlog of GPU work holds the main thread.
    await page.setViewport({width: 160, height: 90});
    await page.goto(`${server.url}index.html?res=27`);
    await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                               {timeout: 120000});
    if (await page.evaluate(() => lumox.state) !== 'ready') throw new Error(log.join('\n'));
    await page.keyboard.press('Space');
    await page.waitForFunction(() => lumox.lastFrame !== null, {timeout: 60000});
    return await page.evaluate(async (phases, batches, perBatch) => {
      lumox.stop();  // the page's own frames stop; the bench calls the host itself
      const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      // The first round warms up (the JIT, each phase's first frames, the glyphs of its
      // text) and is dropped.
      let results = [];
      for (let round = 0; round < 2; ++round) {
        results = [];
        for (const {name, seconds} of phases) {
          await lumox.clock.play(seconds);
          const times = [];
          for (let b = 0; b < batches; ++b) {
            await nextFrame();
            const start = performance.now();
            for (let f = 0; f < perBatch; ++f) lumox.host.frame(performance.now());
            times.push((performance.now() - start) / perBatch);
          }
          lumox.clock.stop();
          times.sort((a, b) => a - b);
          results.push({name, seconds, ms: times[Math.floor(times.length / 2)]});
        }
      }
      return results;
    }, phaseMiddles(), kBatches, kFramesPerBatch);
  } finally {
    await chrome.close();
    await server.close();
  }
}

function nativeFrame() {
  const bench = path.join(native, 'bin/render_bench');
  const output = execFileSync(bench, ['cpu'], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit']});
  const found = output.match(/heaviest phase \((\d+) (.+?), \d+ passes\) ([\d.]+) ms/);
  if (!found) throw new Error(`render_bench printed no heaviest phase:\n${output}`);
  return {index: Number(found[1]), name: found[2], ms: Number(found[3])};
}

(async () => {
  const nativeResult = nativeFrame();
  const browser = await browserFrames();
  const heaviest = browser.reduce((a, b) => (b.ms > a.ms ? b : a));
  const sameAsNative = browser[nativeResult.index];
  console.log('main thread CPU time to record and submit one frame (median of ' +
              `${kBatches} batches of ${kFramesPerBatch}), 27 lines:`);
  for (const {name, ms} of browser) console.log(`  browser  ${name.padEnd(14)} ${ms.toFixed(3)} ms`);
  console.log(`native heaviest phase (${nativeResult.name}): ${nativeResult.ms.toFixed(3)} ms ` +
              '(baseline)');
  console.log(`browser, the same phase: ${sameAsNative.ms.toFixed(3)} ms = ` +
              `${(sameAsNative.ms / nativeResult.ms).toFixed(2)}x`);
  console.log(`browser heaviest phase (${heaviest.name}): ${heaviest.ms.toFixed(3)} ms = ` +
              `${(heaviest.ms / nativeResult.ms).toFixed(2)}x of the native heaviest ` +
              '(goal <= 2x)');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
