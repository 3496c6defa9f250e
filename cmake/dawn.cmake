# Dawn (WebGPU) ships as a prebuilt shared library in an npm package pinned by package.json.
# We link it directly and keep our own declarations of the C API (src/engine/webgpu_api.h).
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

add_library(lumox_dawn SHARED IMPORTED GLOBAL)
if(WIN32)
  # The DLL has no import library; webgpu_api.h resolves its entry points at start-up instead.
  set_target_properties(lumox_dawn PROPERTIES IMPORTED_LOCATION "${LUMOX_DAWN_LIBRARY}")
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
