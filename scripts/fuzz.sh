#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (ASan + UBSan) and runs each for the given seconds.
#   scripts/fuzz.sh SECONDS [TARGET...]        e.g. scripts/fuzz.sh 60 fuzz_utf
#   scripts/fuzz.sh --ci SECONDS [TARGET...]   as CI runs it
# Every target first replays its seeds (tests/fuzz/seeds/<name>, where inputs that once crashed
# are kept), then fuzzes from them. Without --ci the corpus grows in build/fuzz/corpus/<target>
# across runs and the first failure stops the script. With --ci each target starts from its
# seeds alone, every target runs, and a failing one leaves its input in the log (hex and
# base64) and in build/fuzz/artifacts/<target>/; the script then fails. YX_FUZZ_BUILD_DIR names
# another build folder.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
ci=0
if [ "${1:-}" = --ci ]; then
  ci=1
  shift
fi
seconds=${1:?usage: scripts/fuzz.sh [--ci] SECONDS [TARGET...]}
shift || true
bash scripts/setup.sh

build=${YX_FUZZ_BUILD_DIR:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYX_FUZZ=ON -DYX_BUILD_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets"; exit 1; }
cmake --build "$build" --target "${targets[@]}"

# Prints a failing input so that it can be taken from the log alone.
show_input() {
  local file=$1
  echo "fuzz: failing input $file ($(stat -c %s "$file") bytes)"
  echo "fuzz: hex:"
  od -An -tx1 -v "$file" | head -n 256
  echo "fuzz: base64:"
  base64 -w 76 "$file" | head -n 256
}

failed=()
for t in "${targets[@]}"; do
  seeds="tests/fuzz/seeds/${t#fuzz_}"
  artifacts="$PWD/$build/artifacts/$t"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  if [ "$ci" -eq 1 ]; then
    corpus=$(mktemp -d)
  else
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
  fi
  extra=()
  [ -d "$seeds" ] && extra+=("$seeds")
  echo "fuzz: $t for ${seconds}s"
  status=0
  "$build/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "${extra[@]}" >"$artifacts/log" 2>&1 || status=$?
  if [ "$ci" -eq 1 ]; then
    rm -rf "$corpus"
  fi
  if [ "$status" -eq 0 ]; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$artifacts/log" || true
    continue
  fi
  echo "fuzz: $t FAILED (status $status)"
  tail -n 60 "$artifacts/log"
  for f in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    if [ -f "$f" ]; then show_input "$f"; fi
  done
  [ "$ci" -eq 1 ] || exit 1
  failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets passed"
