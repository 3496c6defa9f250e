#!/usr/bin/env bash
# Builds lumox's floor and engine for the browser (WebAssembly) with Debian's emscripten 3.1.6 and
# runs the floor's unit tests, compiled the same way, under Node:
#   build-web/host/     the asset packer for this machine (the 21 packed assets are the native
#                       ones, compiled into the wasm floor)
#   build-web/lumox/    the wasm floor and engine libraries, the page's program (bin/lumox.js,
#                       bin/lumox.wasm) and the unit tests (ctest label "unit"; run them again
#                       with ctest --test-dir build-web/lumox)
#   build-web/site/     the static site: the page (tools/build-web-page.sh) with the program
#
# The libraries are built with emcc from Debian's own source packages with
# cmake/toolchain-emscripten.cmake and kept outside the work tree in $LUMOX_WEB_CACHE (default
# /var/cache/lumox-web), one folder per package version, so only the first run pays for them;
# each prints its wall and CPU time. All are static. Runs as root, or through sudo when started
# by another user.
#
# Environment: LUMOX_WEB_CACHE (the library cache), LUMOX_JOBS (parallel jobs, default the
# number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

cache="${LUMOX_WEB_CACHE:-/var/cache/lumox-web}"
out="$here/build-web"
jobs="${LUMOX_JOBS:-$(nproc)}"
toolchain="$here/cmake/toolchain-emscripten.cmake"
# emcc's optimiser looks for acorn among Node's modules at -O1 and above.
export NODE_PATH=/usr/share/nodejs

label=web
# shellcheck source=cross-build.sh
. "$here/tools/cross-build.sh"

# ---------------------------------------------------------------------------------------------
stage "build machine packages"
"$here/tools/setup-debian.sh" --web
ensure_deb_src
lock_cache

# ---------------------------------------------------------------------------------------------
# Library recipes. Each runs inside the unpacked source tree and installs into $prefix;
# $prefixes holds the libraries built before it (for CMake, the toolchain's semicolon list).
# A recipe runs where "set -e" does not act, so its steps are chained with &&. Exceptions are on
# in every library (the toolchain's flags): a C++ exception thrown through a library's frames, a
# yaml-cpp error for one, must reach lumox's handler.
cmake_install() {
  cmake -S "${1:-.}" -B _build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" "-DLUMOX_WEB_PREFIXES=$prefixes" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        "${launcher[@]}" "${@:2}" >_configure.log &&
    cmake --build _build -j "$jobs" >_build.log &&
    cmake --install _build >_install.log
}

recipe_libdeflate() {
  # 1.14 has only a Makefile; its static library target is libdeflate.a.
  local version
  version="$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' libdeflate.h)"
  make -j "$jobs" CC=emcc AR=emar CFLAGS="-O2 -fexceptions" libdeflate.a >_build.log &&
    install -d "$prefix/lib/pkgconfig" "$prefix/include" &&
    install -m 644 libdeflate.a "$prefix/lib/libdeflate.a" &&
    install -m 644 libdeflate.h "$prefix/include/" &&
    sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
        -e "s|@VERSION@|$version|" libdeflate.pc.in >"$prefix/lib/pkgconfig/libdeflate.pc"
}
recipe_libjpeg_turbo() {
  # The libjpeg API only, as Debian's libjpeg62-turbo-dev offers on Linux; no SIMD code for wasm.
  # The library alone is built and installed: each of its programs (cjpeg, djpeg, ...) would be
  # linked to JavaScript, which took most of the build's time.
  cmake -S . -B _build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF "${launcher[@]}" >_configure.log &&
    cmake --build _build --target jpeg-static -j "$jobs" >_build.log &&
    install -d "$prefix/lib/pkgconfig" "$prefix/include" &&
    install -m 644 _build/libjpeg.a "$prefix/lib/" &&
    install -m 644 jpeglib.h jerror.h jmorecfg.h _build/jconfig.h "$prefix/include/" &&
    install -m 644 _build/pkgscripts/libjpeg.pc "$prefix/lib/pkgconfig/"
}
# The soundtrack is decoded by the same libraries as natively (libsndfile on mpg123), so the
# samples, and the music analysis drawn from them, are the native ones.
recipe_mpg123() {
  # Its generic C decoder (the port finds no x86 or ARM compiler). No output library, so no
  # output modules either. The port calls check_type_size without including it, which only
  # other platforms' modules happen to do.
  sed -i '1i include(CheckTypeSize)' ports/cmake/src/CMakeLists.txt &&
    cmake_install ports/cmake -DBUILD_LIBOUT123=OFF -DUSE_MODULES=OFF -DBUILD_PROGRAMS=OFF
}
recipe_lame() {
  # libsndfile enables MP3 only when it finds both mpg123 (decoding) and LAME (encoding). Its
  # config.sub predates emscripten: Debian's current one replaces it, as Debian's build does.
  install -m 755 /usr/share/misc/config.sub /usr/share/misc/config.guess . &&
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" \
              --enable-static --disable-shared --disable-frontend --disable-decoder \
              --disable-analyzer-hooks --disable-gtktest CFLAGS="-O2 -fexceptions" \
              >_configure.log 2>&1 &&
    emmake make -j "$jobs" >_build.log 2>&1 &&
    emmake make install >_install.log 2>&1
}
recipe_libsndfile() {
  # MP3 and WAV are what the music code reads: no FLAC, Ogg, Vorbis or Opus.
  cmake_install . -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=ON -DBUILD_PROGRAMS=OFF \
                  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
                  -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=ON
}
recipe_kissfft() {
  # The float library the music analysis uses.
  cmake_install . -DKISSFFT_STATIC=ON -DKISSFFT_DATATYPE=float -DKISSFFT_TEST=OFF \
                  -DKISSFFT_TOOLS=OFF -DKISSFFT_OPENMP=OFF
}
recipe_googletest() {
  # For the unit tests under Node only; never part of the page. No threads in the page's wasm.
  cmake_install . -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

# Source package, in build order: each may use the ones before it.
libraries=(yaml-cpp libdeflate libjpeg-turbo freetype harfbuzz mpg123 lame libsndfile
           libsamplerate kissfft fmtlib spdlog libstb googletest)

# What a cached build depends on besides the package version: its recipe, the toolchain file
# and the compiler.
recipe_key() {
  { declare -f "recipe_${1//-/_}" cmake_install; cat "$toolchain"
    emcc --version | sed -n 1p; } | sha256sum | cut -c1-16
}

stage "web libraries"
for pkg in "${libraries[@]}"; do build_library "$pkg"; done
flock -u 9

# ---------------------------------------------------------------------------------------------
stage "asset packer for this machine"
build_host_asset_packer "$out/host"

# ---------------------------------------------------------------------------------------------
stage "floor and unit tests (wasm)"
forget_stale_configuration "$out/lumox"
cmake -S "$here" -B "$out/lumox" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" "-DLUMOX_WEB_PREFIXES=$prefixes" \
      -DLUMOX_HOST_ASSET_PACKER="$out/host/bin/asset_packer" "${launcher[@]}" >/dev/null
cmake --build "$out/lumox" --target lumox_web_tests -j "$jobs"

stage "unit tests under Node"
ctest --test-dir "$out/lumox" --output-on-failure -j "$jobs" -L unit

stage "engine and the page's program (wasm)"
cmake --build "$out/lumox" --target lumox_web -j "$jobs"

stage "site"
"$here/tools/build-web-page.sh" "$out/site" >/dev/null
cp "$out/lumox/bin/lumox.js" "$out/lumox/bin/lumox.wasm" "$out/site/"
echo "$out/site"
stage_end
print_duration everything "$total_start"
