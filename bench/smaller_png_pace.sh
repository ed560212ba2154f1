#!/usr/bin/env bash
# The smaller PNG (kamiro-cli --palette) against the default PNG on every result of
# bench/indexed_png.sh: wall time of the two runs on two CPUs (hyperfine, alternated, means),
# their ratio, and the smaller file's size against `optipng -o2` of the default one.
# Prints a Markdown table; the targets are a ratio of at most 1.3 and a size at most optipng's.
# Usage: bench/smaller_png_pace.sh [RUNS] [CPUS]   (from the project's root, after
# bench/make_inputs.py; BUILD names the build folder, default build/; CPUS default 0,1;
# ONLY=pattern keeps the results whose name matches)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${BUILD:-build}/src/cli/kamiro-cli
runs=${1:-5}
cpus=${2:-0,1}
work=bench/work/pace
mkdir -p "$work"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

settings=("2|--colors 2" "8|--colors 8" "16|--colors 16" "32|" "256|--colors 256"
          "mosaic|--colors 8 --mosaic 8" "solid|--solid-background --colors 64"
          "antialias|--antialias")
echo "| result | default s | --palette s | ratio | default bytes | optipng -o2 | --palette bytes | / optipng |"
echo "|---|---|---|---|---|---|---|---|"
for s in samples/sample.jpg samples/coffee.png bench/work/batch2mp/p00.jpg bench/work/photo24.jpg \
         bench/work/painting.jpg; do
  base=$(basename "${s%.*}")
  for entry in "${settings[@]}"; do
    name=$base-${entry%%|*}
    [[ -z ${ONLY:-} || $name == *$ONLY* ]] || continue
    read -r -a options <<<"${entry#*|}"
    hyperfine -N -w 1 -r "$runs" --export-json "$tmp/t.json" \
      "taskset -c $cpus $cli --quiet --force ${options[*]} $s -o $tmp/default.png" \
      "taskset -c $cpus $cli --quiet --force --palette ${options[*]} $s -o $tmp/smaller.png" \
      >/dev/null
    optimised=$work/opt-$name.png
    if [[ ! -f $optimised || $optimised -ot $s ]]; then
      optipng -quiet -clobber -o2 -out "$optimised" "$tmp/default.png"
    fi
    /usr/bin/python3 - "$tmp/t.json" "$name" "$(stat -c %s "$tmp/default.png")" \
      "$(stat -c %s "$optimised")" "$(stat -c %s "$tmp/smaller.png")" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
default, smaller = r[0]["mean"], r[1]["mean"]
name, d, o, p = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print(f"| {name} | {default:.3f} | {smaller:.3f} | {smaller / default:.2f} | {d:,} | {o:,} | "
      f"{p:,} | {p / o:.3f} |")
PY
  done
done
