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
           kissfft fmtlib spdlog libstb googletest)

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
# The program hands the page its compiled-in soundtrack: no second copy to download.
rm -f "$out/site/dark.mp3"

# ---------------------------------------------------------------------------------------------
stage "site notices and sources"
# The licence texts of everything the wasm holds (every cache folder its compile and link
# commands name: stb is only on the include path) and of emscripten's run-time, in licenses/; the
# source of the LGPL libraries linked in (libsndfile, mpg123, LAME: their Debian source packages
# as apt downloaded them) and of lumox itself (the revision built, with the uncommitted changes
# the build used), in sources/, so that a user can rebuild and relink the wasm with other
# versions of them. The page links both; neither is loaded on a visit.
site="$out/site"
rm -rf "$site/licenses" "$site/sources"
mkdir -p "$site/licenses/lumox" "$site/licenses/emscripten" "$site/sources"
cp "$here/LICENSE" "$site/licenses/lumox/LICENSE.txt"
cp /usr/share/doc/emscripten/copyright "$site/licenses/emscripten/copyright.txt"
used_folders="$(ninja -C "$out/lumox" -t commands lumox_web | grep -o "$cache/[^/ \"]*" |
                  sort -u)"
for dir in $used_folders; do
  base="$(basename "$dir")"
  mkdir -p "$site/licenses/$base"
  for file in "$dir"/licenses/*; do
    cp "$file" "$site/licenses/$base/$(basename "${file%.txt}").txt"
  done
done
for name in $(cat "$site"/licenses/*/copyright.txt |
                grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*' | sed 's|.*/||; s/[.]$//' |
                sort -u); do
  mkdir -p "$site/licenses/common-licenses"
  cp "/usr/share/common-licenses/$name" "$site/licenses/common-licenses/$name.txt"
done
lgpl=(mpg123 lame libsndfile)
for pkg in "${lgpl[@]}"; do
  dir="$(grep "/${pkg}_" <<<"$used_folders")" ||
    { echo "build-web: the wasm does not link $pkg, which the notices say it does" >&2; exit 1; }
  dsc="$(basename "$dir").dsc"
  cp "$cache/sources/$dsc" "$site/sources/"
  while read -r file; do
    if [ -f "$cache/sources/$file" ]; then cp "$cache/sources/$file" "$site/sources/"; fi
  done < <(awk '/^Files:/ {inside = 1; next} /^[^ ]/ {inside = 0} inside && NF == 3 {print $3}' \
               "$cache/sources/$dsc")
done
lumox_revision=""
if git -C "$here" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  lumox_revision="$(git -C "$here" stash create)"
  [ -n "$lumox_revision" ] || lumox_revision="$(git -C "$here" rev-parse HEAD)"
  git -C "$here" archive --format=tar.gz --prefix=lumox/ -o "$site/sources/lumox.tar.gz" \
      "$lumox_revision"
else
  tar -czf "$site/sources/lumox.tar.gz" -C "$here" --sort=name --owner=0 --group=0 \
      --numeric-owner --exclude='./build*' --exclude=./node_modules \
      --transform 's|^\.|lumox|' .
fi
# A page listing each folder, since a static host need not list one.
list_folder() {  # list_folder <folder> <title> <text>
  {
    echo "<!doctype html><meta charset=\"utf-8\"><title>$2</title><h1>$2</h1><p>$3</p><ul>"
    (cd "$1" && find . -type f ! -name index.html | sed 's|^\./||' | sort) |
      while read -r file; do echo "<li><a href=\"$file\">$file</a></li>"; done
    echo "</ul>"
  } >"$1/index.html"
}
list_folder "$site/licenses" "qvx^lumox: licence texts" \
  "The licence texts of every library compiled into lumox.wasm, one folder per Debian source \
package (copyright.txt is Debian's record of its authors and licences), of emscripten's run-time \
and of lumox itself; THIRD-PARTY.txt beside the page says what each is used for."
list_folder "$site/sources" "qvx^lumox: sources" \
  "libsndfile, mpg123 and LAME are under the GNU Lesser General Public License and statically \
linked into lumox.wasm: here are their Debian source packages (dpkg-source -x *.dsc unpacks \
them) and lumox's own source (lumox.tar.gz, with tools/build-web.sh, which builds the wasm), so \
that you can rebuild it with your own versions of those libraries."
echo "$site"
stage_end
print_duration everything "$total_start"
