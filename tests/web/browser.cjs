// Headless Chromium for the browser tests: Debian's chromium driven by puppeteer-core, pages
// served from a local folder on 127.0.0.1 only, a fresh profile per launch, and no traffic of
// the browser's own (no component updates, sync or background fetches).
//
// WebGPU in headless Chromium on a machine without a GPU needs exactly the four GPU flags
// below: SwiftShader's Vulkan device behind Chromium's own WebGPU. Without them the page sees
// no adapter, which is how the tests reproduce a browser without WebGPU.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kWebGpuFlags = [
  '--enable-unsafe-webgpu',
  '--enable-features=Vulkan',
  '--use-vulkan=swiftshader',
  '--use-angle=swiftshader',
];

const kQuietFlags = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

// Bounds on the waits for the browser itself, so that a stuck Chromium fails a test instead of
// holding the run: starting it and closing it. Every DevTools call in between is bounded by
// puppeteer's own protocol timeout (180 s by default).
const kLaunchTimeoutMs = 30000;
const kCloseTimeoutMs = 10000;

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.mp3': 'audio/mpeg',
  '.ico': 'image/vnd.microsoft.icon',
};

// Serves the files under `root` (nothing above it) on 127.0.0.1 at a free port, and each of
// `extra` ({'name.mp3': '/path/of/file'}) at its name beside them: a benchmark's own files
// without a copy of the site.
async function serveFolder(root, extra = {}) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = decodeURIComponent(url.pathname).slice(1);
    const added = Object.hasOwn(extra, name);
    const file = added ? path.resolve(extra[name]) : path.resolve(base, name);
    if (!(added || file.startsWith(base + path.sep)) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404).end('not found');
      return;
    }
    const type = kContentTypes[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

function chromiumPath() {
  const candidates = [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'];
  const found = candidates.find((candidate) => candidate && fs.existsSync(candidate));
  if (!found) throw new Error('Chromium not found: install Debian\'s chromium or set CHROMIUM');
  return found;
}

// Launches headless Chromium with a fresh profile; `webgpu: false` leaves out the GPU flags,
// `args` adds flags of a test's own.
async function launchChromium({webgpu = true, args = []} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lumox-chromium-'));
  const removeProfile = () => fs.rmSync(profile, {recursive: true, force: true});
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: chromiumPath(),
      headless: true,
      ignoreDefaultArgs: true,
      timeout: kLaunchTimeoutMs,
      args: [
        '--headless=new',
        '--no-sandbox',
        ...(webgpu ? kWebGpuFlags : []),
        ...kQuietFlags,
        ...args,
        `--user-data-dir=${profile}`,
        'about:blank',
      ],
    });
  } catch (error) {
    removeProfile();
    throw error;
  }
  // A run ended from outside (the scripts' timeout) still leaves no profile behind: puppeteer
  // kills the browser on SIGTERM and node then exits.
  process.on('exit', removeProfile);
  return {
    browser,
    // A browser that does not close in time is killed, so a test run never waits on it and
    // leaves no Chromium behind.
    close: async () => {
      let timer;
      const late = new Promise((resolve) => { timer = setTimeout(resolve, kCloseTimeoutMs); });
      try {
        await Promise.race([browser.close().catch(() => {}), late]);
      } finally {
        clearTimeout(timer);
        const child = browser.process();
        if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        process.off('exit', removeProfile);
        removeProfile();
      }
    },
  };
}

// A page whose console lines and uncaught errors are kept (and shown when a test fails).
async function openPage(browser) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (message) => log.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => log.push(`page error: ${error.message}`));
  return {page, log};
}

// The benchmarks' summary of their rounds: the middle value (the upper one of an even count).
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

module.exports = {serveFolder, launchChromium, openPage, kWebGpuFlags, median};
