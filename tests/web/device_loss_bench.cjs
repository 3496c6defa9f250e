// How long the playing page takes to come back from a lost GPU device, in headless Chromium:
// the page plays from 40 s at 90 lines, its device is destroyed through the test hook again and
// again, and each time the new device's set-up (adapter, device, surface, kit, show) and the gap
// until the first frame drawn on it are taken from lumox.timings.deviceLosses. The baseline is
// the same program's set-up for a still at the same size in the same run (from the wasm being
// ready to the program's last stage done: the same adapter, device and show, plus the wait for the
// warm-up draws the rebuild leaves out; a still page, since a playing page decodes the
// soundtrack meanwhile). Prints the medians and their ratios to it; asserts nothing about speed.
//
// Usage: node tests/web/device_loss_bench.cjs [site folder, default build-web/site] [losses, 5]
'use strict';

const path = require('node:path');
const {serveFolder, launchChromium, openPage, median} = require('./browser.cjs');

const site = path.resolve(process.argv[2] || path.join(__dirname, '../../build-web/site'));
const losses = Number(process.argv[3] || 5);
const kTimeoutMs = 120000;


(async () => {
  const server = await serveFolder(site);
  const player = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  try {
    const setUps = [];
    for (let i = 0; i < losses; i++) {
      const {page, log} = await openPage(player.browser);
      await page.goto(`${server.url}index.html?still=40&res=90`);
      await page.waitForFunction(() => window.lumox && ['still', 'failed'].includes(lumox.state),
                                 {timeout: kTimeoutMs});
      if (await page.evaluate(() => lumox.state) !== 'still') throw new Error(log.join('\n'));
      const {stages} = await page.evaluate(() => lumox.timings);
      setUps.push(stages.analysis - stages.wasm);  // the last of the program's stages
      await page.close();
    }
    const setUpMs = median(setUps);
    const {page, log} = await openPage(player.browser);
    await page.goto(`${server.url}index.html?res=90&start=40`);
    await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                               {timeout: kTimeoutMs});
    if (await page.evaluate(() => lumox.state) !== 'ready') throw new Error(log.join('\n'));
    await page.keyboard.press('Space');
    for (let i = 0; i < losses; i++) {
      // Half a second of frames on the device before it goes.
      await page.waitForFunction(() => lumox.lastFrame &&
                                       performance.now() - lumox.lastFrame.performanceMs < 50 &&
                                       lumox.lastFrame.performanceMs -
                                       (lumox.timings.deviceLosses.at(-1)?.resumedMs ?? 0) > 500,
                                 {timeout: kTimeoutMs});
      await page.evaluate(() => lumox.test.loseDevice());
      await page.waitForFunction((count) => lumox.timings.deviceLosses.length > count ||
                                            lumox.state !== 'playing',
                                 {timeout: kTimeoutMs}, i);
      if (await page.evaluate(() => lumox.state) !== 'playing') throw new Error(log.join('\n'));
    }
    const measured = await page.evaluate(() => lumox.timings.deviceLosses);
    const rebuild = median(measured.map((loss) => loss.rebuiltMs - loss.lostMs));
    const back = median(measured.map((loss) => loss.resumedMs - loss.lostMs));
    console.log(`median over ${losses} losses (ratio to a still's set-up, ` +
                `${setUpMs.toFixed(0)} ms, in the same run)`);
    console.log(`  new device and show ready  ${rebuild.toFixed(0)} ms (` +
                `${(rebuild / setUpMs).toFixed(2)}x)`);
    console.log(`  first frame on it          ${back.toFixed(0)} ms (` +
                `${(back / setUpMs).toFixed(2)}x)`);
    await page.close();
  } finally {
    await player.close();
    await server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
