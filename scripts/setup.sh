#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the package need; only the missing
# ones. One line per step; apt's output goes to build/setup.log, named when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format-14 clang-tidy-14 clang-tools-14
  libtinyxml-dev libssl-dev openssl uuid-dev libsystemd-dev systemd
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 binutils
  dpkg-dev file scdoc
  systemd-container debootstrap
  faketime softhsm2 libengine-pkcs11-openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: the ${#packages[@]} Debian packages needed are installed"
  exit 0
fi

mkdir -p build
log=$PWD/build/setup.log
: >"$log"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

step() { # step DESCRIPTION COMMAND...
  local what=$1
  shift
  echo "setup: $what"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: failed: $what; the package manager's output is in $log" >&2
    exit 1
  fi
}
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
step "updating the package lists" "${apt[@]}" update
step "installing ${missing[*]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
