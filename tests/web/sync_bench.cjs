// Audio to picture in headless Chromium, on the site tools/build-web.sh makes (the real program):
// does the picture show the music moment the listener hears? The page plays about 10 s; an
// analyser taps the music's output every 5 to 15 ms (a timer, so that the windows do not depend
// on the frame rate, which SwiftShader keeps low at 270 lines), the strongest onsets among the
// captured windows are found in the decoded soundtrack by their samples (which music the output
// was handed at that moment), and for each onset:
//
//   error = (when the picture shows that music moment) - (when it is heard)
//
// The picture shows music moment m at the performance.now() at which the frames' demo times pass
// m (interpolated between the two frames around it; the first frame at or past m is printed
// too); it is heard at the tap's performance.now() plus the context's outputLatency and
// baseLatency at that moment. Positive: the picture is late. Printed per onset and as a median,
// with the frame interval for scale, and split into what the browser's two reports say: the
// clock against the output timestamp (when the output says m is heard) and the output timestamp
// against the tap plus the reported latency (the timestamp's own latency, the render position
// less its context time, against the reported one, and how old the timestamp was at the tap).
// Asserts nothing about the figures.
//
// LUMOX_SYNC_NO_TIMESTAMP=1 hides the output timestamp from the page (getOutputTimestamp answers
// zeros, as a browser that does not fill it yet does), so the clock runs on its fallback, the
// render position less the reported latency; the bench still reads the real timestamp.
//
// Usage: node tests/web/sync_bench.cjs [site, default build-web/site] [start seconds, default 60]
//        [play seconds, default 10] [render height, default 270] [window, default 800x600]
// A smaller window draws faster on SwiftShader (the letterboxed copy fills the whole canvas), so
// the frames come closer together.
'use strict';

const path = require('node:path');
const {serveFolder, launchChromium, openPage, median} = require('./browser.cjs');

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const startSeconds = Number(process.argv[3] || 60);
const playSeconds = Number(process.argv[4] || 10);
const renderHeight = Number(process.argv[5] || 270);
const [windowWidth, windowHeight] = (process.argv[6] || '800x600').split('x').map(Number);
const hideTimestamp = process.env.LUMOX_SYNC_NO_TIMESTAMP === '1';
// The compiled-in soundtrack, served beside the site to find the tapped windows in.
const kMusic = {'bench-music.mp3': path.join(root, 'assets/dark.mp3')};
const kOnsets = 12;

// Before the page runs: the page's clock sees no output timestamp, the bench keeps the real one.
function hideOutputTimestamp() {
  const real = AudioContext.prototype.getOutputTimestamp;
  window.benchOutputTimestamp = (context) => real.call(context);
  AudioContext.prototype.getOutputTimestamp = () => ({contextTime: 0, performanceTime: 0});
}

// Plays and records, in the page: every frame the program draws (its performance.now() and demo
// time, the output timestamp and render position then) and every 5 to 15 ms the tap's window of
// 2048 samples with the same readings.
function record(seconds) {
  const {host, clock} = lumox;
  const context = clock.context;
  const readings = () => {
    const stamp = window.benchOutputTimestamp?.(context) ?? context.getOutputTimestamp();
    return {stampContext: stamp.contextTime, stampMs: stamp.performanceTime,
            renderContext: context.currentTime,
            latencyMs: 1000 * ((context.outputLatency || 0) + (context.baseLatency || 0))};
  };
  const frames = [];
  const draw = host.frame.bind(host);
  host.frame = (performanceMs) => {
    const before = readings();
    const demoSeconds = draw(performanceMs);
    if (demoSeconds !== null) frames.push({performanceMs, demoSeconds, ...before});
    return demoSeconds;
  };
  const analyser = new AnalyserNode(context, {fftSize: 2048});
  clock.output.connect(analyser);
  const captures = [];
  return new Promise((resolve) => {
    const end = performance.now() + 1000 * seconds;
    const capture = () => {
      const samples = new Float32Array(analyser.fftSize);
      analyser.getFloatTimeDomainData(samples);
      const tapMs = performance.now();
      // Roughly what is heard now, to look for the window around.
      const shown = lumox.lastFrame;
      const nearSeconds = shown.demoSeconds + (tapMs - shown.performanceMs) / 1000;
      captures.push({tapMs, samples, nearSeconds, ...readings()});
      if (tapMs < end) {
        // 5 to 15 ms apart, so that the taps do not lock to the output's 10 ms bursts and
        // meet every moment of a burst alike.
        setTimeout(capture, 5 + 10 * Math.random());
        return;
      }
      host.frame = draw;
      clock.output.disconnect(analyser);
      resolve({frames, captures});
    };
    capture();
  }).then((recorded) => {
    window.benchRecorded = recorded;
    return recorded.frames.length;
  });
}

// In the page: the strongest onsets among the captured windows (the loudest rise from a window's
// first quarter to its last, at least 0.3 s apart, music from the window's first sample), each
// found in the decoded soundtrack: the music time at which the window ends.
async function findOnsets(count, music) {
  const {frames, captures} = window.benchRecorded;
  const rms = (data, from, to) => {
    let sum = 0;
    for (let i = from; i < to; ++i) sum += data[i] * data[i];
    return Math.sqrt(sum / (to - from));
  };
  const candidates = captures.filter((c) => rms(c.samples, 0, 512) > 0.005)
      .map((c) => ({...c, rise: rms(c.samples, 1536, 2048) / rms(c.samples, 0, 512)}))
      .sort((a, b) => b.rise - a.rise);
  const onsets = [];
  for (const c of candidates) {
    if (onsets.length === count) break;
    if (onsets.every((o) => Math.abs(o.tapMs - c.tapMs) > 300)) onsets.push(c);
  }
  const bytes = await (await fetch(music)).arrayBuffer();
  const rate = lumox.clock.context.sampleRate;
  const decoded = await new OfflineAudioContext(2, 1, rate).decodeAudioData(bytes);
  const left = decoded.getChannelData(0);
  const right = decoded.getChannelData(1);
  const found = onsets.map((c) => {
    // Half a second either side of roughly what was heard then, plus the output's latency.
    const centre = Math.round((c.nearSeconds + c.latencyMs / 1000) * rate);
    let best = {error: Infinity, end: 0};
    for (let end = Math.max(2048, centre - rate / 2); end < centre + rate / 2; ++end) {
      let error = 0;
      for (let i = 0; i < 2048 && error < best.error; ++i) {
        const d = c.samples[i] - 0.5 * (left[end - 2048 + i] + right[end - 2048 + i]);
        error += d * d;
      }
      if (error < best.error) best = {error, end};
    }
    const {samples, ...readings} = c;
    return {...readings, musicSeconds: best.end / rate, matchError: best.error};
  });
  return {frames, found, rate};
}

// When the frames' demo times pass `seconds`: interpolated between the two frames around it, and
// the first frame at or past it; null outside the frames.
function pictureTime(frames, seconds) {
  for (let i = 1; i < frames.length; ++i) {
    const [a, b] = [frames[i - 1], frames[i]];
    if (a.demoSeconds < seconds && b.demoSeconds >= seconds) {
      const share = (seconds - a.demoSeconds) / (b.demoSeconds - a.demoSeconds);
      return {shownMs: a.performanceMs + share * (b.performanceMs - a.performanceMs),
              firstFrameMs: b.performanceMs};
    }
  }
  return null;
}

(async () => {
  const server = await serveFolder(site, kMusic);
  const chrome = await launchChromium({args: ['--autoplay-policy=no-user-gesture-required']});
  let result;
  try {
    const {page, log} = await openPage(chrome.browser);
    try {
      await page.setViewport({width: windowWidth, height: windowHeight});
      if (hideTimestamp) await page.evaluateOnNewDocument(hideOutputTimestamp);
      await page.goto(`${server.url}index.html?res=${renderHeight}&start=${startSeconds}`);
      await page.waitForFunction(() => window.lumox && lumox.state !== 'loading',
                                 {timeout: 120000});
      if (await page.evaluate(() => lumox.state) !== 'ready') {
        throw new Error(`the page did not get ready:\n${log.join('\n')}`);
      }
      await page.keyboard.press('Space');
      await page.waitForFunction(() => lumox.lastFrame && lumox.firstFrame &&
                                       lumox.lastFrame.demoSeconds > lumox.firstFrame.demoSeconds,
                                 {timeout: 60000});
      await page.evaluate(record, playSeconds);
      result = await page.evaluate(findOnsets, kOnsets, Object.keys(kMusic)[0]);
    } finally {
      await page.close();
    }
  } finally {
    await chrome.close();
    await server.close();
  }
  const {frames, found} = result;
  const good = found.filter((onset) => onset.matchError < 1e-3);
  if (good.length === 0) throw new Error('no tapped window was found in the soundtrack');
  // The music's place on the context's timeline: a source started once plays music time
  // m at context time m - offset. Where the tap ends against the render position then.
  const offset = median(good.map((onset) => onset.musicSeconds - onset.renderContext));
  const intervals = frames.slice(1).map((frame, i) => frame.performanceMs -
                                                      frames[i].performanceMs);
  const interval = median(intervals);
  const f = (value) => (value >= 0 ? '+' : '') + value.toFixed(1);
  console.log(`audio to picture, ?res=${renderHeight}&start=${startSeconds} in a ` +
              `${windowWidth} x ${windowHeight} window, ${playSeconds} s ` +
              `of play, ${frames.length} frames, frame interval ${interval.toFixed(1)} ms ` +
              `(median; from ${Math.min(...intervals).toFixed(1)} to ` +
              `${Math.max(...intervals).toFixed(1)})` +
              (hideTimestamp ? '; the page\'s clock without the output timestamp' : ''));
  console.log(`${good.length} onsets found in the soundtrack (${found.length - good.length} ` +
              'windows not found), in music order. Per onset, ms; error = picture shows it - ' +
              'heard at tap + reported latency:');
  console.log('  music s   error  1st frame  | clock-stamp  stamp-report = stamp latency - ' +
              'reported - stamp age + tap-render');
  const rows = good.sort((a, b) => a.musicSeconds - b.musicSeconds).map((onset) => {
    const picture = pictureTime(frames, onset.musicSeconds);
    if (!picture) return null;
    const heardMs = onset.tapMs + onset.latencyMs;
    // When the output timestamp read at the tap says that moment is heard.
    const stampHeardMs = onset.stampMs +
                         1000 * (onset.musicSeconds - offset - onset.stampContext);
    const row = {
      music: onset.musicSeconds,
      error: picture.shownMs - heardMs,
      firstFrame: picture.firstFrameMs - heardMs,
      clockStamp: picture.shownMs - stampHeardMs,
      stampReport: stampHeardMs - heardMs,
      stampLatency: 1000 * (onset.renderContext - onset.stampContext),
      reported: onset.latencyMs,
      stampAge: onset.tapMs - onset.stampMs,
      tapRender: 1000 * (onset.musicSeconds - offset - onset.renderContext),
    };
    console.log(`  ${row.music.toFixed(3).padStart(7)}  ${f(row.error).padStart(6)}  ` +
                `${f(row.firstFrame).padStart(9)}  | ${f(row.clockStamp).padStart(11)}  ` +
                `${f(row.stampReport).padStart(12)} = ` +
                `${row.stampLatency.toFixed(1).padStart(5)} - ` +
                `${row.reported.toFixed(1)} - ${row.stampAge.toFixed(1).padStart(4)} ` +
                `${f(row.tapRender)}`);
    return row;
  }).filter(Boolean);
  if (rows.length < good.length) {
    console.log(`  (${good.length - rows.length} onsets outside the recorded frames left out)`);
  }
  const m = (key) => median(rows.map((row) => row[key]));
  // The clock against the output timestamp at every frame, not only at the onsets: how much more
  // music than the frame shows the timestamp read before it says is heard at the frame's
  // performance.now() (positive: the picture is late, as above).
  const perFrame = frames.map((frame) => 1000 * (frame.stampContext +
      (frame.performanceMs - frame.stampMs) / 1000 - (frame.demoSeconds - offset)));
  console.log(`median error ${f(m('error'))} ms (${(m('error') / interval).toFixed(2)}x a frame ` +
              'interval; goal within +-8 ms); to the first frame showing it ' +
              `${f(m('firstFrame'))} ms`);
  console.log(`  of which the clock against the output timestamp ${f(m('clockStamp'))} ms ` +
              `(every frame: median ${f(median(perFrame))} ms, from ${f(Math.min(...perFrame))} ` +
              `to ${f(Math.max(...perFrame))})`);
  console.log(`  and the output timestamp against tap + reported latency ${f(m('stampReport'))} ` +
              `ms: its own latency ${m('stampLatency').toFixed(1)} ms vs reported ` +
              `${m('reported').toFixed(1)} ms, its age at the tap ${m('stampAge').toFixed(1)} ms`);
  // The tap reads what the output last rendered, a burst at a time: the music it holds was
  // handed to the output when that burst was rendered, which the output timestamp's performance
  // time marks, not when the tap read it.
  const burst = rows.map((row) => row.error + row.stampAge);
  console.log(`  with the tap's moment taken as its burst's (the output timestamp's performance ` +
              `time): median ${f(median(burst))} ms, from ${f(Math.min(...burst))} to ` +
              `${f(Math.max(...burst))}`);
  console.log(`  the tapped window's end against the render position at the tap: ` +
              `${f(Math.min(...rows.map((row) => row.tapRender)))} to ` +
              `${f(Math.max(...rows.map((row) => row.tapRender)))} ms around their median`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
