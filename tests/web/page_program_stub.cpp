// A stand-in for the demo's program in the page's loading tests: prints the arguments it was
// given (what the command-line parser would read) and one line to stderr, reports the start-up
// stages the real program reports, hands over the soundtrack (the site's copy, where the program
// has its own compiled in) and registers a host that plays and reads the page's music clock, as
// the program does.
#include <emscripten.h>

#include <cstdio>

EM_JS(void, register_host, (), {
  fetch('dark.mp3').then((response) => response.arrayBuffer())
      .then((bytes) => lumox.soundtrack(new Uint8Array(bytes)));
  for (const stage of ['scene', 'images', 'pipelines', 'fonts', 'analysis']) lumox.progress(stage, 1);
  lumox.setHost({
    start() { return lumox.clock.play(0); },
    frame(now) { return lumox.clock.position(now); },
    stop() { lumox.clock.stop(); },
  });
});

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) std::printf("argument: %s\n", argv[i]);
    std::fprintf(stderr, "stub: a line to stderr\n");
    register_host();
}
