// ContentError: a problem with the demo's content rather than with the machine (a font file that
// is missing or does not parse, a texture asset without a file name, an overlay the text renderer
// cannot draw), found while the renderer is built or a frame's text is prepared.
//
// The code that finds one throws it instead of calling fatal(), so the caller decides: the demo's
// start-up, its frames and the export turn it into fatal() with the very same message
// (or_fatal below); authoring mode's reload prints it and keeps the last good picture.
// Thrown and caught on the main thread.
#pragma once

#include <stdexcept>
#include <utility>

#include "main/base/fatal.h"

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `work` and returns what it returns; a ContentError ends the program as fatal() does, at
// the point it was found, so the message and the exit are those of a direct fatal() there.
template <class Work>
decltype(auto) or_fatal(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const ContentError& error) {
        fatal(error.what());
    }
}
