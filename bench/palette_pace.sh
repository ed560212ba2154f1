#!/usr/bin/env bash
# The pace of --best-colors against the default run on the 24-megapixel photo, at 8 and 32
# colours: hyperfine runs each pair alternately and the ratio of the means is printed.
# Usage: bench/palette_pace.sh [RUNS]   (from the project's root; the build in build/ or $BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${BUILD:-build}/src/cli/kamiro-cli
runs=${1:-10}
work=bench/work
[[ -f $work/photo24.jpg ]] || /usr/bin/python3 bench/make_inputs.py "$work"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for colors in 8 32; do
  hyperfine -N -w 1 -r "$runs" --export-json "$tmp/$colors.json" \
    "$cli --colors $colors --force -q $work/photo24.jpg -o $tmp/default.png" \
    "$cli --colors $colors --best-colors --force -q $work/photo24.jpg -o $tmp/best.png" >/dev/null
  /usr/bin/python3 - "$tmp/$colors.json" "$colors" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
default, best = r[0]["mean"], r[1]["mean"]
print(f"{sys.argv[2]} colours: default {default:.3f} s, --best-colors {best:.3f} s, "
      f"ratio {best / default:.2f} (target <= 1.3)")
PY
done
