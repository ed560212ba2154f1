#!/usr/bin/env bash
# The indexed PNG (kamiro-cli --palette) beside `optipng -o2` on Kamiro's own truecolour results:
# the sample pictures, a 2- and a 24-megapixel photo and an 18-megapixel painting, posterized with
# several settings. Prints a Markdown table: bytes of each, their ratio, CPU seconds of each
# encoder and wall seconds of the indexed encoding (which deflates on every core).
# Usage: bench/indexed_png.sh   (from the project's root, after bench/make_inputs.py; BUILD names
# the build folder, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cli=$build/src/cli/kamiro-cli
work=bench/work/indexed
mkdir -p "$work"

results=()
make_result() {  # NAME PICTURE OPTIONS...
  local name=$1 picture=$2
  shift 2
  "$cli" --quiet --force "$@" "$picture" -o "$work/$name.png"
  results+=("$work/$name.png")
}
for s in samples/sample.jpg samples/coffee.png bench/work/batch2mp/p00.jpg bench/work/photo24.jpg \
         bench/work/painting.jpg; do
  base=$(basename "${s%.*}")
  make_result "$base-2" "$s" --colors 2
  make_result "$base-8" "$s" --colors 8
  make_result "$base-16" "$s" --colors 16
  make_result "$base-32" "$s"
  make_result "$base-256" "$s" --colors 256
  make_result "$base-mosaic" "$s" --colors 8 --mosaic 8
  make_result "$base-solid" "$s" --solid-background --colors 64
  make_result "$base-antialias" "$s" --antialias
done

echo "| result | pixels | truecolour | optipng -o2 | indexed | indexed / optipng | optipng CPU s | indexed CPU s | indexed wall s |"
echo "|---|---|---|---|---|---|---|---|---|"
"$build/bench/indexed_png" "${results[@]}" | while read -r file pixels truecolour indexed kind seconds wall; do
  optimised=$work/opt-$(basename "$file")
  optipng_seconds=$( { /usr/bin/time -f "%U" optipng -quiet -clobber -o2 -out "$optimised" "$file"; } 2>&1)
  optimised_bytes=$(stat -c %s "$optimised")
  [[ $kind == indexed ]] || indexed="$indexed (truecolour)"
  ratio=$(awk -v a="${indexed%% *}" -v b="$optimised_bytes" 'BEGIN { printf "%.3f", a / b }')
  echo "| $(basename "$file" .png) | $pixels | $truecolour | $optimised_bytes | $indexed | $ratio | $optipng_seconds | $seconds | $wall |"
done
