# lumox_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>]
#                [ARGS <arguments...>])
# One CTest entry per test program; GoogleTest runs its cases inside it, with ARGS. Every test links
# lumox_core and the test support; LIBS adds what one test needs beyond them. Labels: "unit" (the
# default: no GPU, no display; these also run under the sanitizers), "audio", "gpu" (lavapipe),
# "window" (the real program under Xvfb).
function(lumox_add_test name)
  if(NOT LUMOX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lumox_test_support lumox_core GTest::gtest
                                        GTest::gtest_main GTest::gmock lumox_warnings)
  target_compile_definitions(${name} PRIVATE LUMOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             LUMOX_BINARY_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# lumox_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>]): links lumox_core and LIBS.
function(lumox_add_benchmark name)
  if(NOT LUMOX_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} lumox_core benchmark::benchmark lumox_warnings)
  target_compile_definitions(${name} PRIVATE LUMOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             LUMOX_BINARY_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()
