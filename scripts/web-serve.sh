#!/bin/sh
# Serves build-web/ (scripts/web-build.sh) on 127.0.0.1 for a try in a
# browser: open the address it prints. Any static web server does as well.
#
#   scripts/web-serve.sh [PORT]      (default 8000)
set -e
cd "$(dirname "$0")/.."
port="${1:-8000}"
[ -f build-web/index.html ] || { echo "web-serve: no build-web/index.html: run scripts/web-build.sh" >&2; exit 1; }
echo "web-serve: http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
