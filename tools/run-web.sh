#!/usr/bin/env bash
# Builds the browser site (tools/build-web.sh: the engine for WebAssembly and the page, into
# build-web/site; minutes the first time, seconds after) and serves it on 127.0.0.1; prints the
# URL to open.
# Usage: tools/run-web.sh [port, default 8080]   (Ctrl-C stops the server)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
site="$root/build-web/site"
"$root/tools/build-web.sh" >/dev/null
echo "lumox in the browser: http://127.0.0.1:$port/  (links: ?res=720&start=42.5&offset=40, ?still=42.5&res=270)"
cd "$site"
exec python3 -m http.server "$port" --bind 127.0.0.1
