# The WebGPU foundation: our Dawn declarations, RAII owners, device bring-up, the GPU context with
# its presentation surface, and the clear frame.
add_library(lumox_gpu STATIC
  src/engine/render/frame_clear.cpp
  src/engine/gpu/gpu_context.cpp
  src/engine/gpu/gpu_device.cpp
  src/engine/gpu/surface_choice.cpp
  src/engine/gpu/surface_texture.cpp
  src/engine/gpu/texture_format_name.cpp
  src/engine/gpu/window_surface.cpp
)
target_include_directories(lumox_gpu PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_gpu PUBLIC lumox_base lumox_dawn SDL2::SDL2 PRIVATE lumox_warnings)

if(LUMOX_BUILD_TESTS)
  # A headless device and readback helpers for every subsystem's GPU tests.
  add_library(lumox_gpu_test_support STATIC src/engine/gpu/headless_gpu.cpp)
  target_include_directories(lumox_gpu_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(lumox_gpu_test_support PUBLIC lumox_gpu lumox_process_test_support
                                                PRIVATE lumox_warnings)

  lumox_add_test(surface_choice_test SOURCES tests/surface_choice_test.cpp LIBS lumox_gpu)
  lumox_add_test(webgpu_api_test SOURCES tests/webgpu_api_test.cpp
                 LIBS lumox_gpu_test_support LABELS gpu)
  lumox_add_test(gpu_context_test SOURCES tests/gpu_context_test.cpp
                 LIBS lumox_gpu_test_support LABELS gpu)
endif()

if(LUMOX_BUILD_TESTS AND NOT WIN32)
  find_program(LUMOX_NM NAMES nm)
  if(LUMOX_NM)
    add_test(NAME dawn_exports_test
             COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${LUMOX_DAWN_LIBRARY} -DDEF=${LUMOX_DAWN_DEF}
                     -DNM=${LUMOX_NM} -P "${CMAKE_SOURCE_DIR}/cmake/check_dawn_exports.cmake")
  endif()
endif()
