# The WebGPU foundation: our Dawn declarations, RAII owners, device bring-up, the GPU context with
# its presentation surface, and the clear frame.
add_library(lumox_gpu STATIC
  src/engine/frame_clear.cpp
  src/engine/gpu_context.cpp
  src/engine/gpu_device.cpp
  src/engine/surface_choice.cpp
  src/engine/surface_texture.cpp
  src/engine/texture_format_name.cpp
  src/engine/window_surface.cpp
)
target_include_directories(lumox_gpu PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_gpu PUBLIC lumox_base lumox_dawn SDL2::SDL2 PRIVATE lumox_warnings)

# The timeline, pure: phase selection and fade, the post-processing curve, the letterbox scale.
add_library(lumox_timeline STATIC
  src/engine/timeline/letterbox.cpp
  src/engine/timeline/phase_selection.cpp
  src/engine/timeline/post_effects.cpp
)
target_include_directories(lumox_timeline PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_timeline PRIVATE lumox_warnings)

# The renderer: the pass contract, built-in shaders, phases, copy path, frame encoding, warm-up.
add_library(lumox_render STATIC
  src/engine/render/builtin_shaders.cpp
  src/engine/render/frame.cpp
  src/engine/render/pass_contract.cpp
  src/engine/render/pass_encoding.cpp
  src/engine/render/phase_frame_timer.cpp
  src/engine/render/phases.cpp
  src/engine/render/pipeline_warmup.cpp
  src/engine/render/renderer.cpp
)
target_link_libraries(lumox_render PUBLIC lumox_gpu lumox_timeline lumox_assets lumox_scene
                                   PRIVATE lumox_warnings)

lumox_add_test(timeline_test SOURCES tests/timeline_test.cpp LIBS lumox_timeline)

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
  lumox_add_test(renderer_test SOURCES tests/renderer_test.cpp
                 LIBS lumox_render lumox_gpu_test_support lumox_asset_codec LABELS gpu)
endif()

if(LUMOX_BUILD_TESTS AND NOT WIN32)
  find_program(LUMOX_NM NAMES nm)
  if(LUMOX_NM)
    add_test(NAME dawn_exports_test
             COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${LUMOX_DAWN_LIBRARY} -DDEF=${LUMOX_DAWN_DEF}
                     -DNM=${LUMOX_NM} -P "${CMAKE_SOURCE_DIR}/cmake/check_dawn_exports.cmake")
  endif()
endif()

if(LUMOX_BUILD_TESTS)
  # Frame cost per phase, recording cost, first frames and frame rate by render height.
  lumox_add_benchmark(render_bench SOURCES bench/render_bench.cpp
      LIBS lumox_render lumox_gpu_test_support lumox_process_test_support)
endif()
