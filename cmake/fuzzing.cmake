# lumox_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>]): links lumox_core and LIBS.
# One libFuzzer program per parser of outside bytes. Built only with LUMOX_BUILD_FUZZERS=ON and
# clang; tools/run-fuzzers.sh configures such a build (it also instruments the libraries under
# test, via CMAKE_CXX_FLAGS, so the fuzzer sees their coverage) and runs every target.
include_guard(GLOBAL)

if(LUMOX_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "LUMOX_BUILD_FUZZERS needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()

function(lumox_add_fuzzer name)
  if(NOT LUMOX_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} lumox_core lumox_warnings)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_compile_definitions(${name} PRIVATE LUMOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
