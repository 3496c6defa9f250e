// The program's own console output. A line is the text, a line break and a flush, so lines
// appear in order even when standard output and standard error go to one pipe.
//
// Text is UTF-8 (paths the user typed among it). On Windows a console gets it as UTF-16: the C
// run-time's console output decodes bytes in its own locale, never UTF-8, and would garble
// every non-ASCII name. Files and pipes get the bytes as they are.
#pragma once

#include <cstdio>
#include <string_view>

void write_text(std::string_view text, std::FILE* stream);
void print_line(std::string_view text, std::FILE* stream);
