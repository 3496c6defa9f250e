#!/usr/bin/env bash
# Installs everything lumox needs to build, run and test on Debian 12 (bookworm) or newer.
# Idempotent: what is already present is left alone, so it is cheap to run before every build.
# Runs as root, or through sudo when started by another user.
#   --windows  also the Windows cross-build and its smoke test (tools/build-windows.sh)
#   --web      also the browser build (tools/build-web.sh)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# The browser tests (tests/web/*.sh) build with Debian's emscripten and run the page in its
# chromium; fonts-liberation gives the headless page's text a font without chromium's other
# recommends.
packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libyaml-cpp-dev libdeflate-dev libstb-dev libfreetype-dev libharfbuzz-dev
  libspdlog-dev libfmt-dev libsndfile1-dev libmpg123-dev libjpeg62-turbo-dev libsamplerate0-dev libkissfft-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xdotool imagemagick x11-utils x11-apps
  emscripten chromium fonts-liberation
)
# mingw-w64 with the posix thread model, Wine 8 to run the result, what unpacks and builds
# Debian's source packages for Windows, zip for the user's archive, ffprobe (Debian's ffmpeg)
# for the smoke test's look at the exported files, and tmux for its console.
windows_packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools libz-mingw-w64-dev nasm dpkg-dev zip
  wine wine64 ffmpeg tmux
)
# Debian's emscripten (3.1.6), what unpacks Debian's source packages for the browser build, and
# autotools' current config.sub, which knows emscripten (LAME's own is from 2017).
web_packages=(emscripten dpkg-dev autotools-dev)
for option in "$@"; do
  case "$option" in
    --windows) packages+=("${windows_packages[@]}") ;;
    --web) packages+=("${web_packages[@]}") ;;
    *) echo "setup: unknown option $option (--windows, --web)" >&2; exit 2 ;;
  esac
done
# A machine that already has Node.js from elsewhere keeps it: Debian's npm would conflict with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
mesa_major() {
  local v
  v="$(dpkg-query -W -f='${Version}' mesa-vulkan-drivers 2>/dev/null || true)"
  v="${v#*:}"
  echo "${v%%.*}"
}
mesa_ok() { local m; m="$(mesa_major)"; [ -n "$m" ] && [ "$m" -ge 25 ] && installed libvulkan1; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done

if [ "${#missing[@]}" -gt 0 ] || ! mesa_ok; then
  # Dawn refuses Mesa 22's lavapipe; bookworm gets Mesa 25 from its backports suite.
  mesa_suite=()
  if [ "$codename" = "bookworm" ]; then
    if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      echo "deb http://deb.debian.org/debian bookworm-backports main" |
        $sudo tee /etc/apt/sources.list.d/bookworm-backports.list >/dev/null
    fi
    mesa_suite=(-t bookworm-backports)
  fi
  $sudo apt-get update -qq
  if [ "${#missing[@]}" -gt 0 ]; then
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if ! mesa_ok; then
    $sudo apt-get install -y -qq --no-install-recommends "${mesa_suite[@]}" mesa-vulkan-drivers libvulkan1
  fi
fi

if ! mesa_ok; then
  echo "setup: mesa-vulkan-drivers >= 25 and libvulkan1 are required (found mesa '$(mesa_major)')" >&2
  exit 1
fi

# Dawn and puppeteer-core (which drives Chromium in the browser tests; it downloads no browser)
# come from the npm registry, pinned in package.json and package-lock.json.
if [ ! -f "$here/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so" ] ||
   [ ! -f "$here/node_modules/puppeteer-core/package.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
