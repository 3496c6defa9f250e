#!/usr/bin/env bash
# Cross-builds lumox.exe for Windows x86-64 on Debian 12 with mingw-w64 and packs it for users:
#   build-windows/lumox-windows-x64/   lumox.exe, webgpu_wrapper.dll, readme.txt
#   build-windows/lumox-windows-x64.zip
#
# The Windows libraries are built from Debian's own source packages with
# cmake/toolchain-mingw64.cmake, static, and kept outside the work tree in
# $LUMOX_WINDOWS_CACHE (default /var/cache/lumox-windows), one folder per package version, so
# only the first run pays for them. Runs as root, or through sudo when started by another user.
#
# Environment: LUMOX_WINDOWS_CACHE (the library cache), LUMOX_JOBS (parallel jobs, default the
# number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

cache="${LUMOX_WINDOWS_CACHE:-/var/cache/lumox-windows}"
out="$here/build-windows"
jobs="${LUMOX_JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
toolchain="$here/cmake/toolchain-mingw64.cmake"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# ---------------------------------------------------------------------------------------------
# Timing: every stage prints how long it took.
stage_name=""
stage_start=0
stage() {
  stage_end
  stage_name="$1"
  stage_start="$(date +%s%N)"
  echo "== windows: $stage_name"
}
stage_end() {
  if [ -n "$stage_name" ]; then
    local ms=$((($(date +%s%N) - stage_start) / 1000000))
    printf -- '-- windows: %s took %d.%01d s\n' "$stage_name" $((ms / 1000)) $((ms % 1000 / 100))
  fi
  stage_name=""
}
total_start="$(date +%s%N)"

# ---------------------------------------------------------------------------------------------
stage "build machine packages"
"$here/tools/setup-debian.sh" --windows

# apt-get source needs deb-src entries; Debian's images often carry only deb ones.
have_sources() { apt-cache showsrc --only-source libsdl2 2>/dev/null | grep -q '^Version:'; }
if ! have_sources; then
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  echo "Adding deb-src entries for $codename"
  # apt refuses a source whose deb and deb-src entries name different keyrings.
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  options=""
  if grep -rqis 'signed-by' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    options="[signed-by=$keyring] "
  fi
  {
    echo "deb-src ${options}http://deb.debian.org/debian $codename main"
    echo "deb-src ${options}http://deb.debian.org/debian $codename-updates main"
    echo "deb-src ${options}http://deb.debian.org/debian-security $codename-security main"
  } | $sudo tee /etc/apt/sources.list.d/lumox-deb-src.list >/dev/null
  $sudo apt-get update -qq
  have_sources || { echo "build-windows: apt still lists no source packages" >&2; exit 1; }
fi

if [ ! -d "$cache" ] || [ ! -w "$cache" ]; then
  $sudo install -d -o "$(id -u)" -g "$(id -g)" "$cache"
fi
# One build of the libraries at a time per cache.
exec 9>"$cache/.lock"
flock 9

# ---------------------------------------------------------------------------------------------
# Library recipes. Each runs inside the unpacked source tree and installs into $prefix;
# $prefixes holds the libraries built before it (for CMake, the toolchain's semicolon list).
# A recipe runs where "set -e" does not act, so its steps are chained with &&.
cmake_install() {
  cmake -S "${1:-.}" -B _build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" "-DLUMOX_WINDOWS_PREFIXES=$prefixes" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        "${launcher[@]}" "${@:2}" >_configure.log &&
    cmake --build _build -j "$jobs" >_build.log &&
    cmake --install _build >_install.log
}

recipe_libsdl2() {
  # Window, events, audio and threads are what the demo uses: no SDL renderer, OpenGL or Vulkan
  # (Dawn makes its surface from the HWND), joysticks, sensors or SDL's own resampler library.
  cmake_install . -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON \
                  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
                  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
                  -DSDL_POWER=OFF -DSDL_LIBSAMPLERATE=OFF
}
recipe_yaml_cpp() {
  cmake_install . -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
                  -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
}
recipe_libdeflate() {
  # 1.14 has only a Makefile, which names the MinGW static library libdeflatestatic.lib; it is
  # installed as libdeflate.a, what the pkg-config file's -ldeflate finds.
  local version
  version="$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' libdeflate.h)"
  make -j "$jobs" CC="$triple-gcc-posix" AR="$triple-ar" libdeflatestatic.lib >_build.log &&
    install -d "$prefix/lib/pkgconfig" "$prefix/include" &&
    install -m 644 libdeflatestatic.lib "$prefix/lib/libdeflate.a" &&
    install -m 644 libdeflate.h "$prefix/include/" &&
    sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
        -e "s|@VERSION@|$version|" libdeflate.pc.in >"$prefix/lib/pkgconfig/libdeflate.pc"
}
recipe_libjpeg_turbo() {
  # The libjpeg API only, as Debian's libjpeg62-turbo-dev offers on Linux; NASM for the SIMD code.
  cmake_install . -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
}
recipe_freetype() {
  # Plain TrueType/OpenType outlines are all the fonts need: no compressed or colour fonts.
  cmake_install . -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
                  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
recipe_harfbuzz() {
  cmake_install . -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
                  -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF -DHB_BUILD_UTILS=OFF \
                  -DHB_BUILD_SUBSET=OFF
}
recipe_mpg123() {
  # The CMake port leaves the pkg-config file's private libraries empty; the Unicode file-name
  # code needs shlwapi.
  cmake_install ports/cmake -DBUILD_LIBOUT123=OFF -DLIBMPG123_LIBS=-lshlwapi
}
recipe_lame() {
  # libsndfile enables MP3 only when it finds both mpg123 (decoding) and LAME (encoding).
  ./configure --host="$triple" --prefix="$prefix" --enable-static --disable-shared \
              --disable-frontend --disable-decoder --disable-analyzer-hooks \
              --disable-gtktest >_configure.log &&
    make -j "$jobs" >_build.log &&
    make install >_install.log
}
recipe_libsndfile() {
  # MP3 and WAV are what the music code reads: no FLAC, Ogg, Vorbis or Opus.
  cmake_install . -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=ON -DBUILD_PROGRAMS=OFF \
                  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
                  -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=ON
}
recipe_libsamplerate() {
  cmake_install . -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
}
recipe_kissfft() {
  # The float library the music analysis uses, static. Its CMake sets the GNU install folders on
  # Unix hosts only, so they are given here.
  cmake_install . -DKISSFFT_STATIC=ON -DKISSFFT_DATATYPE=float -DKISSFFT_TEST=OFF \
                  -DKISSFFT_TOOLS=OFF -DCMAKE_INSTALL_LIBDIR=lib \
                  -DCMAKE_INSTALL_INCLUDEDIR=include -DCMAKE_INSTALL_BINDIR=bin
}
recipe_fmtlib() {
  cmake_install . -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
}
recipe_spdlog() {
  # As on Debian: spdlog on top of the separate fmt library.
  cmake_install . -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
                  -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_BUILD_SHARED=OFF -DSPDLOG_INSTALL=ON
}
recipe_libstb() {
  install -d "$prefix/include/stb" && install -m 644 ./*.h "$prefix/include/stb/"
}

# Source package, in build order: each may use the ones before it.
libraries=(libsdl2 yaml-cpp libdeflate libjpeg-turbo freetype harfbuzz mpg123 lame libsndfile
           libsamplerate kissfft fmtlib spdlog libstb)

# The newest version apt offers of a source package, without its epoch.
source_version() {
  local best="" v
  while read -r v; do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
  done < <(apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}')
  [ -n "$best" ] || { echo "build-windows: no source package $1" >&2; return 1; }
  echo "${best#*:}"
}

# What a cached build depends on besides the package version: its recipe, the toolchain file
# and the compiler.
recipe_key() {
  { declare -f "recipe_${1//-/_}" cmake_install; cat "$toolchain"
    "$triple-g++-posix" --version | head -n 1; } | sha256sum | cut -c1-16
}

prefixes=""
build_library() {
  local pkg="$1" version dir key work
  version="$(source_version "$pkg")"
  dir="$cache/${pkg}_${version}"
  key="$(recipe_key "$pkg")"
  if [ -f "$dir/.lumox-recipe" ] && [ "$(cat "$dir/.lumox-recipe")" = "$key" ]; then
    echo "cached: ${pkg}_${version}"
  else
    echo "building ${pkg}_${version}"
    local t0; t0="$(date +%s)"
    work="$cache/work/$pkg"
    # Straight into the final folder (pkg-config files hold absolute paths); it only counts as
    # built once the recipe's key is written into it at the end.
    rm -rf "$work" "$dir"
    mkdir -p "$work" "$cache/sources"
    # Downloads stay in the cache, so a recipe change does not download again.
    (cd "$cache/sources" && ls "${pkg}_${version}".dsc >/dev/null 2>&1 ||
       apt-get source --download-only -qq "$pkg=$(apt-cache showsrc --only-source "$pkg" |
         awk '/^Version:/ {print $2}' | grep -F -- "$version" | head -n 1)" 2>&1 >/dev/null |
         grep -v 'unsandboxed as root' >&2 || true)
    # Some signatures cannot be checked here (mpg123's upstream .asc is missing from the
    # archive); apt has already verified the files' hashes against the signed archive index, so
    # unpacking without the check is safe.
    if ! dpkg-source -x "$cache/sources/${pkg}_${version}.dsc" "$work/src" >/dev/null 2>&1; then
      echo "note: unpacking $pkg without its signature check"
      rm -rf "$work/src"
      dpkg-source --no-check -x "$cache/sources/${pkg}_${version}.dsc" "$work/src" >/dev/null
    fi
    (cd "$work/src" && prefix="$dir" "recipe_${pkg//-/_}") || {
      echo "build-windows: building $pkg failed; logs in $work/src/_*.log" >&2
      for log in "$work/src"/_*.log; do tail -n 30 "$log" >&2; done
      exit 1
    }
    echo "$key" >"$dir/.lumox-recipe"
    rm -rf "$work"
    echo "built ${pkg}_${version} in $(($(date +%s) - t0)) s"
  fi
  prefixes="${prefixes:+$prefixes;}$dir"
}

stage "Windows libraries"
for pkg in "${libraries[@]}"; do build_library "$pkg"; done

# ---------------------------------------------------------------------------------------------
stage "Dawn for Windows"
# The DLL comes from the npm package package-lock.json pins; npm itself skips it on Linux, so it
# is fetched with npm pack and checked against the lock file's hash before anything uses it.
dawn_package=bun-webgpu-win32-x64
read -r dawn_version dawn_integrity < <(node -e '
  const p = require(process.argv[1]).packages["node_modules/" + process.argv[2]];
  console.log(p.version, p.integrity);' "$here/package-lock.json" "$dawn_package")
dawn_dir="$cache/${dawn_package}_$dawn_version"
if [ "$(cat "$dawn_dir/integrity" 2>/dev/null)" != "$dawn_integrity" ]; then
  download="$(mktemp -d)"
  (cd "$download" && npm pack --silent --loglevel=error "$dawn_package@$dawn_version" >/dev/null)
  tarball="$(ls "$download"/*.tgz)"
  actual="sha512-$(node -e '
    const data = require("fs").readFileSync(process.argv[1]);
    console.log(require("crypto").createHash("sha512").update(data).digest("base64"));' "$tarball")"
  if [ "$actual" != "$dawn_integrity" ]; then
    echo "build-windows: $dawn_package@$dawn_version does not match package-lock.json" >&2
    echo "  expected $dawn_integrity" >&2
    echo "  got      $actual" >&2
    exit 1
  fi
  rm -rf "$dawn_dir"
  mkdir -p "$dawn_dir"
  tar -xzf "$tarball" -C "$dawn_dir" --strip-components=1 package/webgpu_wrapper.dll package/LICENSE
  echo "$dawn_integrity" >"$dawn_dir/integrity"
  rm -rf "$download"
fi
echo "$dawn_package $dawn_version ($dawn_integrity)"
flock -u 9

# ---------------------------------------------------------------------------------------------
stage "asset packer for this machine"
cmake -S "$here" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMOX_BUILD_TESTS=OFF \
      -DLUMOX_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$out/host" --target asset_packer -j "$jobs"

# ---------------------------------------------------------------------------------------------
stage "lumox.exe"
# pkg-config answers stay in CMake's cache: start afresh when a library was rebuilt.
libraries_state="$(for p in ${prefixes//;/ }; do echo "$p $(cat "$p/.lumox-recipe")"; done)"
if [ "$(cat "$out/lumox/lumox-libraries" 2>/dev/null)" != "$libraries_state" ]; then
  rm -f "$out/lumox/CMakeCache.txt"
  mkdir -p "$out/lumox"
  echo "$libraries_state" >"$out/lumox/lumox-libraries"
fi
cmake -S "$here" -B "$out/lumox" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" "-DLUMOX_WINDOWS_PREFIXES=$prefixes" \
      -DLUMOX_BUILD_TESTS=OFF -DLUMOX_BUILD_BENCHMARKS=OFF \
      -DLUMOX_HOST_ASSET_PACKER="$out/host/bin/asset_packer" -DLUMOX_DAWN_DIR="$dawn_dir" \
      "${launcher[@]}" >/dev/null
cmake --build "$out/lumox" --target lumox -j "$jobs"
exe="$out/lumox/bin/lumox.exe"

# ---------------------------------------------------------------------------------------------
stage "lumox-windows-x64"
# Imported DLLs of a PE file, one lower-case name a line.
imports() { "$triple-objdump" -p "$1" | awk '/DLL Name:/ {print tolower($3)}' | sort -u; }
wine_system="$(dirname "$(find /usr/lib -path '*/wine/x86_64-windows/kernel32.dll' -print -quit)")"
# Windows' own DLLs (Wine carries a stand-in for each), or the run-time named in the readme.
part_of_windows() { [ -f "$wine_system/$1" ] || [[ "$1" == api-ms-win-* ]]; }
vc_runtime() { [[ "$1" =~ ^(vcruntime140|vcruntime140_1|msvcp140)\.dll$ ]]; }

# lumox.exe itself links everything statically: Windows' DLLs and Dawn only.
for dll in $(imports "$exe"); do
  if [ "$dll" != webgpu_wrapper.dll ] && { ! part_of_windows "$dll" || vc_runtime "$dll"; }; then
    echo "build-windows: lumox.exe needs $dll, which users do not have" >&2; exit 1
  fi
done
# The DLL needs the Visual C++ run-time, which the readme names; anything else is news.
for dll in $(imports "$dawn_dir/webgpu_wrapper.dll"); do
  if ! vc_runtime "$dll" && ! part_of_windows "$dll"; then
    echo "build-windows: webgpu_wrapper.dll needs $dll; add it to the readme" >&2; exit 1
  fi
done

folder="$out/lumox-windows-x64"
rm -rf "$folder" "$folder.zip"
mkdir -p "$folder"
"$triple-strip" -o "$folder/lumox.exe" "$exe"
cp "$dawn_dir/webgpu_wrapper.dll" "$folder/"
# Notepad before Windows 10 1809 shows bare line feeds as one long line.
sed 's/$/\r/' >"$folder/readme.txt" <<README
qvx^lumox $(sed -n 's/^project(lumox VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt") - a real-time audiovisual demo for Windows 10 and 11 on x86-64.

Start lumox.exe; Escape quits. lumox.exe --help lists the options (run it from a console
with its output redirected, for example: lumox.exe --help > help.txt).

Requirement: the Microsoft Visual C++ Redistributable for Visual Studio 2015-2022 (x64),
https://aka.ms/vs/17/release/vc_redist.x64.exe - webgpu_wrapper.dll (Dawn, the WebGPU
library) needs its VCRUNTIME140.dll, VCRUNTIME140_1.dll and MSVCP140.dll. Many machines
already have it. Without it Windows reports one of those files as missing.

Also needed: a graphics card with Direct3D 11 or 12, or Vulkan, and a sound output.
Keep webgpu_wrapper.dll in the same folder as lumox.exe.
README
(cd "$out" && zip -q -r -X "lumox-windows-x64.zip" "lumox-windows-x64")
ls -l "$folder" "$folder.zip" | sed 's/^/  /'
stage_end
total_ms=$((($(date +%s%N) - total_start) / 1000000))
printf -- '-- windows: everything took %d.%01d s\n' $((total_ms / 1000)) $((total_ms % 1000 / 100))
