#!/bin/sh
# Installs what is missing, builds from scratch and runs every test: the release build, then the
# address + undefined-behaviour sanitizer build (skip it with --no-sanitize).
set -eu
cd "$(dirname "$0")/.."
sanitize=1
for a in "$@"; do
  case "$a" in
    --no-sanitize) sanitize=0 ;;
    *) echo "usage: scripts/test.sh [--no-sanitize]"; exit 2 ;;
  esac
done

scripts/setup-deps.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

rm -rf build-test
scripts/build.sh build-test
(cd build-test && ctest --output-on-failure -j "$(nproc)")

if [ "$sanitize" = 1 ]; then
  rm -rf build-asan
  # -O1 with line tables: the sanitizers' reports keep their file and line, and the build takes
  # half the time of -O2 with full debug information on a small machine.
  scripts/build.sh build-asan -DCURBSIDE_SANITIZE=ON -DCURBSIDE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  # Mesa's GL drivers are loaded and unloaded at run time and leave allocations LeakSanitizer can
  # only attribute to an unloaded module; tests that open a GL context run without leak checks.
  gl_tests='Render|Window|DesktopHost|Screenshot|Fps|FPS|TextSheets|Particle|Mesh'
  # The map regeneration check is pure Python: the release pass above has run it.
  (cd build-asan && export UBSAN_OPTIONS=print_stacktrace=1 &&
    ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)" -E "$gl_tests|stagegen_reproducible|engine_include_graph" &&
    ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$(nproc)" -R "$gl_tests")
fi
echo "all tests passed"
