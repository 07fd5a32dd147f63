#!/bin/sh
# Runs every content generator of tools/ again over the committed assets and says which files
# came out different. Generated content must be reproducible: on a clean tree this prints
# "every generator gave the committed bytes" and exits 0.
#   scripts/regenerate.sh [build-dir]   (the game binary renders the shop's car icons)
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"
scripts/setup-deps.sh
if [ ! -x "$build/curbside" ]; then
  scripts/build.sh "$build"
fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
jobs="$(nproc)"
# The generators use Debian's Python modules (python3-pil, python3-matplotlib).
py=python3
if [ -x /usr/bin/python3 ]; then py=/usr/bin/python3; fi
for g in modelgen scenegen controlsgen effectsgen hudgen tutorialgen uikitgen resultgen labelgen flaggen soundgen; do
  echo "== $g"
  "$py" "tools/$g/generate.py" > /dev/null
done
echo "== lobbygen"
"$py" tools/lobbygen/generate.py --cars "$build/curbside" > /dev/null
echo "== stagegen"
"$py" tools/stagegen/generate.py --jobs "$jobs" > /dev/null
# The ghost tracks are the autopilot's drives of the multi maps just generated.
echo "== ghost tracks"
if [ ! -x "$build/curbside_autopilot" ]; then
  cmake --build "$build" -j "$jobs" --target curbside_autopilot
fi
"$py" tools/autopilot/prove.py --binary "$build/curbside_autopilot" --jobs "$jobs" --record-ghosts assets/Json/recordData > /dev/null
changed="$(git status --porcelain -- assets tools)"
if [ -n "$changed" ]; then
  echo "$changed"
  echo "these files differ from the committed ones"
  exit 1
fi
echo "every generator gave the committed bytes"
