# The WebGPU foundation: our Dawn declarations, RAII owners, device bring-up, the GPU context with
# its presentation surface, and the clear frame; the image textures (decode, mip chain, upload).
add_library(lumox_gpu STATIC
  src/engine/frame_clear.cpp
  src/engine/gpu_context.cpp
  src/engine/gpu_device.cpp
  src/engine/surface_choice.cpp
  src/engine/surface_texture.cpp
  src/engine/texture_format_name.cpp
  src/engine/window_surface.cpp
  src/engine/textures/image_decode.cpp
  src/engine/textures/jpeg_decode.cpp
  src/engine/textures/load_textures.cpp
  src/engine/textures/mip_chain.cpp
  src/engine/textures/png_decode.cpp
  src/engine/textures/texture_name.cpp
  src/engine/textures/texture_upload.cpp
  src/engine/textures/triangle_filter.cpp
)
target_include_directories(lumox_gpu PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_include_directories(lumox_gpu SYSTEM PRIVATE "${STB_INCLUDE_DIR}")
target_link_libraries(lumox_gpu PUBLIC lumox_base lumox_dawn lumox_assets SDL2::SDL2
                                PRIVATE JPEG::JPEG Threads::Threads lumox_warnings)

if(LUMOX_BUILD_TESTS)
  # A headless device and readback helpers for every subsystem's GPU tests.
  add_library(lumox_gpu_test_support STATIC tests/support/headless_gpu.cpp)
  target_include_directories(lumox_gpu_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(lumox_gpu_test_support PUBLIC lumox_gpu lumox_process_test_support
                                                PRIVATE lumox_warnings)

  lumox_add_test(surface_choice_test SOURCES tests/surface_choice_test.cpp LIBS lumox_gpu)
  lumox_add_test(webgpu_api_test SOURCES tests/webgpu_api_test.cpp
                 LIBS lumox_gpu_test_support LABELS gpu)
  lumox_add_test(gpu_context_test SOURCES tests/gpu_context_test.cpp
                 LIBS lumox_gpu_test_support LABELS gpu)
  lumox_add_test(textures_test
                 SOURCES tests/image_decode_test.cpp tests/triangle_filter_test.cpp
                         tests/mip_chain_test.cpp tests/texture_name_test.cpp
                 LIBS lumox_gpu)
  lumox_add_test(load_textures_test SOURCES tests/load_textures_test.cpp
                 LIBS lumox_gpu_test_support LABELS gpu)
endif()

# Image texture loading against a plain JPEG decode plus the filter alone.
lumox_add_benchmark(texture_load_bench SOURCES bench/texture_load_bench.cpp
                    LIBS lumox_gpu JPEG::JPEG)

if(LUMOX_BUILD_TESTS AND NOT WIN32)
  find_program(LUMOX_NM NAMES nm)
  if(LUMOX_NM)
    add_test(NAME dawn_exports_test
             COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${LUMOX_DAWN_LIBRARY} -DDEF=${LUMOX_DAWN_DEF}
                     -DNM=${LUMOX_NM} -P "${CMAKE_SOURCE_DIR}/cmake/check_dawn_exports.cmake")
  endif()
endif()
