#!/usr/bin/env bash
# Checksums of kamiro-cli's output over a matrix of pictures x options, so a change meant to be
# invisible in the files can be checked byte for byte: run before, run after, compare.
# Usage: bench/checksums.sh [OUT]   (from the project's root; the build in build/ or $BUILD;
# OUT defaults to bench/checksums.txt). Needs bench/make_inputs.py's pictures in bench/work.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${BUILD:-build}/src/cli/kamiro-cli
out=${1:-bench/checksums.txt}
work=bench/work
small=$work/checksum-pictures
/usr/bin/python3 bench/make_inputs.py "$work"
/usr/bin/python3 bench/make_test_pictures.py "$small"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

small_options=(
  ""
  "--colors 256 --greyscale --mosaic 5 --antialias --solid-background"
  "--colors 2"
  "--colors 4"
  "--colors 8"
  "--colors 256"
  "--greyscale"
  "--solid-background"
  "--solid-background --background-color 000000"
  "--mosaic 5"
  "--mosaic 2 --antialias"
  "--antialias"
  "--antialias --outline-color 1F3A93"
  "--keep-isolated-pixels"
  "--no-outline"
  "--colors 16 --greyscale --antialias --bmp"
  "--bmp"
)
large_options=(
  ""
  "--colors 256 --greyscale --mosaic 5 --antialias --solid-background"
  "--colors 8 --antialias"
  "--keep-isolated-pixels --bmp"
)

line() {  # picture, options
  local picture=$1 options=$2 result=$tmp/result
  # shellcheck disable=SC2086
  "$cli" --force --quiet $options "$picture" -o "$result"
  local file
  file=$(ls "$tmp"/result.*)
  printf '%s\t%s\t%s\n' "$(sha256sum <"$file" | cut -c1-64)" "${picture#./}" "${options:-(default)}"
  rm -f "$file"
}

{
  for picture in samples/sample.jpg samples/coffee.png "$work"/batch2mp/p00.jpg "$small"/*; do
    for options in "${small_options[@]}"; do
      line "$picture" "$options"
    done
  done
  for options in "${large_options[@]}"; do
    line "$work/photo24.jpg" "$options"
  done
  # A batch with two pictures at work at once writes through the batch path.
  mkdir "$tmp/batch"
  "$cli" --force --quiet --jobs 2 --antialias --batch "$small" "$tmp/batch"
  for file in "$tmp"/batch/*; do
    printf '%s\t%s\t%s\n' "$(sha256sum <"$file" | cut -c1-64)" "batch/${file##*/}" "--jobs 2 --antialias"
  done
} >"$out"
echo "$(wc -l <"$out") checksums in $out"
