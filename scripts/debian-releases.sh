#!/usr/bin/env bash
# Runs the README's two commands (scripts/demo.sh, then scripts/test.sh) on fresh Debian roots,
# one after the other, each on a clean clone of this repository's committed HEAD in /srv/kel-check
# (a folder name no binary holds by chance, which the test of the build folder's absence needs):
#   chroot-12   a Debian 12 root entered with chroot, its /proc mounted (nothing else)
#   nspawn-12   a Debian 12 root in a systemd-nspawn container, not booted, its /tmp a tmpfs
#   nspawn-13   the same with a Debian 13 root
# and prints the last lines of every command, then one line per run and command. Exit status 0
# when every command passed.
#   scripts/debian-releases.sh [--keep] [--ccache DIR] [--test-args "ARGS"] [RUN...]     (as root)
#     RUN          some of chroot-12 nspawn-12 nspawn-13 (default all three, in that order)
#     --test-args  arguments for scripts/test.sh instead of none, e.g. "release" for one
#                  configuration
#     --ccache DIR compiles through ccache with its cache in DIR (a folder of this machine, bound
#                  into every root and shared by the runs): ccache is installed in each root first,
#                  and compares compilers by content, so the two Debian 12 runs share their objects
#                  (both build in /srv/kel-check) while Debian 13's compiler gets its own. Every
#                  command still configures, builds and tests in full; only identical compilations
#                  are taken from the cache. For checking by hand on a busy machine.
#     --keep       leaves each run's root (a throwaway overlay, its build included) in place and
#                  says where; otherwise it is removed
# The whole of it takes hours on two cores (every run builds the tree from scratch in both
# configurations), so CI does not run it: it is for checking a release by hand.
#
# The roots are minimal Debian roots (debootstrap, with git and ca-certificates) cached like the
# container test's (yx_debian_root in lib.sh); each run works on a throwaway overlay over one, so
# the commands' own setup step installs the Debian packages there, from the Debian mirror (the
# downloaded packages are kept per release in the cache's apt-SUITE folder). The logs of each run
# are kept in build/debian-releases/RUN/.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

keep=0
ccache_dir=""
test_args=""
runs=()
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1 ;;
    --ccache) ccache_dir=$(realpath -m "${2:?"--ccache needs a folder"}"); shift ;;
    --test-args) test_args=${2:?"--test-args needs its arguments in one word"}; shift ;;
    chroot-12 | nspawn-12 | nspawn-13) runs+=("$1") ;;
    *)
      echo "usage: $0 [--keep] [--ccache DIR] [--test-args \"ARGS\"] [chroot-12] [nspawn-12] [nspawn-13]" >&2
      exit 2
      ;;
  esac
  shift
done
[ ${#runs[@]} -gt 0 ] || runs=(chroot-12 nspawn-12 nspawn-13)
[ "$(id -u)" -eq 0 ] || { echo "debian-releases: needs root (debootstrap, mounts, chroot)" >&2; exit 2; }
[ -z "$ccache_dir" ] || mkdir -p "$ccache_dir" || exit 2
if ! command -v systemd-nspawn >/dev/null || ! command -v debootstrap >/dev/null; then
  bash scripts/setup.sh || exit 1
fi

packages=git,ca-certificates
logs_base=$yx_root/build/debian-releases
# Bounds, so that a command that hangs ends its run rather than the script.
demo_limit=$((60 * 60))
test_limit=$((4 * 60 * 60))
results=()

run_dir=""
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null
  done
  mounts=()
  if [ -n "$run_dir" ] && [ "$keep" -eq 0 ]; then
    rm -rf "$run_dir"
  fi
  run_dir=""
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# in_root MODE ROOT APT LIMIT COMMAND: runs the shell COMMAND in /srv/kel-check of ROOT as root, by chroot
# or in a container; status 124 when it did not end within LIMIT seconds.
in_root() {
  local mode=$1 root=$2 apt=$3 limit=$4 command=$5
  local env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb)
  if [ -n "$ccache_dir" ]; then
    env+=(CCACHE_DIR=/var/cache/kel-ccache CCACHE_COMPILERCHECK=content CCACHE_MAXSIZE=20G
      CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    command="{ command -v ccache >/dev/null || { apt-get -qq update && apt-get -qq install -y ccache >/dev/null; }; } && $command"
  fi
  if [ "$mode" = chroot ]; then
    timeout --kill-after=30 "$limit" chroot "$root" /usr/bin/env -i "${env[@]}" /bin/bash -c "cd /srv/kel-check && $command" </dev/null
  else
    local setenv=() e
    for e in "${env[@]}"; do setenv+=(--setenv="$e"); done
    local binds=(--bind="$apt:/var/cache/apt/archives")
    [ -z "$ccache_dir" ] || binds+=(--bind="$ccache_dir:/var/cache/kel-ccache")
    timeout --kill-after=30 "$limit" systemd-nspawn --quiet --register=no --keep-unit --as-pid2 -D "$root" -M "kel-$run-$$" \
      --tmpfs=/tmp "${binds[@]}" --chdir=/srv/kel-check "${setenv[@]}" \
      /bin/bash -c "$command" </dev/null
  fi
}

# report NAME LOG STATUS: the command's summary and last lines, and its result line.
report() {
  local name=$1 log=$2 status=$3 what
  case $status in
    0) what="passed" ;;
    124) what="FAILED: did not end in time" ;;
    *) what="FAILED (status $status)" ;;
  esac
  echo "--- $name: $what ($log)"
  # The test command's own summary lines (ctest's label times follow them), then the last lines.
  awk '/^[^ \t]/ { f = 0 } /^== |% tests passed/ { print } f && /^[ \t]/ { print }
       /The following tests FAILED:/ { print; f = 1 }' "$log" | head -n 40 | sed 's/^/    /'
  echo "    ... its last lines:"
  tail -n 12 "$log" | sed 's/^/    /'
  results+=("$(printf '%-10s %-28s %s' "$run" "$name" "$what")")
}

for run in "${runs[@]}"; do
  case $run in
    chroot-12) suite=bookworm mode=chroot ;;
    nspawn-12) suite=bookworm mode=nspawn ;;
    nspawn-13) suite=trixie mode=nspawn ;;
  esac
  echo "=== $run: Debian $suite, $mode"
  mirror=$(yx_debian_mirror "$suite")
  cached=$(yx_debian_root_path "$suite" "$packages" "$mirror")
  if ! yx_debian_root "$suite" "$packages" "$mirror" "    "; then
    results+=("$(printf '%-10s %s' "$run" "FAILED: no Debian $suite root")")
    continue
  fi
  apt=${cached%/*}/apt-$suite
  mkdir -p "$apt/partial"
  logs=$logs_base/$run
  rm -rf "$logs"
  mkdir -p "$logs"

  run_dir=$(mktemp -d "/var/tmp/kel-$run.XXXXXX")
  root=$run_dir/root
  mkdir -p "$run_dir/upper" "$run_dir/work" "$root"
  if ! mount -t overlay overlay -o "lowerdir=$cached,upperdir=$run_dir/upper,workdir=$run_dir/work" "$root"; then
    results+=("$(printf '%-10s %s' "$run" "FAILED: no overlay over $cached")")
    cleanup
    continue
  fi
  mounts+=("$root")
  if ! git clone --quiet "$yx_root" "$root/srv/kel-check"; then
    results+=("$(printf '%-10s %s' "$run" "FAILED: cannot clone $yx_root")")
    cleanup
    continue
  fi
  echo "    clone of $(git -C "$root/srv/kel-check" log -1 --format='%h %s')"
  if [ "$mode" = chroot ]; then
    mount -t proc proc "$root/proc" && mounts+=("$root/proc")
    mount --bind "$apt" "$root/var/cache/apt/archives" && mounts+=("$root/var/cache/apt/archives")
    if [ -n "$ccache_dir" ]; then
      mkdir -p "$ccache_dir" "$root/var/cache/kel-ccache"
      mount --bind "$ccache_dir" "$root/var/cache/kel-ccache" && mounts+=("$root/var/cache/kel-ccache")
    fi
  fi

  echo "    bash scripts/demo.sh (its output: $logs/demo.log)"
  in_root "$mode" "$root" "$apt" "$demo_limit" "bash scripts/demo.sh" >"$logs/demo.log" 2>&1
  report "bash scripts/demo.sh" "$logs/demo.log" $?
  echo "    bash scripts/test.sh $test_args (its output: $logs/test.log)"
  in_root "$mode" "$root" "$apt" "$test_limit" "bash scripts/test.sh $test_args" >"$logs/test.log" 2>&1
  report "bash scripts/test.sh $test_args" "$logs/test.log" $?

  [ "$keep" -eq 0 ] || echo "    kept: $run_dir (the root: umount $root when done)"
  if [ "$keep" -eq 1 ]; then
    mounts=()
    run_dir=""
    [ "$mode" = chroot ] && umount "$root/proc" "$root/var/cache/apt/archives"
    [ "$mode" = chroot ] && [ -n "$ccache_dir" ] && umount "$root/var/cache/kel-ccache"
  fi
  cleanup
done

echo "=== results"
printf '%s\n' "${results[@]}"
failed=$(printf '%s\n' "${results[@]}" | grep -c FAILED)
[ "$failed" -eq 0 ]
