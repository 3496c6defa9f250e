// One line of the program's own console output: the text, a line break, and a flush, so lines
// appear in order even when standard output and standard error go to one pipe.
#pragma once

#include <cstdio>
#include <string_view>

void print_line(std::string_view text, std::FILE* stream);
