# The program shell (command line, event loop, window, App), the Engine that joins the
# subsystems, and the executable.
add_library(lumox_cli STATIC src/main/command_line.cpp src/export/export_request.cpp)
target_include_directories(lumox_cli PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_cli PRIVATE lumox_warnings)

add_library(lumox_core STATIC
  src/main/app.cpp
  src/main/event_loop.cpp
  src/main/window.cpp
  src/main/window_icon.cpp
  src/engine/engine.cpp)
target_link_libraries(lumox_core
  PUBLIC lumox_cli lumox_base lumox_assets lumox_scene lumox_music lumox_gpu SDL2::SDL2
  PRIVATE lumox_warnings)

if(WIN32)
  add_executable(lumox WIN32 src/main/main.cpp resources/windows/lumox.rc)
  target_link_libraries(lumox PRIVATE SDL2::SDL2main)
else()
  add_executable(lumox src/main/main.cpp)
endif()
target_link_libraries(lumox PRIVATE lumox_core lumox_warnings)

if(LUMOX_BUILD_BENCHMARKS AND NOT WIN32)
  # Start-up cost against a bare Dawn device: bench/startup_bench.sh runs both (needs Xvfb).
  add_executable(bare_device_bench bench/bare_device_bench.cpp)
  target_link_libraries(bare_device_bench PRIVATE lumox_gpu lumox_warnings)
endif()

if(NOT LUMOX_BUILD_TESTS)
  return()
endif()

lumox_add_test(command_line_test SOURCES tests/command_line_test.cpp
               LIBS lumox_cli lumox_process_test_support)
add_dependencies(command_line_test lumox)

# The whole program under a private Xvfb.
if(NOT WIN32)
  find_package(X11 REQUIRED)
  add_executable(send_close tests/window/send_close.c)
  target_link_libraries(send_close PRIVATE X11::X11)
  add_test(NAME window_test
           COMMAND "${CMAKE_SOURCE_DIR}/tests/window/window_test.sh" $<TARGET_FILE:lumox> $<TARGET_FILE:send_close>)
  set_tests_properties(window_test PROPERTIES TIMEOUT 300 LABELS "window")
endif()

lumox_add_test(program_assets_test SOURCES tests/program_assets_test.cpp
               LIBS lumox_scene lumox_process_test_support LABELS window)
add_dependencies(program_assets_test lumox)
