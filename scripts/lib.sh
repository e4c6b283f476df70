# Shared by the scripts. Source it first: it moves to the repository root.
#   . "$(dirname "$0")/lib.sh"
# yx_root        the repository root
# yx_sudo        (sudo) when not root, else empty: "${yx_sudo[@]}" COMMAND...
# yx_llvm_version   the LLVM version the tools of this release come in (see below)

yx_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$yx_root"

yx_sudo=()
[ "$(id -u)" -eq 0 ] || yx_sudo=(sudo)

# yx_llvm_version: prints the major version of the LLVM tools to use (clang's runtime,
# clang-tidy, llvm-profdata, llvm-cov): that of the release's own clang, so that they read what
# its clang writes. 14 on Debian 12, 19 on Debian 13; on another release the version of the
# clang package apt offers. YX_LLVM_VERSION overrides it. Fails when none can be found.
yx_llvm_version() {
  if [ -n "${YX_LLVM_VERSION:-}" ]; then
    echo "$YX_LLVM_VERSION"
    return 0
  fi
  local release="" v=""
  [ -r /etc/os-release ] && release=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}")
  case $release in
    debian:12) v=14 ;;
    debian:13) v=19 ;;
    *) # the candidate of the clang package, e.g. "1:19.0-63" gives 19
      v=$(apt-cache policy clang 2>/dev/null |
        sed -n 's/^ *Candidate: \([0-9]*:\)\{0,1\}\([0-9][0-9]*\).*/\2/p' | head -n 1) ;;
  esac
  if [ -z "$v" ]; then
    echo "cannot tell which LLVM version this system offers (no Debian 12 or 13, no clang in apt);" \
      "set YX_LLVM_VERSION" >&2
    return 1
  fi
  echo "$v"
}

# yx_step NAME LOG DESCRIPTION COMMAND...
# Prints "NAME: DESCRIPTION" and runs COMMAND with its output appended to LOG. When it fails,
# prints the last YX_STEP_TAIL lines of LOG (default none) and where the rest is, and exits 1.
yx_step() {
  local name=$1 log=$2 what=$3
  shift 3
  echo "$name: $what"
  if ! "$@" >>"$log" 2>&1; then
    [ "${YX_STEP_TAIL:-0}" -eq 0 ] || tail -n "$YX_STEP_TAIL" "$log" >&2
    echo "$name: failed: $what; the output is in $log" >&2
    exit 1
  fi
}

# yx_build_setting BUILD NAME: the value of the cache entry NAME of the build in BUILD.
yx_build_setting() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# yx_start_sandbox_helper BUILD UNINSTALLER
# Makes the build's sandbox product folder afresh with UNINSTALLER as its uninstaller, then starts
# the sandbox helper (as root, with sudo when needed) and waits until it listens. Sets
# yx_product, yx_rundir, yx_socket and yx_helper_pid; the caller stops the helper. Returns 1
# when the helper does not listen within five seconds.
yx_start_sandbox_helper() {
  local build=$1 uninstaller=$2
  yx_product="$build/sandbox/Tessaly V1"
  yx_rundir=$build/sandbox/run
  yx_socket=$yx_rundir/$(yx_build_setting "$build" KEL_VENDOR_DOMAIN).keluninsthelper
  "${yx_sudo[@]}" rm -rf "$yx_product" "$yx_rundir"
  mkdir -p "$yx_rundir"
  "$build/tools/keldemo/kelsandbox" --product "$yx_product" \
    --module "$build/platform/zqmodule/libzqcf_osx_u.dylib" --uninstaller "$uninstaller" >/dev/null
  [ ${#yx_sudo[@]} -eq 0 ] || sudo -v # ask for the password now, not from the background
  "${yx_sudo[@]}" "$build/kel/keluninst/keluninsthelper/keluninsthelper_sandbox" </dev/null >/dev/null 2>&1 &
  yx_helper_pid=$!
  local _
  for _ in $(seq 100); do
    [ -S "$yx_socket" ] && return 0
    sleep 0.05
  done
  return 1
}
