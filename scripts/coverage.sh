#!/usr/bin/env bash
# Measures line and branch coverage of the test command's tests: a Clang Debug build with
# source-based coverage, every CTest test run once, then one table per top folder.
#   scripts/coverage.sh [--files] [ctest arguments...]
#     --files   also list each source file below 90 % of lines, worst first
# Every process a test starts writes its own profile (%p) into build/coverage/profiles, the
# build's default, so that programs started with a cleaned environment count too. A service
# stopped by SIGTERM writes its profile on the way out, and the sender check's worker before
# it ends; a process killed by SIGKILL (a worker stuck in a stalled read) writes none.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
files=()
if [ "${1:-}" = --files ]; then
  files=(--files)
  shift
fi
bash scripts/setup.sh

build=build/coverage
profiles=$PWD/$build/profiles
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYX_COVERAGE=ON \
  -DYX_BUILD_BENCH=OFF -DKEL_ALLOW_DEV_KEYS=ON >/dev/null
# Test discovery runs the test programs during the build; their profiles are not wanted.
LLVM_PROFILE_FILE=/dev/null cmake --build "$build" -j "$(nproc)"

rm -rf "$profiles"
mkdir -p "$profiles"
status=0
LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300 "$@" || status=$?

shopt -s nullglob
raw=("$profiles"/*.profraw)
[ ${#raw[@]} -gt 0 ] || { echo "coverage: no profiles written" >&2; exit 1; }
llvm-profdata-14 merge -sparse "${raw[@]}" -o "$build/coverage.profdata"

# Every instrumented program and shared library of the build.
objects=()
while IFS= read -r f; do
  objects+=(-object "$f")
done < <(python3 scripts/coverage_table.py --objects "$build")
llvm-cov-14 export -summary-only -instr-profile "$build/coverage.profdata" "${objects[@]}" \
  >"$build/coverage.json"
python3 scripts/coverage_table.py --table "$PWD" "$build/coverage.json" "${files[@]}"
if [ "$status" -ne 0 ]; then
  echo "coverage: some tests failed (ctest status $status); the figures count what ran" >&2
fi
exit "$status"
