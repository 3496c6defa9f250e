// Runs the two builds of gpu_smoke.cpp in headless Chromium and checks the frame they read back:
// a clear, a textured full-screen triangle through a scissor, written through the canvas's
// sRGB view, an offscreen target blended by the blend constant and a texture filled from a
// staging buffer; with them the device's
// limits, a texture's getters, an error scope around a broken shader and the device-lost
// callback after the device is destroyed. Also checks that a Chromium without WebGPU (no GPU flags) is told apart, with a
// message the page can show. Prints the set-up timings.
//
// Usage: node tests/web/gpu_smoke_test.cjs <folder built by tests/web/build.sh>
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');
const {serveFolder, launchChromium, openPage} = require('./browser.cjs');

const site = path.resolve(process.argv[2] || 'build-web/tests');
const kTimeoutMs = 60000;
// One channel step either way: the GPU's sRGB encoding may round 187.5 either way.
const kTolerance = 2;

// Linear 0.5 through an sRGB view is 188; linear (0.2, 0.4, 0.6) is (124, 170, 203). A target
// written without its sRGB view would hold 128 and (51, 102, 153).
const kRegions = [
  {name: 'triangle, red texel tinted', x0: 1, x1: 31, y0: 1, y1: 23, rgba: [188, 0, 0, 255]},
  {name: 'triangle, blue texel tinted', x0: 1, x1: 31, y0: 25, y1: 47, rgba: [0, 0, 188, 255]},
  {name: 'clear colour beyond the scissor', x0: 33, x1: 63, y0: 0, y1: 48,
   rgba: [124, 170, 203, 255]},
  // (1, 0.5, 0.25) over blue, each weighted by the blend constant 0.5.
  {name: 'offscreen target, vertex buffers and blend constant', x0: 0, x1: 8, y0: 48, y1: 56,
   rgba: [128, 64, 159, 255]},
  // Texel i of row r of the texture filled from a staging buffer: (10 i, 20 + r, 200 - i).
  ...[0, 1].flatMap((row) => [0, 1, 2, 3].map((i) => ({
    name: `texture uploaded through a staging buffer, texel ${i} of row ${row}`,
    x0: i, x1: i + 1, y0: 56 + row, y1: 57 + row, rgba: [10 * i, 20 + row, 200 - i, 255],
  }))),
];

// The WebGPU default limits (no limits were requested): 2D texture size, bind groups, uniform
// binding size (a 64-bit field), buffer size (another).
const kDefaultLimits = [8192, 4, 65536, 268435456];
// 8 x 8, RGBA8Unorm (18), one mip level, RenderAttachment | CopySrc.
const kOffscreenFacts = [8, 8, 18, 1, 0x11];

async function runProgram(server, {program, webgpu, noGpu}) {
  const chrome = await launchChromium({webgpu});
  const {page, log} = await openPage(chrome.browser);
  try {
    await page.goto(`${server.url}smoke.html?program=${program}${noGpu ? '&nogpu' : ''}`);
    await page.waitForFunction(() => window.smokeResult !== undefined, {timeout: kTimeoutMs});
    const result = await page.evaluate(() => window.smokeResult);
    result.shown = await page.evaluate(() => document.getElementById('message').textContent);
    if (result.ok) {
      await page.waitForFunction(() => window.smokeDeviceLost !== undefined, {timeout: kTimeoutMs});
      result.deviceLost = await page.evaluate(() => window.smokeDeviceLost);
    }
    return {result, log};
  } catch (error) {
    error.message += '\n' + log.join('\n');
    throw error;
  } finally {
    await chrome.close();
  }
}

function checkPixels(result) {
  const worst = [];
  for (const region of kRegions) {
    let bad = 0;
    let example = '';
    for (let y = region.y0; y < region.y1; y++) {
      for (let x = region.x0; x < region.x1; x++) {
        const at = (y * result.width + x) * 4;
        const pixel = result.pixels.slice(at, at + 4);
        if (pixel.some((value, c) => Math.abs(value - region.rgba[c]) > kTolerance)) {
          bad++;
          example = example || `(${x}, ${y}) = ${pixel.join(', ')}`;
        }
      }
    }
    if (bad) worst.push(`${region.name}: ${bad} pixels off ${region.rgba.join(', ')}, e.g. ${example}`);
  }
  assert.deepEqual(worst, []);
}

const kCases = [
  {name: 'waits (Asyncify) draw and read back the frame', program: 'gpu_smoke_waits', webgpu: true},
  {name: 'waits unoptimised with assertions draw and read back the frame',
   program: 'gpu_smoke_waits_debug', webgpu: true},
  {name: 'callbacks draw and read back the frame', program: 'gpu_smoke_callbacks', webgpu: true},
  // Chromium without the GPU flags has navigator.gpu but no adapter.
  {name: 'without WebGPU the waits build reports it', program: 'gpu_smoke_waits', webgpu: false,
   error: /^No WebGPU adapter/},
  {name: 'without WebGPU the callbacks build reports it', program: 'gpu_smoke_callbacks',
   webgpu: false, error: /^No WebGPU adapter/},
  {name: 'without navigator.gpu (an old browser) the program reports it',
   program: 'gpu_smoke_callbacks', webgpu: true, noGpu: true, error: /^This browser has no WebGPU$/},
];

test.describe('WebGPU binding in headless Chromium', () => {
  let server;
  test.before(async () => { server = await serveFolder(site); });
  test.after(async () => { await server.close(); });

  for (const testCase of kCases) {
    test(testCase.name, {timeout: kTimeoutMs * 2}, async () => {
      const {result, log} = await runProgram(server, testCase);
      if (testCase.error) {
        assert.equal(result.ok, false, 'a browser without WebGPU must be reported');
        assert.match(result.error, testCase.error);
        assert.equal(result.shown, result.error, 'the page shows the message');
        return;
      }
      assert.equal(result.ok, true, `${result.error}\n${log.join('\n')}`);
      assert.equal(result.errors, '', 'no WebGPU errors');
      // The canvas is configured through its sRGB twin, as a native sRGB swapchain.
      assert.ok([19, 24].includes(result.surfaceFormat), `surface format ${result.surfaceFormat}`);
      assert.equal(result.frameFormat, result.surfaceFormat);
      if (result.waits) assert.equal(result.exceptionAfterWait, 'thrown after a wait');
      assert.deepEqual(result.limits, kDefaultLimits);
      assert.deepEqual(result.texture, kOffscreenFacts);
      assert.equal(result.errorScope.status, 1, 'the scope was popped');
      assert.equal(result.errorScope.type, 2, 'a validation error');
      assert.notEqual(result.errorScope.message, '');
      assert.equal(result.deviceLost.reason, 2, 'lost because destroyed');
      checkPixels(result);
      console.log(`# ${testCase.program} on ${result.adapter}: adapter ${result.adapterMs.toFixed(0)} ms, ` +
                  `device ${result.deviceMs.toFixed(0)} ms, frame submitted ` +
                  `${result.submitMs.toFixed(0)} ms, read back ${result.mappedMs.toFixed(0)} ms ` +
                  `after navigation`);
    });
  }
});
