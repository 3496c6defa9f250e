# Dawn (WebGPU) ships as a prebuilt shared library in an npm package pinned by package.json.
# We link it directly and keep our own declarations of the C API (src/engine/gpu/webgpu_api.h).
# The browser build has no Dawn: the page's JavaScript implements the same declarations on the
# browser's WebGPU.
if(LUMOX_WEB)
  add_library(lumox_dawn INTERFACE)
  function(lumox_copy_dawn_to dir)
  endfunction()
  return()
endif()
if(WIN32)
  set(_dawn_pkg bun-webgpu-win32-x64)
  set(_dawn_file webgpu_wrapper.dll)
else()
  set(_dawn_pkg bun-webgpu-linux-x64)
  set(_dawn_file libwebgpu_wrapper.so)
endif()
set(LUMOX_DAWN_DIR "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/${_dawn_pkg}"
    CACHE PATH "Folder holding the prebuilt Dawn library")
set(LUMOX_DAWN_LIBRARY "${LUMOX_DAWN_DIR}/${_dawn_file}")
if(NOT EXISTS "${LUMOX_DAWN_LIBRARY}")
  message(FATAL_ERROR "Dawn not found at ${LUMOX_DAWN_LIBRARY}: run tools/setup-debian.sh (or npm ci)")
endif()

# The functions we declare, one per line of webgpu_api.h that starts with a return type. They
# make the export list of the Windows import library, and Linux checks them against the .so.
set(_dawn_api_header "${CMAKE_CURRENT_SOURCE_DIR}/src/engine/gpu/webgpu_api.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_dawn_api_header}")
file(STRINGS "${_dawn_api_header}" _dawn_declarations REGEX "^[A-Za-z].*[ *]wgpu[A-Za-z0-9]+\\(")
set(LUMOX_DAWN_FUNCTIONS "")
foreach(_line IN LISTS _dawn_declarations)
  string(REGEX MATCH "wgpu[A-Za-z0-9]+\\(" _function "${_line}")
  if(_function)
    string(REPLACE "(" "" _function "${_function}")
    list(APPEND LUMOX_DAWN_FUNCTIONS "${_function}")
  endif()
endforeach()
list(REMOVE_DUPLICATES LUMOX_DAWN_FUNCTIONS)
list(SORT LUMOX_DAWN_FUNCTIONS)
list(JOIN LUMOX_DAWN_FUNCTIONS "\n    " _dawn_exports)
set(LUMOX_DAWN_DEF "${CMAKE_BINARY_DIR}/dawn/webgpu_wrapper.def")
file(CONFIGURE OUTPUT "${LUMOX_DAWN_DEF}"
     CONTENT "LIBRARY webgpu_wrapper.dll\nEXPORTS\n    ${_dawn_exports}\n")

add_library(lumox_dawn SHARED IMPORTED GLOBAL)
if(WIN32)
  # The DLL comes without an import library, so we make one at build time from the .def above:
  # executables then link against Dawn exactly as on Linux (no run-time symbol lookup).
  if(MSVC)
    set(_dawn_implib "${CMAKE_BINARY_DIR}/dawn/webgpu_wrapper.lib")
    if(CMAKE_AR)
      set(_dawn_lib_tool "${CMAKE_AR}")
    else()
      find_program(_dawn_lib_tool NAMES lib REQUIRED)
    endif()
    add_custom_command(OUTPUT "${_dawn_implib}"
      COMMAND "${_dawn_lib_tool}" /nologo /machine:x64 "/def:${LUMOX_DAWN_DEF}" "/out:${_dawn_implib}"
      DEPENDS "${LUMOX_DAWN_DEF}"
      COMMENT "Generating the Dawn import library"
      VERBATIM)
  else()
    # mingw-w64's dlltool; the toolchain file names the cross one, a native MSYS2 build finds it.
    if(CMAKE_DLLTOOL)
      set(LUMOX_DLLTOOL "${CMAKE_DLLTOOL}")
    else()
      find_program(LUMOX_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    endif()
    if(CMAKE_OBJDUMP)
      set(LUMOX_OBJDUMP "${CMAKE_OBJDUMP}")
    else()
      find_program(LUMOX_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
    endif()
    set(_dawn_implib "${CMAKE_BINARY_DIR}/dawn/libwebgpu_wrapper.dll.a")
    # The DLL must export every function we declare, or Windows refuses to start the program;
    # checking first turns that into a build error naming the function.
    add_custom_command(OUTPUT "${_dawn_implib}"
      COMMAND "${CMAKE_COMMAND}" "-DLIBRARY=${LUMOX_DAWN_LIBRARY}" "-DDEF=${LUMOX_DAWN_DEF}"
              "-DOBJDUMP=${LUMOX_OBJDUMP}" -P "${CMAKE_CURRENT_LIST_DIR}/check_dawn_exports.cmake"
      COMMAND "${LUMOX_DLLTOOL}" -m i386:x86-64 -d "${LUMOX_DAWN_DEF}" -D "${_dawn_file}"
              -l "${_dawn_implib}"
      DEPENDS "${LUMOX_DAWN_DEF}" "${LUMOX_DAWN_LIBRARY}"
              "${CMAKE_CURRENT_LIST_DIR}/check_dawn_exports.cmake"
      COMMENT "Generating the Dawn import library"
      VERBATIM)
  endif()
  add_custom_target(lumox_dawn_import_library DEPENDS "${_dawn_implib}")
  set_target_properties(lumox_dawn PROPERTIES IMPORTED_LOCATION "${LUMOX_DAWN_LIBRARY}"
                                              IMPORTED_IMPLIB "${_dawn_implib}")
  add_dependencies(lumox_dawn lumox_dawn_import_library)
else()
  set_target_properties(lumox_dawn PROPERTIES IMPORTED_LOCATION "${LUMOX_DAWN_LIBRARY}"
                                              IMPORTED_NO_SONAME TRUE)
endif()

# The library travels next to every executable, which finds it through $ORIGIN.
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
function(lumox_copy_dawn_to dir)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${LUMOX_DAWN_LIBRARY}" "${dir}/${_dawn_file}" ONLY_IF_DIFFERENT)
endfunction()
