#!/usr/bin/env bash
# Builds the Debian packages of the installable helper: an optimised build in build/package with
# the install prefix /usr, then `cpack -G DEB`. Prints the packages' paths, the main one first.
#   scripts/package.sh [CMAKE_SETTING...]
# Extra arguments go to the configure step: a vendor's trust anchor and keys, for example
#   scripts/package.sh -DKEL_TRUST_ANCHOR=/secure/root.pem -DKEL_ARIA_MK=... -DKEL_IV=... \
#     -DKEL_WBLT_ARIA_MASTERKEY=...
# A package for development and tests, with the development trust anchor and keys, needs them
# allowed explicitly:
#   scripts/package.sh -DKEL_ALLOW_DEV_KEYS=ON
# KEL_PACKAGE_BUILD chooses another build folder.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bash scripts/setup.sh

build=${KEL_PACKAGE_BUILD:-build/package}
mkdir -p "$build"
log=$PWD/$build/package.log
: >"$log"
step() { YX_STEP_TAIL=15 yx_step package "$log" "$@"; }

step "configuring $build" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DKEL_SYSTEMD_UNIT_DIR=/lib/systemd/system \
  -DYX_BUILD_TESTS=OFF -DYX_BUILD_BENCH=OFF "$@"
step "building (a few minutes the first time)" cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
step "making the packages" cpack --config "$build/CPackConfig.cmake" -B "$PWD/$build" -G DEB
name=$(yx_build_setting "$build" KEL_PACKAGE_NAME)
ls "$PWD/$build/${name}"_*.deb
ls "$PWD/$build/${name}"-dbg_*.deb
