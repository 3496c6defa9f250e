# lumox_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# One CTest entry per test program; GoogleTest runs its cases inside it. Labels: "unit" (the
# default: no GPU, no display; these also run under the sanitizers), "gpu" (lavapipe), "window"
# (the real program under Xvfb).
function(lumox_add_test name)
  if(NOT LUMOX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock lumox_warnings)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE LUMOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             LUMOX_BINARY_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# lumox_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(lumox_add_benchmark name)
  if(NOT LUMOX_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark lumox_warnings)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_compile_definitions(${name} PRIVATE LUMOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             LUMOX_BINARY_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()

# Running real programs from tests: processes with captured output, a private X server.
if(LUMOX_BUILD_TESTS)
  add_library(lumox_process_test_support STATIC tests/support/run_process.cpp
                                                tests/support/xvfb_display.cpp)
  target_include_directories(lumox_process_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(lumox_process_test_support PRIVATE lumox_warnings)
endif()
