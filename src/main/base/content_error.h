// ContentError: a problem with the demo's content rather than with the machine (a font file that
// is missing or does not parse, a texture asset without a file name, an overlay the text renderer
// cannot draw), found while a show is built or a frame's text is prepared.
//
// An Error like any other for the demo's start-up, its frames and the export, which end with its
// message; authoring mode's reload catches this kind alone, prints it and keeps the last good
// picture. Thrown and caught on the main thread.
#pragma once

#include "main/base/error.h"

class ContentError : public Error {
public:
    using Error::Error;
};
