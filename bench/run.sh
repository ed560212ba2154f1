#!/usr/bin/env bash
# Kamiro's speed and memory targets, measured side by side with the floor and the peers.
# Usage: bench/run.sh [RUNS]   (from the project's root; builds Release into build/, or into the
# folder named by BUILD)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build}

peers=(libjpeg-turbo-progs graphicsmagick imagemagick pngquant python3-numpy python3-pil time)
missing=()
for p in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

make build BUILD="$build" >/dev/null
/usr/bin/python3 bench/make_inputs.py bench/work
/usr/bin/python3 bench/compare.py --build "$build" --work bench/work --runs "$runs"
# The poster look: its pace beside the default run, G'MIC's posterize once a picture (it takes
# minutes; LOOK=0 leaves the whole table out), the quality and vector figures.
if [[ ${LOOK:-1} != 0 ]]; then
  if ! command -v gmic >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gmic >/dev/null
  fi
  /usr/bin/python3 bench/poster_look.py --build "$build" --work bench/work --runs "$runs"
fi
