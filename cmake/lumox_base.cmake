# What every subsystem stands on: the fatal-error path and the logger.
add_library(lumox_base STATIC src/main/base/fatal.cpp src/main/base/logger.cpp)
target_include_directories(lumox_base PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_base PUBLIC spdlog::spdlog fmt::fmt PRIVATE lumox_warnings)
