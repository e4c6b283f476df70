#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the package need; only the missing
# ones. One line per step; apt's output goes to build/setup.log, named when a step fails.
# Works on Debian 12 and 13: the LLVM packages come in the release's own version
# (yx_llvm_version: 14 on Debian 12, 19 on Debian 13).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
llvm=$(yx_llvm_version)

packages=(
  cmake ninja-build g++ clang "libclang-rt-$llvm-dev" pkg-config "clang-format-$llvm" "clang-tidy-$llvm" "clang-tools-$llvm"
  libtinyxml-dev libssl-dev openssl uuid-dev libsystemd-dev systemd
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 binutils "llvm-$llvm" nlohmann-json3-dev
  dpkg-dev file scdoc man-db
  systemd-container debootstrap
  fuse3 libfuse3-dev
  faketime softhsm2 libengine-pkcs11-openssl
  tzdata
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
apt=("${yx_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
yx_step setup "$log" "updating the package lists" "${apt[@]}" update
yx_step setup "$log" "installing ${missing[*]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
