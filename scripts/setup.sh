#!/usr/bin/env bash
# Installs the Debian packages the build and tests need; only the missing ones.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format-14 clang-tidy-14 clang-tools-14
  libtinyxml-dev libssl-dev openssl uuid-dev libsystemd-dev systemd
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 binutils scdoc
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
