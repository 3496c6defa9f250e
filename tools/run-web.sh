#!/usr/bin/env bash
# Builds what exists of the browser site and serves it on 127.0.0.1; prints the URL to open.
# Usage: tools/run-web.sh [port, default 8080]   (Ctrl-C stops the server)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
site="$root/build-web/site"
"$root/tools/build-web-page.sh" "$site" >/dev/null
echo "lumox in the browser: http://127.0.0.1:$port/  (links: ?res=720&start=42.5&offset=40)"
cd "$site"
exec python3 -m http.server "$port" --bind 127.0.0.1
