#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz/run.sh TARGET SECONDS
# TARGET is png, jpeg, gif, bmp, wmf, heif, webp, tiff, road, worker (the decoding worker's
# answers as the reader takes them), size (the planner's header readers), profile (the colour
# profiles the readers convert with), gpl, hex, ase (the palette file readers) or deflate (the PNG
# writers' own deflate encoder). Crashers land in fuzz/findings/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target: png jpeg gif bmp wmf heif webp tiff road worker size profile gpl hex ase deflate}
seconds=${2:-600}
build=${FUZZ_BUILD:-build-fuzz}
# Seconds one input may take; large but legitimate metafile drawings need more under load.
timeout=${FUZZ_TIMEOUT:-10}

bash scripts/install-deps.sh
mkdir -p "$build"
# Two runs started together must not configure or build in the same folder at once.
(
  flock 9
  if [[ ! -f $build/CMakeCache.txt ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKAMIRO_SANITIZE=ON -DKAMIRO_BUILD_FUZZ=ON -DKAMIRO_BUILD_APP=OFF -DKAMIRO_BUILD_BENCH=OFF \
      -DKAMIRO_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target "fuzz_$target" -j "$(nproc)"
) 9>"$build/.fuzz-build.lock"

seeds=fuzz/corpus/$target
[[ -d $seeds ]] || /usr/bin/python3 fuzz/make_seeds.py fuzz/corpus
# The newer readers' seeds are their regression files, made by the formats' own encoders.
mkdir -p "$seeds"
regressions=tests/fuzz-regressions/$target
work=fuzz/corpus-work/$target
findings=fuzz/findings/$target
mkdir -p "$work" "$findings"
# Memory that system libraries keep for the life of the process is not a finding.
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
"$build/fuzz/fuzz_$target" "$work" "$seeds" "$regressions" -max_total_time="$seconds" -timeout="$timeout" \
  -rss_limit_mb=4096 -max_len=262144 -artifact_prefix="$findings/" -print_final_stats=1
