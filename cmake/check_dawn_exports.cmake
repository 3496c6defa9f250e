# cmake -DLIBRARY=<libwebgpu_wrapper.so> -DDEF=<webgpu_wrapper.def> -DNM=<nm> -P check_dawn_exports.cmake
# Fails when a function our header declares is not exported by the Dawn library: such a
# declaration would link on Linux while unused, and break the Windows import library.
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
file(STRINGS "${DEF}" lines REGEX "^    wgpu")
set(missing "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" name)
  if(NOT symbols MATCHES " T ${name}\n")
    list(APPEND missing "${name}")
  endif()
endforeach()
list(LENGTH lines count)
if(count LESS 50)
  message(FATAL_ERROR "Only ${count} functions found in ${DEF}; is the header parsed correctly?")
endif()
if(missing)
  message(FATAL_ERROR "Declared but not exported by Dawn: ${missing}")
endif()
message(STATUS "All ${count} declared Dawn functions are exported")
