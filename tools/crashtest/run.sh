#!/bin/sh
# Kills a progress-record writer with SIGKILL at random moments and checks the stored document
# after every kill; prints the count of trials and failures and exits non-zero on any failure.
# Usage: tools/crashtest/run.sh [build-dir] [trials] [crash_writer options: --seed S, --plain, ...]
# With --power-cut it simulates power cuts instead of kills (see crash_writer.cpp).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
trials=${2:-1000}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
bin="$build/crash_writer"
if [ ! -x "$bin" ]; then
  echo "no $bin; build it with: ninja -C $build crash_writer" >&2
  exit 2
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/curbside-crash.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$bin" --trials "$trials" --dir "$dir" "$@"
