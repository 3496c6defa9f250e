# Sourced by the cross builds (tools/build-windows.sh, tools/build-web.sh): timed stages,
# third-party libraries built from Debian's own source packages into a cache kept outside the work
# tree, one folder per package version, and the asset packer for the build machine.
#
# The caller sets, before sourcing:
#   here     the repository        cache  the library cache
#   jobs     parallel jobs         label  the build's name in messages ("windows", "web")
# and defines, before building:
#   recipe_<package>   builds the unpacked source in the current folder into $prefix, with the
#                      libraries built before it in $prefixes (";"-separated); the recipes
#                      both builds share are below, on the caller's cmake_install
#   cmake_install [<source folder>] <options...>   configures, builds and installs with CMake
#   recipe_key <pkg>   prints what a cached build depends on besides its version (its recipe, the
#                      tool chain), so that a change rebuilds it
# shellcheck shell=bash

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# ccache, where there is one, for the libraries and the programs alike.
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
  echo "== $label: $stage_name"
}
print_duration() {  # print_duration <what> <start in ns>
  local ms=$((($(date +%s%N) - $2) / 1000000))
  printf -- '-- %s: %s took %d.%01d s\n' "$label" "$1" $((ms / 1000)) $((ms % 1000 / 100))
}
stage_end() {
  if [ -n "$stage_name" ]; then print_duration "$stage_name" "$stage_start"; fi
  stage_name=""
}
total_start="$(date +%s%N)"

# ---------------------------------------------------------------------------------------------
# apt-get source needs deb-src entries; Debian's images often carry only deb ones.
ensure_deb_src() {
  have_sources() { apt-cache showsrc --only-source libsdl2 2>/dev/null | grep -q '^Version:'; }
  if have_sources; then return; fi
  local codename keyring options=""
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  echo "Adding deb-src entries for $codename"
  # apt refuses a source whose deb and deb-src entries name different keyrings.
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  if grep -rqis 'signed-by' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    options="[signed-by=$keyring] "
  fi
  {
    echo "deb-src ${options}http://deb.debian.org/debian $codename main"
    echo "deb-src ${options}http://deb.debian.org/debian $codename-updates main"
    echo "deb-src ${options}http://deb.debian.org/debian-security $codename-security main"
  } | $sudo tee /etc/apt/sources.list.d/lumox-deb-src.list >/dev/null
  $sudo apt-get update -qq
  have_sources || { echo "build-$label: apt still lists no source packages" >&2; exit 1; }
}

# The cache folder, writable by us, and one build of the libraries at a time per cache (the
# lock is file descriptor 9; "flock -u 9" lets the next build in).
lock_cache() {
  if [ ! -d "$cache" ] || [ ! -w "$cache" ]; then
    $sudo install -d -o "$(id -u)" -g "$(id -g)" "$cache"
  fi
  exec 9>"$cache/.lock"
  flock 9
}

# The newest version apt offers of a source package, without its epoch.
source_version() {
  local best="" v
  while read -r v; do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
  done < <(apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}')
  [ -n "$best" ] || { echo "build-$label: no source package $1" >&2; return 1; }
  echo "${best#*:}"
}

# A source package's licence texts, kept beside its build for the notices: Debian's copyright
# file (every author and licence in the package) and upstream's own licence files.
keep_licences() {  # keep_licences <source tree> <folder>
  install -d "$2" && install -m 644 "$1/debian/copyright" "$2/copyright" &&
    find "$1" -maxdepth 1 -type f \( -iname 'COPYING*' -o -iname 'LICEN[CS]E*' \
         -o -iname 'COPYRIGHT*' \) -exec install -m 644 {} "$2/" \;
}
unpack_source() {  # unpack_source <package> <version> <folder>
  # Some signatures cannot be checked here (mpg123's upstream .asc is missing from the
  # archive); apt has already verified the files' hashes against the signed archive index, so
  # unpacking without the check is safe.
  if ! dpkg-source -x "$cache/sources/${1}_${2}.dsc" "$3" >/dev/null 2>&1; then
    echo "note: unpacking $1 without its signature check"
    rm -rf "$3"
    dpkg-source --no-check -x "$cache/sources/${1}_${2}.dsc" "$3" >/dev/null
  fi
}

# The CPU time this shell's finished children have used, in whole seconds, into $cpu_seconds:
# on a shared machine it says more about a build's cost than the wall time does. (times must
# run in this shell: a subshell has its own, empty, account.)
cpu_seconds=0
count_cpu_seconds() {
  local account user system
  account="$(mktemp)"
  times >"$account"
  { read -r _ _; read -r user system; } <"$account"
  rm -f "$account"
  cpu_seconds="$(awk -v u="$user" -v s="$system" '
    function secs(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
    BEGIN { printf "%d", secs(u) + secs(s) }')"
}

prefixes=""
build_library() {  # build_library <source package>: builds it unless cached, adds it to $prefixes
  local pkg="$1" version dir key work
  version="$(source_version "$pkg")"
  dir="$cache/${pkg}_${version}"
  key="$(recipe_key "$pkg")"
  if [ -f "$dir/.lumox-recipe" ] && [ "$(cat "$dir/.lumox-recipe")" = "$key" ]; then
    echo "cached: ${pkg}_${version}"
  else
    echo "building ${pkg}_${version}"
    local t0 cpu0
    t0="$(date +%s)"
    count_cpu_seconds
    cpu0="$cpu_seconds"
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
    unpack_source "$pkg" "$version" "$work/src"
    (cd "$work/src" && prefix="$dir" "recipe_${pkg//-/_}") || {
      echo "build-$label: building $pkg failed; logs in $work/src/_*.log" >&2
      for log in "$work/src"/_*.log; do tail -n 30 "$log" >&2; done
      exit 1
    }
    keep_licences "$work/src" "$dir/licenses"
    echo "$key" >"$dir/.lumox-recipe"
    rm -rf "$work"
    count_cpu_seconds
    echo "built ${pkg}_${version} in $(($(date +%s) - t0)) s (CPU $((cpu_seconds - cpu0)) s)"
  fi
  # A library cached before its licences were kept: only its source is unpacked again.
  if [ ! -f "$dir/licenses/copyright" ]; then
    work="$cache/work/$pkg"
    rm -rf "$work"
    mkdir -p "$work"
    unpack_source "$pkg" "$version" "$work/src"
    keep_licences "$work/src" "$dir/licenses"
    rm -rf "$work"
  fi
  prefixes="${prefixes:+$prefixes;}$dir"
}

# pkg-config answers stay in CMake's cache: a build folder starts afresh when a library was
# rebuilt.
forget_stale_configuration() {  # forget_stale_configuration <build folder>
  local state
  state="$(for p in ${prefixes//;/ }; do echo "$p $(cat "$p/.lumox-recipe")"; done)"
  if [ "$(cat "$1/lumox-libraries" 2>/dev/null)" != "$state" ]; then
    rm -f "$1/CMakeCache.txt"
    mkdir -p "$1"
    echo "$state" >"$1/lumox-libraries"
  fi
}

# The asset packer for this machine, in <build folder>/bin: a cross build cannot run what it
# compiles, so it packs the assets with this one, built from the same sources.
build_host_asset_packer() {  # build_host_asset_packer <build folder>
  cmake -S "$here" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMOX_BUILD_TESTS=OFF \
        -DLUMOX_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$1" --target asset_packer -j "$jobs"
}

# ---------------------------------------------------------------------------------------------
# The recipes that are the same for both builds (the tool chain comes from cmake_install).
recipe_yaml_cpp() {
  cmake_install . -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
                  -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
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
recipe_libsamplerate() {
  cmake_install . -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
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
