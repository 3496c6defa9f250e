# Text overlays: fonts (FreeType), shaping (HarfBuzz), the glyph cache and the GPU text renderer,
# and the per-frame overlay sections.
add_library(lumox_text STATIC
  src/engine/text/atlas_packer.cpp
  src/engine/text/font.cpp
  src/engine/text/fonts.cpp
  src/engine/text/glyph_cache.cpp
  src/engine/text/glyph_rasterizer.cpp
  src/engine/text/text_layout.cpp
  src/engine/text/text_overlays.cpp
  src/engine/text/text_pipeline.cpp
  src/engine/text/text_renderer.cpp)
target_include_directories(lumox_text PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_text
  PUBLIC lumox_base lumox_assets lumox_scene lumox_gpu
  PRIVATE Freetype::Freetype PkgConfig::HARFBUZZ fmt::fmt lumox_warnings)

lumox_add_test(text_layout_test SOURCES tests/text_layout_test.cpp LIBS lumox_text)
lumox_add_test(glyph_cache_test SOURCES tests/glyph_cache_test.cpp
               LIBS lumox_text PkgConfig::HARFBUZZ)
lumox_add_test(text_overlays_test SOURCES tests/text_overlays_test.cpp LIBS lumox_text)
lumox_add_test(fonts_test SOURCES tests/fonts_test.cpp LIBS lumox_text Freetype::Freetype)
if(LUMOX_BUILD_TESTS)
  lumox_add_test(text_renderer_test SOURCES tests/text_renderer_test.cpp
                 LIBS lumox_text lumox_gpu_test_support Freetype::Freetype LABELS gpu)
endif()
lumox_add_benchmark(text_overlays_bench SOURCES bench/text_overlays_bench.cpp
                    LIBS lumox_text lumox_scene)
