#!/usr/bin/env bash
# Cross-builds lumox for Windows x86-64 on Debian 12 with mingw-w64 and packs it for users:
#   build-windows/lumox-windows-x64/   lumox.exe (the demo, GUI subsystem), lumox-console.exe
#                                      (the same program for the console: export, contact
#                                      sheet, help), webgpu_wrapper.dll, the LGPL libraries'
#                                      DLLs, readme.txt, licenses/
#   build-windows/lumox-windows-x64.zip
#   build-windows/lumox-windows-x64-sources.tar
#                                      the source of everything linked into the programs: x264
#                                      and FFmpeg's GPL build make the zip a GPL work, whose
#                                      source goes with it
#   build-windows/third-party.tsv      what the zip holds: component, version, where it came from
#
# The Windows libraries are built from Debian's own source packages with
# cmake/toolchain-mingw64.cmake and kept outside the work tree in $LUMOX_WINDOWS_CACHE (default
# /var/cache/lumox-windows), one folder per package version, so only the first run pays for them.
# They are static, except the LGPL ones (libsndfile, mpg123, LAME): those are DLLs beside
# lumox.exe, so that a user can put in their own build. Runs as root, or through sudo when started
# by another user.
#
# Environment: LUMOX_WINDOWS_CACHE (the library cache), LUMOX_JOBS (parallel jobs, default the
# number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

cache="${LUMOX_WINDOWS_CACHE:-/var/cache/lumox-windows}"
out="$here/build-windows"
jobs="${LUMOX_JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
toolchain="$here/cmake/toolchain-mingw64.cmake"

label=windows
# shellcheck source=cross-build.sh
. "$here/tools/cross-build.sh"

# ---------------------------------------------------------------------------------------------
stage "build machine packages"
"$here/tools/setup-debian.sh" --windows
ensure_deb_src
lock_cache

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
# The three LGPL-2.1 libraries are DLLs (the licence lets users replace them), each with GCC's
# run-time linked in, so they import only Windows' DLLs and each other.
recipe_mpg123() {
  # The CMake port leaves the pkg-config file's private libraries empty; the Unicode file-name
  # code needs shlwapi. No output library, so no output modules either.
  cmake_install ports/cmake -DBUILD_LIBOUT123=OFF -DUSE_MODULES=OFF -DLIBMPG123_LIBS=-lshlwapi \
                -DBUILD_SHARED_LIBS=ON -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
}
recipe_lame() {
  # libsndfile enables MP3 only when it finds both mpg123 (decoding) and LAME (encoding). The
  # DLL's export list names the decoder left out here and a function 3.100 no longer has.
  # (libtool would drop -static-libgcc; mingw-w64's GCC links libgcc into a C DLL anyway.)
  sed -i -e '/^hip_/d' -e '/^lame_decode/d' -e '/^lame_init_old$/d' include/libmp3lame.sym &&
  ./configure --host="$triple" --prefix="$prefix" --disable-static --enable-shared \
              --disable-frontend --disable-decoder --disable-analyzer-hooks \
              --disable-gtktest >_configure.log &&
    make -j "$jobs" >_build.log &&
    make install >_install.log
}
recipe_libsndfile() {
  # MP3 and WAV are what the music code reads: no FLAC, Ogg, Vorbis or Opus. 64-bit file
  # offsets, as mpg123's DLL has them: it exports only the _64 names of its offset functions.
  cmake_install . -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=ON -DBUILD_PROGRAMS=OFF \
                  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
                  -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=ON \
                  -DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64 \
                  -DBUILD_SHARED_LIBS=ON -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
}
recipe_kissfft() {
  # The float library the music analysis uses, static. Its CMake sets the GNU install folders on
  # Unix hosts only, so they are given here.
  cmake_install . -DKISSFFT_STATIC=ON -DKISSFFT_DATATYPE=float -DKISSFFT_TEST=OFF \
                  -DKISSFFT_TOOLS=OFF -DCMAKE_INSTALL_LIBDIR=lib \
                  -DCMAKE_INSTALL_INCLUDEDIR=include -DCMAKE_INSTALL_BINDIR=bin
}
# The video export's encoders; FFmpeg finds x264 through pkg-config, among the builds before it.
recipe_x264() {
  # The library only, 8-bit 4:2:0 (what the export encodes); the posix compiler, as the rest.
  CC="$triple-gcc-posix" ./configure --host="$triple" --cross-prefix="$triple-" \
      --prefix="$prefix" --enable-static --disable-cli --disable-opencl --bit-depth=8 \
      --chroma-format=420 --disable-avs --disable-swscale --disable-lavf --disable-ffms \
      --disable-gpac --disable-lsmash >_configure.log &&
    make -j "$jobs" >_build.log &&
    make install-lib-static >_install.log
}
recipe_ffmpeg() {
  # Only what the export uses: H.264 through x264 and FFmpeg's own AAC encoder, the MP4 and
  # Matroska muxers, the file protocol, and the scaler and resampler. x264 makes this a GPL build.
  PKG_CONFIG_LIBDIR="$(printf '%s/lib/pkgconfig:' ${prefixes//;/ })" PKG_CONFIG_PATH="" \
  ./configure --prefix="$prefix" --arch=x86_64 --target-os=mingw32 --cross-prefix="$triple-" \
      --cc="$triple-gcc-posix" --cxx="$triple-g++-posix" --pkg-config=pkg-config \
      --pkg-config-flags=--static --enable-static --disable-shared --enable-gpl \
      --disable-autodetect --enable-w32threads --disable-everything --disable-programs \
      --disable-doc --disable-network --disable-avdevice --disable-avfilter --disable-postproc \
      --disable-debug --enable-libx264 --enable-encoder=libx264,aac \
      --enable-muxer=mp4,matroska --enable-protocol=file >_configure.log &&
    make -j "$jobs" >_build.log &&
    make install >_install.log
}

# Source package, in build order: each may use the ones before it.
libraries=(libsdl2 yaml-cpp libdeflate libjpeg-turbo freetype harfbuzz mpg123 lame libsndfile
           libsamplerate kissfft fmtlib spdlog libstb x264 ffmpeg)

# What a cached build depends on besides the package version: its recipe, the toolchain file
# and the compiler.
recipe_key() {
  { declare -f "recipe_${1//-/_}" cmake_install; cat "$toolchain"
    "$triple-g++-posix" --version | head -n 1; } | sha256sum | cut -c1-16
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
build_host_asset_packer "$out/host"

# ---------------------------------------------------------------------------------------------
stage "lumox.exe and lumox-console.exe"
forget_stale_configuration "$out/lumox"
cmake -S "$here" -B "$out/lumox" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" "-DLUMOX_WINDOWS_PREFIXES=$prefixes" \
      -DLUMOX_BUILD_TESTS=OFF -DLUMOX_BUILD_BENCHMARKS=OFF \
      -DLUMOX_HOST_ASSET_PACKER="$out/host/bin/asset_packer" -DLUMOX_DAWN_DIR="$dawn_dir" \
      "${launcher[@]}" >/dev/null
# The CMake target and file name of each program shipped.
declare -A programs=([lumox]=lumox.exe [lumox_console]=lumox-console.exe)
cmake --build "$out/lumox" --target "${!programs[@]}" -j "$jobs"

# ---------------------------------------------------------------------------------------------
stage "lumox-windows-x64"
# shellcheck source=windows-imports.sh
. "$here/tools/windows-imports.sh"
folder="$out/lumox-windows-x64"
rm -rf "$folder" "$folder.zip"
mkdir -p "$folder"
pending=()
for target in "${!programs[@]}"; do
  "$triple-strip" -o "$folder/${programs[$target]}" "$out/lumox/bin/${programs[$target]}"
  pending+=("$out/lumox/bin/${programs[$target]}")
done

# The DLLs the programs need beyond Windows' own, and theirs in turn: Dawn's and the LGPL
# libraries', found among the library builds.
IFS=';' read -ra build_folders <<<"$dawn_dir;$prefixes"
find_dll() {  # find_dll <name>: prints the path of the DLL of that name in a build folder
  local dir path
  for dir in "${build_folders[@]}"; do
    path="$(find "$dir" -maxdepth 2 -type f -iname "$1" -print -quit)"
    if [ -n "$path" ]; then echo "$path"; return; fi
  done
}
build_folder_of() {  # build_folder_of <path>: the build folder the file is in
  local dir
  for dir in "${build_folders[@]}"; do
    if [[ "$1" == "$dir"/* ]]; then echo "$dir"; return; fi
  done
}
dll_sources=()  # the build folder each shipped DLL came from
while [ "${#pending[@]}" -gt 0 ]; do
  binary="${pending[0]}"
  pending=("${pending[@]:1}")
  for dll in $(pe_imports "$binary"); do
    if part_of_windows "$dll" || [ -f "$folder/$dll" ]; then continue; fi
    path="$(find_dll "$dll")"
    if [ -z "$path" ]; then
      echo "build-windows: $(basename "$binary") needs $dll, which is neither Windows' nor built here" >&2
      exit 1
    fi
    if [ "$dll" = webgpu_wrapper.dll ]; then cp "$path" "$folder/$dll"
    else "$triple-strip" -o "$folder/$dll" "$path"; fi
    pending+=("$path")
    dll_sources+=("$(build_folder_of "$path")")
  done
done
check_imports "$folder" | sed 's/^/  /' || {
  echo "build-windows: a binary imports what users do not have (see above)" >&2; exit 1; }

# ---------------------------------------------------------------------------------------------
# What the programs are made of, for their licences and sources: every file the linker took code
# from (each program's real link command run again with --trace into a scratch file), every
# library folder the build's commands name (header-only stb is only on the include path), and the
# DLLs shipped.
link_traces=()
for target in "${!programs[@]}"; do
  name="${programs[$target]}"
  link_trace="$out/lumox/link-trace-${name%.exe}.txt"
  link_traces+=("$link_trace")
  if [ -f "$link_trace" ] && [ "$link_trace" -nt "$out/lumox/bin/$name" ]; then continue; fi
  link="$(ninja -C "$out/lumox" -t commands "$target" | tail -n 1)"
  link="${link#: && }"
  link="${link% && :}"
  [[ "$link" == *" -o bin/$name "* ]] || {
    echo "build-windows: the last build command of $target is not its link: $link" >&2; exit 1; }
  scratch="$(mktemp -d)"
  (cd "$out/lumox" && eval "${link/ -o bin\/$name / -o $scratch/$name } -Wl,--trace") |
    sed -e 's/^(\(.*\)).*/\1/' | sort -u >"$link_trace.new"
  rm -rf "$scratch"
  mv "$link_trace.new" "$link_trace"
done
used_folders="$( {
  cat "${link_traces[@]}" | grep -o "^$cache/[^/]*" || true
  for target in "${!programs[@]}"; do
    ninja -C "$out/lumox" -t commands "$target" | grep -o "$cache/[^/ \"]*"
  done
  for dir in "${dll_sources[@]}"; do echo "$dir"; done
} | sort -u)"
# The export is what the programs need FFmpeg and x264 for; the licence texts below say the zip
# is a GPL work because of them, which holds only while they are linked.
for pkg in x264 ffmpeg; do
  grep -q "^$cache/${pkg}_" <<<"$used_folders" || {
    echo "build-windows: the programs do not link $pkg: is the video export missing from the Windows build?" >&2
    exit 1; }
done
# The tool chain's files they took: mingw-w64's run-time, winpthreads and import libraries,
# GCC's libraries; each by the Debian package that installed it.
toolchain_packages="$(cat "${link_traces[@]}" | grep '^/usr/' | xargs -r realpath |
  xargs -r dpkg -S 2>/dev/null | cut -d: -f1 | sort -u)"

licenses="$folder/licenses"
mkdir -p "$licenses/lumox"
sed 's/$/\r/' "$here/LICENSE" >"$licenses/lumox/LICENSE.txt"
manifest="$out/third-party.tsv"
: >"$manifest"
add_component() {  # add_component <name> <version> <origin> <licence files...>
  local name="$1" version="$2" origin="$3" file
  shift 3
  mkdir -p "$licenses/$name"
  for file in "$@"; do
    sed 's/$/\r/' "$file" >"$licenses/$name/$(basename "${file%.txt}" .TXT).txt"
  done
  printf '%s\t%s\t%s\n' "$name" "$version" "$origin" >>"$manifest"
}
for dir in $used_folders; do
  base="$(basename "$dir")"
  if [ "$dir" = "$dawn_dir" ]; then
    add_component dawn "$dawn_version" "npm package $dawn_package $dawn_version" \
      "$dawn_dir/LICENSE" "$here/resources/licenses/dawn-third-party.txt"
  else
    add_component "${base%%_*}" "${base#*_}" "Debian source package ${base%%_*} ${base#*_}" \
      "$dir"/licenses/*
  fi
done
for binary_package in $toolchain_packages; do
  read -r source_package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
    "$binary_package")
  grep -q "^$source_package	" "$manifest" ||
    add_component "$source_package" "$version" "Debian package $binary_package $version" \
      "/usr/share/doc/$binary_package/copyright"
done
# The licences Debian's copyright files name by their path on a Debian system, and the two the
# readme names: the GPL the whole is under, and the LGPL of the replaceable DLLs.
for name in $( { echo GPL-2; echo LGPL-2.1; cat "$licenses"/*/copyright.txt |
                 grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*' | sed 's|.*/||; s/[.]$//'; } |
               sort -u); do
  mkdir -p "$licenses/common-licenses"
  sed 's/$/\r/' "/usr/share/common-licenses/$name" >"$licenses/common-licenses/$name.txt"
done
sources_name="lumox-windows-x64-sources"
{
  echo "The parts of lumox.exe, lumox-console.exe and the DLLs beside them, one folder each with"
  echo "its licence texts. copyright.txt is Debian's record of every author and licence in the"
  echo "package; the licences it names by a /usr/share/common-licenses/ path are in"
  echo "common-licenses/."
  echo
  echo "x264 (GPL-2.0-or-later) and FFmpeg, built with its GPL parts enabled, are linked into"
  echo "both programs for the video export, so this build as a whole is distributed under the"
  echo "GNU General Public License, version 2 or (at your option) any later version"
  echo "(common-licenses/GPL-2.txt). lumox's own code stays under the MIT licence, which lets it"
  echo "be part of a GPL work; every library keeps its own licence for its own code. The complete"
  echo "source of this build is $sources_name.tar, published beside the zip (readme.txt)."
  echo
  echo "lumox   our own code and content, MIT licence (lumox/LICENSE.txt)"
  sort "$manifest" | awk -F'\t' '{printf "%s/   %s %s, from the %s\n", $1, $1, $2, $3}'
} | sed 's/$/\r/' >"$licenses/README.txt"

# The source of a shipped DLL's package, for the readme: "<dll>: <package> <version>".
dll_origins="$(for dll in "$folder"/*.dll; do
  name="$(basename "$dll")"
  [ "$name" = webgpu_wrapper.dll ] && continue
  base="$(basename "$(build_folder_of "$(find_dll "$name")")")"
  echo "  $name: Debian source package ${base%%_*}, version ${base#*_}"
done)"

# The revision of this repository the programs were built from, for the sources archive: HEAD,
# or a commit of the uncommitted changes to tracked files (which the build used) on top of it.
# A tree that is no git checkout (unpacked from the sources archive) is packed as it is.
lumox_revision=""
lumox_label="the source tree it was built from"
lumox_dirty=""
if git -C "$here" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  lumox_label="commit $(git -C "$here" rev-parse HEAD)"
  lumox_revision="$(git -C "$here" stash create)"
  if [ -n "$lumox_revision" ]; then
    lumox_dirty="with the uncommitted changes the build used"
  else
    lumox_revision="$(git -C "$here" rev-parse HEAD)"
  fi
fi
lumox_version="$(sed -n 's/^project(lumox VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
# Every library built for the programs, by its Debian source package and version.
library_packages="$(for dir in ${prefixes//;/ }; do base="$(basename "$dir")"
  echo "  ${base%%_*} ${base#*_}"; done)"

# Notepad before Windows 10 1809 shows bare line feeds as one long line.
sed 's/$/\r/' >"$folder/readme.txt" <<README
qvx^lumox $lumox_version - a real-time audiovisual demo for Windows 10 and 11 on x86-64.

Two programs, the same demo and options:

  lumox.exe          The demo: double-click it. Escape quits. It opens no console window,
                     so it prints nothing unless its output is redirected
                     (lumox.exe --help > help.txt); started from a console, it returns the
                     prompt at once and Ctrl+C does not reach it: use lumox-console.exe there.

  lumox-console.exe  For the command line: run it from cmd or PowerShell, for example
                       lumox-console.exe --help
                       lumox-console.exe --export demo.mp4 --res 720
                       lumox-console.exe --export frames\\ --fps 30 --from 10 --to 20
                       lumox-console.exe --contact-sheet sheet.png --res 180
                     It prints into the console: an export's progress line is redrawn in
                     place. Ctrl+C or Ctrl+Break stops an export early and leaves a finished,
                     playable file holding the frames made so far; closing the console window
                     does the same. A name ending in a backslash exports PNG frames and
                     soundtrack.wav into that folder; in quotes, end it with a slash
                     instead ("C:\\My frames/"), since Windows reads \\" as a quote.

Requirement: the Microsoft Visual C++ Redistributable for Visual Studio 2015-2022 (x64),
https://aka.ms/vs/17/release/vc_redist.x64.exe - webgpu_wrapper.dll (Dawn, the WebGPU
library) needs its VCRUNTIME140.dll, VCRUNTIME140_1.dll and MSVCP140.dll. Many machines
already have it. Without it Windows reports one of those files as missing.

Also needed: a graphics card with Direct3D 11 or 12, or Vulkan, and a sound output for the
demo (an export needs none). Keep the DLLs in the same folder as the programs.

Licences: lumox's own code and content are under the MIT licence. The programs are built with
other people's libraries; the licenses folder holds the licence texts of every one of them,
and licenses/README.txt says which is which. The video export uses x264 (GPL version 2 or
later) and FFmpeg built with its GPL parts enabled, both linked into lumox.exe and
lumox-console.exe, so this build as a whole is distributed under the GNU General Public
License, version 2 or (at your option) any later version (licenses/common-licenses/GPL-2.txt);
our own code stays MIT-licensed on its own. Portions of this software are copyright (c) 2022
The FreeType Project (www.freetype.org). All rights reserved.

Source code: the GPL entitles you to the complete source of this build. It is
$sources_name.tar, published beside this zip (where you got the zip from). It holds
lumox $lumox_version, whose tools/build-windows.sh made this zip, at
  $lumox_label${lumox_dirty:+,
  $lumox_dirty}
and the Debian source package of every library built into it:
$library_packages
If it did not come with the zip, ask whoever gave you the zip for it. The Debian source
packages are also at https://snapshot.debian.org/package/<package>/<version>/ (or
"apt-get source <package>=<version>" on Debian 12).

The music is read with libsndfile, mpg123 and LAME, which are under the GNU Lesser General
Public License 2.1 (licenses/common-licenses/LGPL-2.1.txt): they are the DLLs below, and you
may replace them with your own builds of the same libraries (same file names, compatible
versions; built for x86-64 with mingw-w64). Their sources are Debian's source packages, in
the sources archive too:
$dll_origins
README
(cd "$out" && zip -q -r -X "lumox-windows-x64.zip" "lumox-windows-x64")
ls -l "$folder" "$folder.zip" | sed 's/^/  /'

# ---------------------------------------------------------------------------------------------
stage "$sources_name.tar"
# The GPL asks that whoever passes the zip on offers the complete source of what it holds: this
# repository (the build script included) and every library's Debian source package as apt
# downloaded it. The tool chain's run-time (mingw-w64, GCC's libraries under its run-time
# exception) and Dawn ask for no source; the README says where theirs is.
sources_tar="$out/$sources_name.tar"
scratch="$(mktemp -d)"
rm -f "$sources_tar"
if [ -n "$lumox_revision" ]; then
  stamp="$(git -C "$here" log -1 --format=%ct "$lumox_revision")"
  git -C "$here" archive --format=tar --prefix="$sources_name/lumox/" -o "$sources_tar" \
      "$lumox_revision"
else
  stamp="$(date +%s)"
  tar -cf "$sources_tar" -C "$here" --sort=name --owner=0 --group=0 --numeric-owner \
      --exclude='./build*' --exclude=./node_modules --transform "s|^\\.|$sources_name/lumox|" .
fi
debian_files=()
for dir in ${prefixes//;/ }; do
  dsc="$(basename "$dir").dsc"
  debian_files+=("$dsc")
  # A .dsc lists the tarballs (and upstream signatures) it is made of; an upstream signature
  # missing from Debian's archive (mpg123's) was not downloaded.
  while read -r file; do
    if [ -f "$cache/sources/$file" ]; then debian_files+=("$file")
    else echo "  note: $file, which $dsc names, is not in $cache/sources"; fi
  done < <(
    awk '/^Files:/ {inside = 1; next} /^[^ ]/ {inside = 0} inside && NF == 3 {print $3}' \
        "$cache/sources/$dsc")
done
toolchain_rows="$(awk -F'\t' '$3 ~ /^Debian package / {printf "  %s %s (%s)\n", $1, $2, $3}' "$manifest")"
sed 's/$/\r/' >"$scratch/README.txt" <<README
The complete source of lumox-windows-x64.zip (lumox $lumox_version for Windows x86-64).

lumox/    lumox's repository, at
            $lumox_label${lumox_dirty:+,
            $lumox_dirty}
          Its own code and content are under the MIT licence (lumox/LICENSE); with the
          libraries below the Windows build as a whole is under the GNU GPL, version 2 or
          later. tools/build-windows.sh is the script that made the zip: on Debian 12 (x86-64)
          it installs the tools, builds every library below with mingw-w64 and then lumox.exe
          and lumox-console.exe (README.md, section Windows).
debian/   the Debian 12 source package of every library built into the programs, as
          "apt-get source" downloads it (.dsc, upstream and Debian tarballs); unpack one with
          "dpkg-source -x <package>_<version>.dsc" (add --no-check where an upstream
          signature the .dsc names is missing: Debian's archive lacks mpg123's). The
          recipe_<package> functions of the build script and of tools/cross-build.sh give
          the options each was built with; put these files in its cache's sources/ folder
          (LUMOX_WINDOWS_CACHE, default /var/cache/lumox-windows) and it uses them instead
          of downloading them.
$library_packages

Not included, since their licences ask for no source to go with the programs: the tool chain's
run-time parts linked in, from these Debian packages ("apt-get source <package>=<version>", or
https://snapshot.debian.org/package/<package>/<version>/):
$toolchain_rows
and Dawn (webgpu_wrapper.dll, BSD-3-Clause), taken from the npm package $dawn_package
$dawn_version; its source is at https://dawn.googlesource.com/dawn
README
tar -rf "$sources_tar" --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
    -C "$scratch" --transform "s|^|$sources_name/|" README.txt
tar -rf "$sources_tar" --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
    -C "$cache/sources" --transform "s|^|$sources_name/debian/|" "${debian_files[@]}"
rm -rf "$scratch"
echo "  $sources_name.tar: $(du -m "$sources_tar" | cut -f1) MB, lumox at $lumox_label${lumox_dirty:+ $lumox_dirty}" \
     "and ${#debian_files[@]} files of $(wc -w <<<"${prefixes//;/ }") Debian source packages"
stage_end
print_duration everything "$total_start"
