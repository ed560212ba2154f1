#!/usr/bin/env bash
# Remakes the README's pictures from the sample: three results of kamiro-cli and the window's
# screenshot (taken by a window test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/src/cli/kamiro-cli
"$cli" --force --quiet samples/sample.jpg -o docs/sample-after.png
"$cli" --force --quiet --colors 8 --antialias --outline-color 1d1e2c samples/sample.jpg -o docs/sample-8-antialias.png
"$cli" --force --quiet --solid-background --mosaic 6 samples/sample.jpg -o docs/sample-mosaic-lines.png
(cd "$build" && KAMIRO_UPDATE_DOCS=1 ctest -R Screenshot --output-on-failure >/dev/null)
