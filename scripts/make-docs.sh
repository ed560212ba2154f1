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
# The 8-colour poster and its smooth SVG trace side by side, eight times enlarged (rsvg-convert).
vector_tmp=$(mktemp -d)
"$cli" --force --quiet --colors 8 samples/coffee.png -o "$vector_tmp/poster.png"
"$cli" --force --quiet --colors 8 samples/coffee.png -o "$vector_tmp/poster.svg"
convert "$vector_tmp/poster.png" -crop 50x40+172+52 +repage -filter point -resize 800% "$vector_tmp/raster.png"
rsvg-convert -z 8 "$vector_tmp/poster.svg" -o "$vector_tmp/trace-full.png"
convert "$vector_tmp/trace-full.png" -crop 400x320+1376+416 +repage -background white -flatten "$vector_tmp/trace.png"
convert "$vector_tmp/raster.png" "$vector_tmp/trace.png" -bordercolor white -border 4 +append -strip PNG8:docs/coffee-8-vector-zoom.png
rm -rf "$vector_tmp"
# The poster look: the photograph at 8 colours with each option, and a 600 x 400 piece, at its
# own size, of bench/make_inputs.py's 5640 x 3172 painting.
"$cli" --force --quiet --colors 8 samples/coffee.png -o docs/coffee-8.png
"$cli" --force --quiet --colors 8 --smooth 2 samples/coffee.png -o docs/coffee-8-smooth.png
"$cli" --force --quiet --colors 8 --min-area 16 samples/coffee.png -o docs/coffee-8-min-area.png
"$cli" --force --quiet --colors 8 --smooth 2 --min-area 16 --outline-width 2 samples/coffee.png -o docs/coffee-8-look.png
/usr/bin/python3 bench/make_inputs.py bench/work
look_tmp=$(mktemp -d)
painting=bench/work/painting.jpg
piece="-crop 600x400+2400+1300 +repage"
convert "$painting" $piece -quality 85 docs/painting-piece.jpg
for look in "default:" "min-area:--min-area 64" "smooth-min-area:--smooth 3 --min-area 64" \
  "look:--smooth 3 --min-area 64 --outline-width 3"; do
  # shellcheck disable=SC2086
  "$cli" --force --quiet --colors 8 ${look#*:} "$painting" -o "$look_tmp/poster.png"
  convert "$look_tmp/poster.png" $piece -strip PNG8:"docs/painting-8-${look%%:*}.png"
done
rm -rf "$look_tmp"
(cd "$build" && KAMIRO_UPDATE_DOCS=1 ctest -R Screenshot --output-on-failure >/dev/null)
