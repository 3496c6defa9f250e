// The process-wide logger (spdlog's default logger). It carries the diagnostics of the libraries
// (SDL, Dawn, the audio decoder); the program's own console lines are written directly instead.
//
// LUMOX_LOG sets the level: trace, debug, info, warn, error (default) or off.
// LUMOX_LOG_COLOR decides colouring: always, never, or auto (default: colour on a terminal).
// Installed once on the main thread before anything else; thread-safe afterwards.
#pragma once

#include <optional>
#include <string_view>

#include <spdlog/common.h>

struct LoggerSettings {
    spdlog::level::level_enum level = spdlog::level::err;
    spdlog::color_mode color = spdlog::color_mode::automatic;
};

// Reads the two variables' values (absent = not set). Unknown values keep the defaults.
LoggerSettings logger_settings_from(std::optional<std::string_view> level,
                                    std::optional<std::string_view> color);

// Reads LUMOX_LOG and LUMOX_LOG_COLOR from the environment and installs the default logger,
// writing to standard error.
void install_logger();
