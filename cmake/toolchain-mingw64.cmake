# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (tools/build-windows.sh uses it for
# the libraries and for lumox itself).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         "-DLUMOX_WINDOWS_PREFIXES=<prefix>;<prefix>..." ...
#
# LUMOX_WINDOWS_PREFIXES lists the install folders of the Windows libraries built so far; CMake
# packages, headers, libraries and pkg-config files are looked up there and in the mingw-w64
# sysroot only, never among the build machine's own libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMOX_MINGW_TRIPLE x86_64-w64-mingw32)
# The "posix" thread model: GCC's win32 model has no std::thread or std::mutex in GCC 12.
set(CMAKE_C_COMPILER ${LUMOX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMOX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMOX_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${LUMOX_MINGW_TRIPLE}-dlltool)
set(CMAKE_AR ${LUMOX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LUMOX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${LUMOX_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

# try_compile projects re-read this file; they need the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMOX_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMOX_MINGW_TRIPLE} ${LUMOX_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the Windows .pc files; the libraries are static, so every query also
# needs their private dependencies.
set(_lumox_pc_dirs /usr/${LUMOX_MINGW_TRIPLE}/lib/pkgconfig)
foreach(_prefix IN LISTS LUMOX_WINDOWS_PREFIXES)
  list(APPEND _lumox_pc_dirs "${_prefix}/lib/pkgconfig" "${_prefix}/share/pkgconfig")
endforeach()
string(REPLACE ";" ":" _lumox_pc_dirs "${_lumox_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_lumox_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Everything static, the C and C++ run-times and winpthreads included: the executable then
# needs no DLL beyond Windows' own and the one it ships with.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
