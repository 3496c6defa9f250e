// The main thread's cost of recording and submitting a frame through the WebGPU binding
// (frame_bench.cpp) against the same frame written in plain JavaScript, measured in the same page
// in alternating rounds (frame_bench.html). Prints the best round of each (the least disturbed
// by the other work on a shared machine) and the medians, with their ratios; asserts nothing.
//
// Usage: node tests/web/frame_bench.cjs <folder built by tests/web/build.sh> [rounds, 5]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {serveFolder, launchChromium, openPage, median} = require('./browser.cjs');

const site = path.resolve(process.argv[2] || 'build-web/tests');
const rounds = Number(process.argv[3] || 5);

(async () => {
  fs.copyFileSync(path.join(__dirname, 'frame_bench.html'), path.join(site, 'frame_bench.html'));
  const server = await serveFolder(site);
  const chrome = await launchChromium();
  try {
    const {page, log} = await openPage(chrome.browser);
    await page.goto(`${server.url}frame_bench.html?rounds=${rounds}`);
    await page.waitForFunction(() => window.benchResult !== undefined, {timeout: 300000});
    const result = await page.evaluate(() => window.benchResult);
    if (result.error) throw new Error(`${result.error}\n${log.join('\n')}`);
    const us = (ms) => `${(ms * 1000).toFixed(0)} us`.padStart(8);
    const best = {js: Math.min(...result.js), wasm: Math.min(...result.wasm)};
    const middle = {js: median(result.js), wasm: median(result.wasm)};
    console.log(`record and submit one frame (4 passes, a bind group, a uniform write), ` +
                `${rounds} rounds of 50 frames:        best      median`);
    console.log(`  plain JS (baseline)   ${us(best.js)}    ${us(middle.js)}`);
    console.log(`  C++ through binding   ${us(best.wasm)} (${(best.wasm / best.js).toFixed(2)}x)` +
                `    ${us(middle.wasm)} (${(middle.wasm / middle.js).toFixed(2)}x)`);
  } finally {
    await chrome.close();
    await server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
