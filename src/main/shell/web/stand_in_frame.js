// A stand-in for the engine until the wasm engine plugs in: plays the music from its start,
// reads the clock as the engine will (less the picture's offset) and draws the demo time and a
// bar that sweeps once a second into the canvas with the 2D API, so the page's clock, keys and
// letterbox can be seen and tested. The engine's host replaces this file (see page.js,
// setHost); nothing else in the page depends on it.

const kBeatSeconds = 0.5;  // the soundtrack's 120 BPM

export class StandInHost {
  #canvas;
  #context;
  #clock;
  #startSeconds;
  #offsetSeconds;

  constructor(canvas, clock, startSeconds, offsetMs) {
    this.#canvas = canvas;
    this.#context = canvas.getContext('2d');
    this.#clock = clock;
    this.#startSeconds = startSeconds;
    this.#offsetSeconds = offsetMs / 1000;
  }

  start() {
    this.#clear();
    return this.#clock.play(this.#startSeconds);
  }

  stop() {
    this.#clock.stop();
    this.#clear();
  }

  frame(performanceMs) {
    const demoSeconds = this.#clock.position(performanceMs) - this.#offsetSeconds;
    const {width, height} = this.#canvas;
    const context = this.#context;
    const beat = (demoSeconds / kBeatSeconds) % 1;
    context.fillStyle = `rgb(${Math.round(40 + 80 * (1 - beat))}, 16, 72)`;
    context.fillRect(0, 0, width, height);
    context.fillStyle = '#b690ff';
    context.fillRect(0, height * 0.8, width * (demoSeconds % 1), height * 0.04);
    context.fillStyle = '#ffffff';
    context.font = `${Math.round(height / 6)}px monospace`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.fillText(demoSeconds.toFixed(3), width / 2, height / 2);
    return demoSeconds;
  }

  #clear() {
    this.#context.clearRect(0, 0, this.#canvas.width, this.#canvas.height);
  }
}

// The stand-in's reading of --start from the argument list; the engine's C++ command-line
// parser replaces it (and prints the messages for bad values).
export function standInStartSeconds(args) {
  let seconds = 0;
  for (let i = 0; i + 1 < args.length; ++i) {
    if (args[i] === '--start' && /^\+?\d+(\.\d+)?$/.test(args[i + 1])) {
      seconds = Number(args[i + 1]);
    }
  }
  return seconds;
}
