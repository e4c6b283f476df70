#!/usr/bin/env bash
# Builds and runs every test: a GCC RelWithDebInfo build, then a Clang build under
# AddressSanitizer + UndefinedBehaviorSanitizer. Warnings are errors in both.
#   scripts/test.sh                 both configurations
#   scripts/test.sh release|asan    one configuration
#   scripts/test.sh asan -R Markup  extra arguments go to ctest; a filter that matches no test fails
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bash scripts/setup.sh

configs=(release asan)
if [ $# -gt 0 ] && { [ "$1" = release ] || [ "$1" = asan ]; }; then
  configs=("$1"); shift
fi

jobs=$(nproc)
for c in "${configs[@]}"; do
  case $c in
    # The package tests make the Debian package of this never-installed build, development keys
    # and all, so it allows them explicitly.
    release) env=(CC=gcc CXX=g++);        flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_ALLOW_DEV_KEYS=ON) ;;
    asan)    env=(CC=clang CXX=clang++);  flags=(-DCMAKE_BUILD_TYPE=Debug -DYX_SANITIZE=ON -DYX_BUILD_BENCH=OFF) ;;
  esac
  echo "== $c: configure and build"
  env "${env[@]}" cmake -S . -B "build/$c" -G Ninja -DYX_WERROR=ON "${flags[@]}" >/dev/null
  cmake --build "build/$c" -j "$jobs"
  echo "== $c: test"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "build/$c" --output-on-failure --no-tests=error -j "$jobs" --timeout 300 "$@"
done
