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
  yx_product=$(yx_build_setting "$build" KEL_SANDBOX_PRODUCT_DIR)
  yx_product=${yx_product%/}
  yx_rundir=$(yx_build_setting "$build" KEL_SANDBOX_RUN_DIR)
  if [ -z "$yx_product" ] || [ -z "$yx_rundir" ]; then
    echo "$build names no sandbox folders in its CMakeCache.txt: configure it again" >&2
    return 1
  fi
  yx_socket=$yx_rundir/$(yx_build_setting "$build" KEL_VENDOR_DOMAIN).keluninsthelper
  "${yx_sudo[@]}" rm -rf "$yx_product" "$yx_rundir"
  mkdir -p "$yx_rundir"
  "$build/tools/keldemo/kelsandbox" --product "$yx_product" \
    --module "$build/platform/zqmodule/$(yx_build_setting "$build" KEL_MODULE_FILE)" --uninstaller "$uninstaller" >/dev/null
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

# yx_debian_mirror SUITE: the Debian mirror apt uses here for SUITE (deb822 or one-line
# sources), else Debian's own.
yx_debian_mirror() {
  local suite=$1 f mirror
  mirror=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v s="$suite" '
        /^[ \t]*$/ { if (uri != "" && suites ~ ("(^| )" s "( |$)")) { print uri; exit } uri = ""; suites = "" }
        tolower($1) == "uris:" { uri = $2 }
        tolower($1) == "suites:" { $1 = ""; suites = $0 " " }
        END { if (uri != "" && suites ~ ("(^| )" s "( |$)")) print uri }' "$f"
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v s="$suite" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } if ($(i + 1) == s) print $i }'
  )
  mirror=$(printf '%s\n' "$mirror" | head -n 1)
  echo "${mirror:-http://deb.debian.org/debian}"
}

# Minimal Debian roots made with debootstrap, cached in $KEL_E2E_CACHE (default
# /var/cache/kel-e2e), one folder per suite, mirror and package list. A root is made in a
# temporary folder and renamed when complete, so an interrupted run never leaves a half-made root
# behind, and a folder that exists is complete. Users mount a throwaway overlay over it: the
# cache stays as debootstrap made it.
# yx_debian_root_path SUITE PACKAGES MIRROR: the folder of that root (PACKAGES comma-separated).
yx_debian_root_path() {
  local key
  key=$(printf '%s\n' "$1" "$3" "$2" minbase | sha256sum | cut -c1-16)
  echo "${KEL_E2E_CACHE:-/var/cache/kel-e2e}/$1-$key"
}
# yx_debian_root SUITE PACKAGES MIRROR [PREFIX]: makes that root unless it is cached; says so on
# a line starting with PREFIX first. Returns 2 when the mirror cannot be reached, 1 on another
# failure, after printing debootstrap's last lines.
yx_debian_root() {
  local suite=$1 packages=$2 mirror=$3 prefix=${4:-} base=${KEL_E2E_CACHE:-/var/cache/kel-e2e}
  local cached tmp status=0
  cached=$(yx_debian_root_path "$suite" "$packages" "$mirror")
  [ -d "$cached" ] && return 0
  mkdir -p "$base" || return 1
  (
    flock 9 # another run may be making the same root
    [ -d "$cached" ] && exit 0
    rm -rf "$base"/.tmp-* # left by an interrupted run (we hold the lock)
    tmp=$(mktemp -d "$base/.tmp-XXXXXX") || exit 1
    echo "${prefix}debootstrap $suite from $mirror (first run only)"
    if ! debootstrap --variant=minbase --include="$packages" "$suite" "$tmp/root" "$mirror" >"$tmp/log" 2>&1; then
      tail -n 5 "$tmp/log" | sed "s/^/$prefix/"
      status=1
      grep -q 'Failed getting release file\|Couldn.t download' "$tmp/log" && status=2
      rm -rf "$tmp"
      exit "$status"
    fi
    rm -rf "$tmp/root/var/cache/apt/archives"/*.deb
    mv -T "$tmp/root" "$cached" && rm -rf "$tmp"
  ) 9>"$base/.lock" || status=$?
  return "$status"
}
