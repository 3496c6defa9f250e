#include "main/base/fatal.h"

#include <cstdio>
#include <cstdlib>

void fatal(std::string_view what) {
    std::fflush(stdout);
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}
