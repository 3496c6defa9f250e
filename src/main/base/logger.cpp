/*
 * Turns two environment variables into logger settings and installs a colouring standard-error
 * spdlog logger as the default. logger_settings_from keeps each default when a value is absent or
 * unrecognised. install_logger applies the level, a timestamped pattern and flushing.
 */
#include "main/base/logger.h"

#include <cstdlib>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace {

std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

LoggerSettings logger_settings_from(std::optional<std::string_view> level,
                                    std::optional<std::string_view> color) {
    LoggerSettings settings;
    if (level) {
        // spdlog answers "off" for names it does not know; keep the default for those instead,
        // so a typo does not silence errors.
        const auto parsed = spdlog::level::from_str(std::string(*level));
        // For example "warnn" parses to off but is not "off" itself, so the level stays err.
        if (parsed != spdlog::level::off || *level == "off") settings.level = parsed;
    }
    if (color) {
        // Any other word leaves the colour mode automatic.
        if (*color == "always") settings.color = spdlog::color_mode::always;
        else if (*color == "never") settings.color = spdlog::color_mode::never;
        else if (*color == "auto") settings.color = spdlog::color_mode::automatic;
    }
    return settings;
}

void install_logger() {
    const LoggerSettings settings = logger_settings_from(env("LUMOX_LOG"), env("LUMOX_LOG_COLOR"));
    auto logger = spdlog::stderr_color_mt("lumox", settings.color);
    logger->set_level(settings.level);
    logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    // Messages at warn or above are flushed as soon as they are logged.
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(std::move(logger));
}
