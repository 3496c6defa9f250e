#include "engine/text/freetype_error.h"

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H  // the error header once at file scope, so the list below is all it adds

namespace {

// FreeType's error list, expanded into a switch through the macros its error header provides
// for this purpose.
const char* freetype_error_text(int error) {
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERRORDEF(name, value, text) \
    case value:                        \
        return text;
#define FT_ERROR_END_LIST \
    default:              \
        return nullptr;   \
        }
#include FT_ERRORS_H
}

}  // namespace

std::string describe_freetype_error(int error) {
    const char* text = freetype_error_text(error);
    return text != nullptr ? fmt::format("{} (FreeType error {})", text, error)
                           : fmt::format("FreeType error {}", error);
}
