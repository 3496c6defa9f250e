# Third-party libraries, all from the system's packages (tools/setup-debian.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(yaml-cpp REQUIRED)
# FreeType, libjpeg-turbo and stb_image are for the text and image-texture code on its way.
find_package(Freetype REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

if(LUMOX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  if(NOT WIN32)
    find_package(X11 REQUIRED)  # send_close, for the window test
  endif()
endif()
if(LUMOX_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
