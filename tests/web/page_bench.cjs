// Start-up of the browser page in headless Chromium: from navigation to the page reporting ready
// (with when each stage finished) and from the gesture to the first frame, against baselines
// measured in the same run: the soundtrack fetched and decoded alone in a blank page (what the
// page must at least wait for), and the display's frame interval. Prints medians and ratios;
// asserts nothing about speed.
//
// Usage: node tests/web/page_bench.cjs <folder made by tests/web/page_run.sh> [rounds, 5]
'use strict';

const path = require('node:path');
const {serveFolder, launchChromium, openPage} = require('./browser.cjs');

const out = path.resolve(process.argv[2] || 'build-web/page-tests');
const rounds = Number(process.argv[3] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const server = await serveFolder(path.join(out, 'site'));
  const chrome = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  const runs = {decode: [], ready: [], firstFrame: [], frameInterval: [], stages: {}};
  try {
    for (let round = 0; round < rounds; ++round) {
      const {page} = await openPage(chrome.browser);
      await page.goto(`${server.url}LICENSE.txt`);
      runs.decode.push(await page.evaluate(async () => {
        const start = performance.now();
        const bytes = await (await fetch('dark.mp3', {cache: 'no-store'})).arrayBuffer();
        await new AudioContext().decodeAudioData(bytes);
        return performance.now() - start;
      }));
      await page.goto(`${server.url}index.html?res=270`);
      await page.waitForFunction(() => window.lumox && lumox.state === 'ready', {timeout: 60000});
      const timings = await page.evaluate(() => lumox.timings);
      runs.ready.push(timings.readyMs);
      for (const [stage, ms] of Object.entries(timings.stages)) {
        (runs.stages[stage] ??= []).push(ms);
      }
      await page.keyboard.press('Space');
      await page.waitForFunction(() => lumox.firstFrame, {timeout: 60000});
      const frames = await page.evaluate(() => new Promise((resolve) => {
        const stamps = [];
        const tick = (ms) => {
          stamps.push(ms);
          if (stamps.length < 30) requestAnimationFrame(tick);
          else resolve({first: lumox.firstFrame.performanceMs - lumox.timings.gestureMs,
                        interval: (stamps.at(-1) - stamps[0]) / (stamps.length - 1)});
        };
        requestAnimationFrame(tick);
      }));
      runs.firstFrame.push(frames.first);
      runs.frameInterval.push(frames.interval);
      await page.close();
    }
  } finally {
    await chrome.close();
    await server.close();
  }
  const decode = median(runs.decode);
  const interval = median(runs.frameInterval);
  const ms = (value) => `${value.toFixed(1)} ms`;
  console.log(`median of ${rounds} rounds`);
  const ready = median(runs.ready);
  console.log(`baseline: fetch and decode the soundtrack alone ${ms(decode)}; ` +
              `frame interval ${ms(interval)}`);
  console.log(`navigation to ready ${ms(ready)}: ${(ready / decode).toFixed(2)}x the decode alone`);
  for (const [stage, values] of Object.entries(runs.stages)) {
    console.log(`  ${stage} done at ${ms(median(values))}`);
  }
  console.log(`gesture to first frame ${ms(median(runs.firstFrame))}: ` +
              `${(median(runs.firstFrame) / interval).toFixed(2)}x a frame interval`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
