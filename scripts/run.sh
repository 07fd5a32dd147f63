#!/bin/sh
# Installs what is missing, builds the game and starts it. Arguments go to the game.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/build.sh build
exec build/curbside "$@"
