#!/usr/bin/env bash
# Copies the page into a static site folder: the page (src/main/shell/web), the music clock
# (src/main/music/*_web.js), the soundtrack, the icon, the notices. No build step of its own;
# the wasm engine's build adds its files to the same folder.
# Usage: tools/build-web-page.sh [site folder, default build-web/site]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
site="${1:-$root/build-web/site}"
mkdir -p "$site"
cp "$root"/src/main/shell/web/{index.html,page.css,page.js,page_arguments.js,stand_in_frame.js} "$site/"
cp "$root"/src/main/music/music_clock_web.js "$site/"
cp "$root/assets/dark.mp3" "$site/"
cp "$root/resources/windows/lumox.ico" "$site/"
# .txt so that any static server sends them as text
cp "$root/THIRD-PARTY.md" "$site/THIRD-PARTY.txt"
cp "$root/LICENSE" "$site/LICENSE.txt"
echo "$site"
