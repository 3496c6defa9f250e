// Start-up of the WebGPU binding in headless Chromium: the time from navigation to main (the
// baseline's script), the adapter, the device, the first frame's submission and its read-back,
// for both builds of gpu_smoke.cpp and for the same steps written directly in JavaScript
// (baseline.html) in the same run. Prints the medians and each program's ratio to the
// baseline; asserts nothing about speed.
//
// Usage: node tests/web/startup_bench.cjs <folder built by tests/web/build.sh> [rounds, 5]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {serveFolder, launchChromium, openPage, median} = require('./browser.cjs');

const site = path.resolve(process.argv[2] || 'build-web/tests');
const rounds = Number(process.argv[3] || 5);
const kPages = {
  'baseline (JS)': 'baseline.html',
  'callbacks (wasm)': 'smoke.html?program=gpu_smoke_callbacks',
  'waits (wasm, Asyncify)': 'smoke.html?program=gpu_smoke_waits',
};
const kSteps = ['startMs', 'adapterMs', 'deviceMs', 'submitMs', 'mappedMs'];


(async () => {
  fs.copyFileSync(path.join(__dirname, 'baseline.html'), path.join(site, 'baseline.html'));
  const server = await serveFolder(site);
  const chrome = await launchChromium();
  const times = Object.fromEntries(Object.keys(kPages).map((name) => [name, []]));
  try {
    // Interleaved, so a busy moment of the shared machine hits every page alike.
    for (let round = 0; round < rounds; round++) {
      for (const [name, url] of Object.entries(kPages)) {
        const {page} = await openPage(chrome.browser);
        await page.goto(server.url + url);
        await page.waitForFunction(() => window.smokeResult !== undefined, {timeout: 60000});
        const result = await page.evaluate(() => window.smokeResult);
        if (!result.ok) throw new Error(`${name}: ${result.error}`);
        times[name].push(result);
        await page.close();
      }
    }
  } finally {
    await chrome.close();
    await server.close();
  }
  const baseline = Object.fromEntries(
      kSteps.map((step) => [step, median(times['baseline (JS)'].map((t) => t[step]))]));
  console.log(`median ms after navigation over ${rounds} rounds (ratio to the JS baseline)`);
  console.log(['page'.padEnd(24), ...kSteps.map((s) => s.replace('Ms', '').padStart(16))].join(''));
  for (const name of Object.keys(kPages)) {
    const cells = kSteps.map((step) => {
      const value = median(times[name].map((t) => t[step]));
      return `${value.toFixed(0)} (${(value / baseline[step]).toFixed(2)}x)`.padStart(16);
    });
    console.log([name.padEnd(24), ...cells].join(''));
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
