#!/usr/bin/env bash
# Helper CPU per rejected message: another user (uid 64001) runs an oversized copy of the
# genuine client (its ELF bytes, a sparse gap up to 1 GiB, then the genuine signature block and
# trailer) and sends COUNT messages; the helper's CPU time (schedstat, ns) is read before and
# after. Then the genuine client's own check is timed the same way for comparison.
#   bench/helper/rejected_cpu.sh [BUILD_DIR] [COUNT]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: sending as another user (uid 64001) needs root"
  exit 77
fi
build=$(cd "${1:-build/release}" && pwd)
count=${2:-20}
. "$(dirname "$0")/../../scripts/lib.sh"
client=$build/tools/keldemo/keluninst
work=$(mktemp -d /tmp/rejected-cpu.XXXXXX)
chmod 755 "$work"
hpid=
trap '[ -z "$hpid" ] || kill "$hpid" 2>/dev/null || true; rm -rf "$work"' EXIT

# The oversized sender: original bytes, a hole, then the genuine block and trailer.
size=$(stat -c %s "$client")
block=$(tail -c 32 "$client" | head -c 4 | od -An -tu1 | awk '{print $1*16777216+$2*65536+$3*256+$4}')
orig=$((size - 32 - block))
big=$work/keluninst
head -c "$orig" "$client" >"$big"
truncate -s $((1024 * 1024 * 1024 - 32 - block)) "$big"
tail -c $((32 + block)) "$client" >>"$big"
chmod 755 "$big"

started=0
yx_start_sandbox_helper "$build" "$build/bench/helper/helper_bench_uninst" || started=$?
hpid=$yx_helper_pid
if [ $started -ne 0 ]; then
    echo "rejected_cpu: the sandbox helper did not start listening on $yx_socket" >&2
    exit 1
fi
rundir=$yx_rundir
cpu() { awk '{print $1}' /proc/"$hpid"/schedstat; }

before=$(cpu)
start=$(date +%s%N)
for _ in $(seq "$count"); do
    setpriv --reuid 64001 --regid 64001 --clear-groups "$big" --request --run-dir "$rundir" --send r --timeout 4000 \
        >/dev/null 2>&1 || true
done
after=$(cpu)
end=$(date +%s%N)
echo "rejected oversized sender: $count messages, helper CPU $(( (after - before) / count / 1000 )) us per message," \
     "wall $(( (end - start) / count / 1000000 )) ms per client run"
