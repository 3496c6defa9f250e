# Compiling for the browser (WebAssembly) with Debian's emscripten 3.1.6 (tools/build-web.sh uses
# it for the libraries and for lumox itself).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-emscripten.cmake \
#         "-DLUMOX_WEB_PREFIXES=<prefix>;<prefix>..." ...
#
# LUMOX_WEB_PREFIXES lists the install folders of the wasm libraries built so far; CMake packages,
# headers, libraries and pkg-config files are looked up there and in emscripten's sysroot only,
# never among the build machine's own libraries.

# 3.1.6's generated JavaScript runs on Node 18 and later only without Node's own fetch (it takes
# fetch's presence for a browser); try_run and ctest run programs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR "node;--no-experimental-fetch" CACHE STRING "")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMOX_WEB_PREFIXES)
list(APPEND CMAKE_FIND_ROOT_PATH ${LUMOX_WEB_PREFIXES})

# emcc 3.1.6 compiles with -fignore-exceptions unless told otherwise: a throw aborts and a catch
# is dropped. Every compile and every link needs -fexceptions, the libraries' too.
set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fexceptions")

# pkg-config reads only the wasm .pc files; the libraries are static, so every query also needs
# their private dependencies.
set(_lumox_pc_dirs "")
foreach(_prefix IN LISTS LUMOX_WEB_PREFIXES)
  list(APPEND _lumox_pc_dirs "${_prefix}/lib/pkgconfig" "${_prefix}/share/pkgconfig")
endforeach()
string(REPLACE ";" ":" _lumox_pc_dirs "${_lumox_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_lumox_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
# pkg-config files hold the prefixes' absolute paths; the sysroot must not be put before them.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
