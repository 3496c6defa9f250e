// The message of the Error a piece of library code throws, for tests of its failure paths.
#pragma once

#include <optional>
#include <string>

#include "main/base/error.h"

// What `work` threw as Error, or nothing when it returned.
template <class Work>
std::optional<std::string> error_of(Work&& work) {
    try {
        work();
    } catch (const Error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}
