# The browser build's own part, after the floor and the engine: the pure unit tests, compiled to
# WebAssembly and run under Node (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR), so the floor is
# shown to behave in wasm as it does natively. They read their fixtures straight from the source
# tree through Node's file system (NODERAWFS); in the page itself nothing is read from disk.
include_guard(GLOBAL)

# The page's program (lumox.js and lumox.wasm, which tools/build-web.sh puts into the site): the
# Engine on the browser's WebGPU through our binding and on the page's canvas and music clock,
# entered from the page (web_main.cpp); the shell's web files in place of SDL's (fatal_web.cpp
# for fatal.cpp).
# Emscripten's JS-based C++ exceptions; Asyncify only for the functions that can be on the stack
# while the set-up waits for the browser (web_asyncify_only.json; -sASYNCIFY_ADVISE lists them
# anew after a change), dynCall_* among them since a try block calls through them; the memory
# grows with the images; no threads, so no SharedArrayBuffer and no special headers.
add_executable(lumox_web
  src/main/shell/command_line.cpp
  src/export/export_request.cpp
  src/main/shell/web/fatal_web.cpp
  src/main/shell/web/page_calls.cpp
  src/main/shell/web/page_still.cpp
  src/main/shell/web/web_main.cpp)
target_link_libraries(lumox_web PRIVATE lumox_engine lumox_warnings)
set_target_properties(lumox_web PROPERTIES OUTPUT_NAME lumox SUFFIX .js)
set(_lumox_asyncify_only "${CMAKE_SOURCE_DIR}/src/main/shell/web/web_asyncify_only.json")
set(_lumox_web_binding "${CMAKE_SOURCE_DIR}/src/engine/gpu/webgpu_web.js")
target_link_options(lumox_web PRIVATE
  -sWASM_BIGINT "SHELL:--js-library ${_lumox_web_binding}"
  -sASYNCIFY -sASYNCIFY_IMPORTS=wgpuInstanceWaitAny "-sASYNCIFY_ONLY=@${_lumox_asyncify_only}"
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall
  ${LUMOX_WEB_LINK_OPTIONS})
set_property(TARGET lumox_web APPEND PROPERTY LINK_DEPENDS
             "${_lumox_asyncify_only}" "${_lumox_web_binding}")

# What the tests link: the floor, and the engine's pure timeline compiled into the one test that
# needs it (the engine library itself needs the browser's WebGPU binding to link).
add_library(lumox_core INTERFACE)
target_link_libraries(lumox_core INTERFACE lumox_floor)

if(NOT LUMOX_BUILD_TESTS)
  return()
endif()

add_library(lumox_test_support STATIC tests/support/packed_assets.cpp tests/support/test_files.cpp)
target_include_directories(lumox_test_support PUBLIC tests)
target_link_libraries(lumox_test_support PUBLIC lumox_core GTest::gtest PRIVATE lumox_warnings)

# Node gets the host's files; the memory grows with the decoded soundtrack; the process's exit
# status is the test program's.
set(_lumox_node_test_options -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1)

lumox_add_test(decimal_chars_test SOURCES tests/decimal_chars_test.cpp)
lumox_add_test(scene_test SOURCES tests/scene_test.cpp)
# The packed shaders are checked through the pass shaders' include expansion, compiled into the
# test as the timeline is below; the GPU functions beside it are never reached.
lumox_add_test(asset_store_test SOURCES tests/asset_store_test.cpp src/engine/render/phases.cpp)
# The order start-up inserts the demo's assets in, as the build found them.
string(JOIN "," _lumox_asset_order ${lumox_embedded_assets_NAMES})
target_compile_definitions(asset_store_test PRIVATE
                           LUMOX_EMBEDDED_ASSET_ORDER="${_lumox_asset_order}")
lumox_add_test(timeline_test
               SOURCES tests/timeline_test.cpp
                       src/engine/timeline/letterbox.cpp
                       src/engine/timeline/phase_selection.cpp
                       src/engine/timeline/post_effects.cpp
                       src/engine/timeline/tracks.cpp)
# The analysis as the page makes it: on the calling thread, no worker threads.
lumox_add_test(music_analysis_test SOURCES tests/music_analysis_test.cpp)
# The music output on the page's clock, against a stand-in for the page.
lumox_add_test(music_output_web_test SOURCES tests/music_output_web_test.cpp)
set(_lumox_web_tests decimal_chars_test scene_test asset_store_test timeline_test
    music_analysis_test music_output_web_test)
foreach(_test IN LISTS _lumox_web_tests)
  target_link_options(${_test} PRIVATE ${_lumox_node_test_options})
  set_property(TEST ${_test} APPEND PROPERTY LABELS web)
endforeach()
# What tools/build-web.sh builds before it runs them.
add_custom_target(lumox_web_tests DEPENDS ${_lumox_web_tests})
