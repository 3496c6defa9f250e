#!/usr/bin/env bash
# Prints what the site (tools/build-web.sh's build-web/site) costs a visitor, gzipped (-9, as a
# static host compresses): the code (the wasm less the packed assets compiled into it, the
# JavaScript, the HTML and CSS) against its budget of 1.5 MB, and the whole first visit (every
# file the page loads: the code, the packed assets in the wasm, the soundtrack among them, which
# the program hands to the page's music clock, and the icon) against the packed assets plus
# 1.5 MB. The notices and sources the page links to are not loaded on a visit. Exits 1 when
# either is over.
# Usage: tools/web-sizes.sh [site folder] [the wasm build's folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
site="${1:-$root/build-web/site}"
build="${2:-$root/build-web/lumox}"
budget=1500000

gz() { gzip -9c "$1" | wc -c; }
# The packed assets, as the wasm holds them (scrambled gzip, which gzip cannot shrink again).
assets=$(cat "$build"/generated/lumox_embedded_assets/*.cpp |
           sed -n 's/.*_size = \([0-9]*\)u;.*/\1/p' | awk '{s += $1} END {print s}')
asset_count=$(ls "$build"/generated/lumox_embedded_assets/*.cpp | grep -vc embedded_assets.cpp)

code=0
visit=0
printf '%-24s %10s %10s\n' file bytes gzip
for file in index.html page.css page.js page_arguments.js stand_in_frame.js music_clock_web.js \
            lumox.js lumox.wasm dark.mp3 lumox.ico; do
  # The soundtrack is a file of its own only beside the stand-in picture; the program has it.
  [ "$file" = dark.mp3 ] && [ ! -f "$site/$file" ] && [ -f "$site/lumox.wasm" ] && continue
  [ -f "$site/$file" ] || { echo "web-sizes: $site has no $file" >&2; exit 2; }
  size=$(gz "$site/$file")
  printf '%-24s %10d %10d\n' "$file" "$(stat -c %s "$site/$file")" "$size"
  visit=$((visit + size))
  case "$file" in
    dark.mp3|lumox.ico) ;;
    lumox.wasm) code=$((code + size - assets)) ;;
    *) code=$((code + size)) ;;
  esac
done
mb() { awk -v b="$1" 'BEGIN {printf "%.2f MB", b / 1e6}'; }
verdict() { [ "$1" -le "$2" ] && echo "within" || echo "OVER"; }
echo "packed assets in the wasm ($asset_count): $(mb "$assets")"
echo "code (wasm less assets, JS, HTML, CSS): $(mb "$code") gzip, budget $(mb "$budget"):" \
     "$(verdict "$code" "$budget")"
echo "first visit: $(mb "$visit") gzip, budget $(mb $((assets + budget))) (assets + 1.5 MB):" \
     "$(verdict "$visit" $((assets + budget)))"
[ "$code" -le "$budget" ] && [ "$visit" -le $((assets + budget)) ]
