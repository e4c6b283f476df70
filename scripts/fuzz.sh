#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (ASan + UBSan) and runs each for the given seconds.
#   scripts/fuzz.sh SECONDS [TARGET...]     e.g. scripts/fuzz.sh 60 fuzz_utf
set -euo pipefail
. "$(dirname "$0")/lib.sh"
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift || true
bash scripts/setup.sh

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYX_FUZZ=ON -DYX_BUILD_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build "$build" --target help >/dev/null
  mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets"; exit 1; }
cmake --build "$build" --target "${targets[@]}"

for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${t#fuzz_}"
  extra=()
  [ -d "$seeds" ] && extra+=("$seeds")
  echo "fuzz: $t for ${seconds}s"
  "$build/$t" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${extra[@]}" 2>&1 | tail -n 12
done
