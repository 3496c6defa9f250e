# Third-party libraries, all from the system's packages (tools/setup-debian.sh installs them).
find_package(PkgConfig REQUIRED)
if(NOT LUMOX_WEB)
  find_package(SDL2 REQUIRED)  # the browser's window, events and audio are the page's own
endif()
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(Freetype REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)
if(LUMOX_WEB)
  # The page has no threads: -pthread would need SharedArrayBuffer and the headers that allow it.
  set_target_properties(Threads::Threads PROPERTIES INTERFACE_LINK_LIBRARIES ""
                        INTERFACE_LINK_OPTIONS "" INTERFACE_COMPILE_OPTIONS "")
endif()
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
if(NOT LUMOX_WEB)
  # The page plays and analyses the music at its own rate: no resampler there.
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
endif()
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
if(LUMOX_WEB)
  # Its static link flags ask for -pthread too; emscripten's single-threaded libc serves its
  # locks.
  foreach(_property INTERFACE_LINK_OPTIONS INTERFACE_LINK_LIBRARIES)
    get_target_property(_harfbuzz_flags PkgConfig::HARFBUZZ ${_property})
    if(_harfbuzz_flags)
      list(REMOVE_ITEM _harfbuzz_flags -pthread)
      set_target_properties(PkgConfig::HARFBUZZ PROPERTIES ${_property} "${_harfbuzz_flags}")
    endif()
  endforeach()
endif()
# The music analysis's FFT (BSD-3-Clause).
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
# Video export is the one feature built on FFmpeg (with x264); tools/build-windows.sh builds both
# for Windows too. The Windows stb has its headers only, so the export compiles the PNG writer.
option(LUMOX_VIDEO_EXPORT "Build the video export (needs FFmpeg)" ON)
if(LUMOX_WEB)
  set(LUMOX_VIDEO_EXPORT OFF)  # FFmpeg and the export stay out of the page
endif()
if(LUMOX_VIDEO_EXPORT)
  if(NOT WIN32)
    pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  endif()
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
                    libavformat libavcodec libavutil libswscale libswresample)
endif()

if(LUMOX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  if(NOT WIN32 AND NOT LUMOX_WEB)
    find_package(X11 REQUIRED)  # send_close, for the window test
  endif()
endif()
if(LUMOX_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
