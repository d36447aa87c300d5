#!/usr/bin/env bash
# Runs page_test.js against build-web/ in headless Chromium. Skips (77) without emscripten or
# without a browser build in this tree (scripts/test makes one whenever emscripten is installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v emcc >/dev/null; then
    echo "emscripten is not installed: the browser build's checks are skipped"
    exit 77
fi
cache=${FLATSHOT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/flatshot-web}
web=${FLATSHOT_WEB_DIR:-$root/build-web}
if [[ ! -e $web/index.html ]]; then
    echo "no browser build in $web (scripts/web makes it): skipped"
    exit 77
fi
for need in "$web/flatshot.wasm" "$cache/node/node_modules/puppeteer-core" /usr/bin/chromium; do
    if [[ ! -e $need ]]; then
        echo "$need is missing: scripts/web builds the page and installs what the test needs"
        exit 1
    fi
done
out=${FLATSHOT_WEB_TEST_OUT:-$(mktemp -d)}
NODE_PATH=$cache/node/node_modules exec node "$root/web/tests/page_test.js" "$web" "$out"
