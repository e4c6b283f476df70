#!/usr/bin/env bash
# Every figure of the helper's cost against its floor, side by side in one run, with the
# machine's load before and after: each row comes from the benchmark that measures it in
# interleaved rounds (bench/codesign/sendercheck_bench, bench/helper/bigproduct_bench,
# uninst_start_bench and helper_bench, bench/crypto/crypto_bench), run one after another.
#   bench/helper/table.sh [build dir]          default build/release, built beforehand
#   YX_TABLE_FILES=500000 YX_TABLE_REQUESTS=5 YX_TABLE_CHECKS=400 bench/helper/table.sh
#   YX_TABLE_SMOKE=1: every benchmark once at a tiny size (the test command's run; figures mean nothing)
# The start of the uninstaller needs root (its row says "skipped" otherwise). Do not run it while
# the helper's tests run: they share the sandbox folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
bench=$build/bench
files=${YX_TABLE_FILES:-500000}
requests=${YX_TABLE_REQUESTS:-5}
checks=${YX_TABLE_CHECKS:-400}
start_args=()
request_args=()
aes_args=(--benchmark_repetitions=5)
if [ -n "${YX_TABLE_SMOKE:-}" ]; then
  files=100 requests=1 checks=10 start_args=(1 2) request_args=(1 2)
  aes_args=(--benchmark_repetitions=1 --benchmark_min_time=0.01)
fi

work=$(mktemp -d /tmp/yx-helper-table.XXXXXX)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

load_before=$(load)
"$bench/codesign/sendercheck_bench" "$checks" >"$work/sender"
"$bench/helper/bigproduct_bench" "$files" "$requests" >"$work/big"
status=0
"$bench/helper/uninst_start_bench" "${start_args[@]}" >"$work/start" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  exit "$status"
fi
"$bench/helper/helper_bench" "${request_args[@]}" >"$work/request"
"$bench/crypto/crypto_bench" --benchmark_filter='AES256ECB_dec' "${aes_args[@]}" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/aes.json" --benchmark_out_format=json >/dev/null
load_after=$(load)

python3 - "$work" "$load_before" "$load_after" "$(nproc)" <<'PY'
import json, re, sys

work, before, after, cores = sys.argv[1:5]

def grab(name, pattern):
    text = open(f"{work}/{name}").read()
    found = re.search(pattern, text, re.M)
    return [float(g) for g in found.groups()] if found else None

rows = []
def row(what, figure, target, ok):
    rows.append((what, figure, target, "met" if ok else "NOT MET"))

wall, cpu = grab("sender", r"helper / floor\s+([\d.]+)\s+wall; ([\d.]+) CPU")
row("sender check as the helper makes it / floor (wall, CPU)", f"{wall:.2f}, {cpu:.2f}", "<= 1.15",
    wall <= 1.15 and cpu <= 1.15)
inproc, = grab("sender", r"in process / floor\s+([\d.]+)")
rows.append(("the same check in process / floor", f"{inproc:.2f}", "(reference)", ""))
big_cpu, = grab("big", r"helper / floor CPU\s+([\d.]+)")
row("helper CPU, one request on the big product / floor", f"{big_cpu:.2f}", "<= 1.10", big_cpu <= 1.10)
helper_mib, = grab("big", r"helper peak resident\s+([\d.]+) MiB")
floor_mib, = grab("big", r"floor peak resident\s+([\d.]+) MiB")
memory, = grab("big", r"helper / floor memory\s+([\d.]+)")
row("its peak memory (VmHWM) / the floor's", f"{memory:.2f} ({helper_mib:.0f} vs {floor_mib:.0f} MiB)",
    "<= 1.03", memory <= 1.03)
start = grab("start", r"start / floor\s+([\d.]+)")
if start:
    row("uninstaller's start / posix_spawn + waitpid", f"{start[0]:.2f}", "<= 1.3", start[0] <= 1.3)
else:
    rows.append(("uninstaller's start / posix_spawn + waitpid", "skipped (not root)", "<= 1.3", ""))
request, = grab("request", r"request / sum of parts\s+([\d.]+)")
row("one request / the sum of its parts", f"{request:.2f}", "<= 1.2", request <= 1.2)
# One repetition gives no aggregates; then its only run stands for the median.
medians = {b["run_name"]: b["bytes_per_second"] for b in json.load(open(f"{work}/aes.json"))["benchmarks"]
           if b.get("aggregate_name", "median") == "median"}
aes = medians["Ours/AES256ECB_dec"] / medians["OpenSSL/AES256ECB_dec"]
row("AES-256 decryption (ECB, AES-NI) / OpenSSL", f"{aes:.2f}", ">= 1.0", aes >= 1.0)

print(f"load average before: {before}; after: {after} ({cores} cores)")
width = max(len(r[0]) for r in rows)
for what, figure, target, verdict in rows:
    print(f"{what:<{width}}  {figure:>24}  {target:>11}  {verdict}")
PY
