# The demo's content checks: every shader asset compiled into the pipeline it is used in and
# rendered on a headless device, and the shipped scene read back. The assets themselves are made
# by the scripts in tools/content/ and committed; the build never runs those scripts.
include_guard(GLOBAL)

if(LUMOX_BUILD_TESTS)
  # The demo's pass and copy pipelines rebuilt for headless rendering; shared by the test and the
  # authoring preview tool.
  add_library(lumox_content_rig STATIC tools/content/pass_rig.cpp)
  target_include_directories(lumox_content_rig PUBLIC "${CMAKE_SOURCE_DIR}/tools/content")
  target_link_libraries(lumox_content_rig PUBLIC lumox_gpu_test_support lumox_render
                                          PRIVATE fmt::fmt lumox_warnings)

  add_executable(shader_preview tools/content/shader_preview.cpp)
  target_link_libraries(shader_preview PRIVATE lumox_content_rig fmt::fmt lumox_warnings)
  target_compile_definitions(shader_preview PRIVATE LUMOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

  lumox_add_test(shader_assets_test
      SOURCES tests/shader_assets_test.cpp
      LIBS lumox_assets lumox_gpu_test_support lumox_gpu lumox_content_rig
      LABELS gpu)
endif()

lumox_add_test(scene_asset_test
    SOURCES tests/scene_asset_test.cpp
    LIBS lumox_scene lumox_assets)
