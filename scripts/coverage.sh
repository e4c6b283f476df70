#!/usr/bin/env bash
# Measures line and branch coverage of the test command's tests: a Clang Debug build with
# source-based coverage, every CTest test run once, then one table per top folder.
#   scripts/coverage.sh [--files] [--container] [ctest arguments...]
#     --files       also list each source file below 90 % of lines, worst first
#     --container   also count the container test (scripts/systemd-e2e.sh with
#                   KEL_E2E_COVERAGE=1): the helper and the uninstaller's unit under a real
#                   systemd, code that no test of the test command can reach
# Every process a test starts writes its own profile (%p) into build/coverage/profiles, the
# build's default, so that programs started with a cleaned environment count too. A service
# stopped by SIGTERM writes its profile on the way out, and the sender check's worker before
# it ends; a process killed by SIGKILL (a worker stuck in a stalled read) writes none.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
files=()
container=0
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=(--files) ;;
    --container) container=1 ;;
    *) break ;;
  esac
  shift
done
bash scripts/setup.sh
llvm=$(yx_llvm_version) # the profile tools of the release's clang
# The compiler sees every source by its absolute path (a compiler cache could rewrite them
# relative to each build folder), so that the same file counts once across both builds.
export CCACHE_DISABLE=1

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

builds=("$build")
if [ "$container" -eq 1 ]; then
  rm -rf build/e2e-coverage/profiles
  KEL_E2E_COVERAGE=1 bash scripts/systemd-e2e.sh || status=$?
  builds+=(build/e2e-coverage)
fi

shopt -s nullglob
raw=()
for b in "${builds[@]}"; do
  raw+=("$b"/profiles/*.profraw)
done
[ ${#raw[@]} -gt 0 ] || { echo "coverage: no profiles written" >&2; exit 1; }
"llvm-profdata-$llvm" merge -sparse "${raw[@]}" -o "$build/coverage.profdata"

# Every instrumented program and shared library of the builds.
objects=()
for b in "${builds[@]}"; do
  while IFS= read -r f; do
    objects+=(-object "$f")
  done < <(python3 scripts/coverage_table.py --objects "$b")
done
"llvm-cov-$llvm" export -summary-only -instr-profile "$build/coverage.profdata" "${objects[@]}" \
  >"$build/coverage.json"
python3 scripts/coverage_table.py --table "$PWD" "$build/coverage.json" "${files[@]}"
if [ "$status" -ne 0 ]; then
  echo "coverage: some tests failed (ctest status $status); the figures count what ran" >&2
fi
exit "$status"
