#!/usr/bin/env bash
# Starts Kamiro: the window when a display is there, else a run of the sample picture through
# the command line.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ -x "$build/src/app/kamiro" && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
  exec "$build/src/app/kamiro" "${@:2}"
fi

if [[ -x "$build/src/cli/kamiro-cli" ]]; then
  out_dir="$build/sample-output"
  mkdir -p "$out_dir"
  "$build/src/cli/kamiro-cli" --force "$root/samples/sample.jpg" -o "$out_dir/sample-kamiro.png"
  echo "No display: the sample picture was posterized into $out_dir/sample-kamiro.png"
  exit 0
fi

echo "Kamiro's libraries are built in $build; the window and the command line are not built yet."
