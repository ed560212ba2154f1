#!/usr/bin/env bash
# Remakes the README's pictures from the samples: three results of kamiro-cli each for the drawn
# sample and for the photograph, the window's screenshot and the view's fitted photograph before
# and after a run (taken by window tests).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/src/cli/kamiro-cli
"$cli" --force --quiet samples/sample.jpg -o docs/sample-after.png
"$cli" --force --quiet --colors 8 --antialias --outline-color 1d1e2c samples/sample.jpg -o docs/sample-8-antialias.png
"$cli" --force --quiet --solid-background --mosaic 6 samples/sample.jpg -o docs/sample-mosaic-lines.png
"$cli" --force --quiet samples/coffee.png -o docs/coffee-after.png
"$cli" --force --quiet --colors 8 --antialias --outline-color 1d1e2c samples/coffee.png -o docs/coffee-8-antialias.png
"$cli" --force --quiet --colors 16 --mosaic 6 samples/coffee.png -o docs/coffee-16-mosaic.png
(cd "$build" && KAMIRO_UPDATE_DOCS=1 ctest -R Screenshot --output-on-failure >/dev/null)
