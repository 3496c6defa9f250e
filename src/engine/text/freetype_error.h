// FreeType's error codes in words. Debian's FreeType is built without its own error strings
// (FT_Error_String returns nothing), so a damaged font would otherwise be reported as a bare
// number. Pure; any thread.
#pragma once

#include <string>

// "invalid stream operation (FreeType error 85)"; an unknown code gives "FreeType error N".
std::string describe_freetype_error(int error);
