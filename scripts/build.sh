#!/bin/sh
# Configures and builds one configuration: scripts/build.sh <build-dir> [extra cmake args...]
set -eu
cd "$(dirname "$0")/.."
dir="$1"
shift
gen=""
if command -v ninja >/dev/null 2>&1; then
  gen="-G Ninja"
fi
# shellcheck disable=SC2086
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release $gen "$@"
cmake --build "$dir" -j "$(nproc)"
