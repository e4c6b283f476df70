#!/usr/bin/env bash
# Runs the crypto benchmarks beside OpenSSL (repetitions interleaved at random, so that a busy
# machine slows both sides alike) and prints each figure with OpenSSL's and the ratio,
# then times GetSHA2FromFile (bench/crypto/sha2_file) against sha256sum and
# `openssl dgst -sha256` on a 512 MiB file held in the page cache.
#   bench/crypto/run.sh                 build dir: build/release (YX_BENCH_BUILD overrides)
#   YX_BENCH_REPS=5 YX_BENCH_FILE_MIB=512 bench/crypto/run.sh
#   YX_BENCH_MIN_TIME=0.01 (seconds per benchmark) and YX_BENCH_PREBUILT=1 (use the build as it
#   is) serve the test command's single small run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${YX_BENCH_BUILD:-build/release}
reps=${YX_BENCH_REPS:-5}
mib=${YX_BENCH_FILE_MIB:-512}

if [ -z "${YX_BENCH_PREBUILT:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target crypto_bench sha2_file >/dev/null
fi
min_time=()
if [ -n "${YX_BENCH_MIN_TIME:-}" ]; then
  min_time=(--benchmark_min_time="$YX_BENCH_MIN_TIME")
fi

work=$(mktemp -d /tmp/yx-crypto-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/bench/crypto/crypto_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true "${min_time[@]}" \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null

head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/data"
cat "$work/data" >/dev/null # into the page cache

python3 - "$work/bench.json" "$build/bench/crypto/sha2_file" "$work/data" "$reps" <<'PY'
import json, os, subprocess, sys, time

bench_json, sha2_file, data, reps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

medians = {}
for b in json.load(open(bench_json))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b["bytes_per_second"] / 1e9

print("In memory, 16 KiB per call, median of %d runs (GB/s):" % reps)
print("%-22s %10s %10s %7s" % ("operation", "ours", "OpenSSL", "ratio"))
# Interleaved repetitions come out in random order: print sorted by operation.
for name in sorted(n for n in medians if n.startswith("Ours/")):
    op = name[len("Ours/"):]
    ours, ref = medians[name], medians["OpenSSL/" + op]
    print("%-22s %10.3f %10.3f %7.2f" % (op, ours, ref, ours / ref))
for name in sorted(n for n in medians if n.startswith("Portable/")):
    print("%-22s %10.3f %10s %7s" % (name, medians[name], "-", "-"))

# The three commands take turns, so that a busy machine slows them alike; best time of each.
commands = {
    "ours": [sha2_file, data],
    "sha256sum": ["sha256sum", data],
    "openssl": ["openssl", "dgst", "-sha256", data],
}
times = {name: [] for name in commands}
digests = {}
for _ in range(reps):
    for name, cmd in commands.items():
        start = time.perf_counter()
        result = subprocess.run(cmd, check=True, capture_output=True, text=True)
        times[name].append(time.perf_counter() - start)
        digests[name] = result.stdout.split()[-1 if name == "openssl" else 0]

size_mib = os.path.getsize(data) / 2**20
ours, coreutils, openssl = (min(times[n]) for n in ("ours", "sha256sum", "openssl"))
d1, d2, d3 = (digests[n] for n in ("ours", "sha256sum", "openssl"))
if not (d1 == d2 == d3):
    sys.exit("digests differ: %s %s %s" % (d1, d2, d3))
print()
print("SHA-256 of a %.0f MiB file in the page cache, best of %d (seconds):" % (size_mib, reps))
print("%-30s %8.3f" % ("GetSHA2FromFile (sha2_file)", ours))
print("%-30s %8.3f   ours is %.2fx faster" % ("sha256sum", coreutils, coreutils / ours))
print("%-30s %8.3f   ours takes %.2fx its time" % ("openssl dgst -sha256", openssl, ours / openssl))
PY
