// How the program gives up in the browser: the message replaces the page's start prompt and goes
// to the console (window.lumox.fail), and nothing of the program runs any more: the abort that
// follows unwinds whatever called in (main, a frame, a start) and leaves the page's message as
// it is (the page keeps the first failure it shows).
#include "main/shell/fatal.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// clang-format off
EM_JS(void, js_fatal, (const char* message, int length), {
  const text = UTF8ToString(message, length);
  if (typeof lumox !== 'undefined' && lumox.fail) lumox.fail(text);
  else console.error(text);
});
// clang-format on

}  // namespace

void fatal(std::string_view what) {
    js_fatal(what.data(), static_cast<int>(what.size()));
    std::abort();
}
