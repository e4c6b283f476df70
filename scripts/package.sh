#!/usr/bin/env bash
# Builds the Debian packages of the installable helper: an optimised build in build/package with
# the install prefix /usr, then `cpack -G DEB`. Prints the packages' paths, the main one first.
#   scripts/package.sh [CMAKE_SETTING...]
#   scripts/package.sh --check-reproducible [CMAKE_SETTING...]
# Extra arguments go to the configure step: a vendor's trust anchor and keys, for example
#   scripts/package.sh -DKEL_TRUST_ANCHOR=/secure/root.pem -DKEL_ARIA_MK=... -DKEL_IV=... \
#     -DKEL_WBLT_ARIA_MASTERKEY=...
# A package for development and tests, with the development trust anchor and keys, needs them
# allowed explicitly on each run:
#   scripts/package.sh -DKEL_ALLOW_DEV_KEYS=ON
# The configuration comes first and takes seconds: a build that would carry development values
# without that permission stops there, before anything is compiled.
#
# The packages' dates come from SOURCE_DATE_EPOCH, by default the date of the newest entry of
# packaging/deb/changelog, so the same commit, settings and date give the same packages.
# --check-reproducible builds them twice, from scratch, in two folders under build/repro and
# compares them byte for byte (exit status 0 when they are identical). Without settings it
# uses the development keys and a trust anchor made for the check.
#
# The build folder is made private (mode 0700, CMakeCache.txt 0600): it holds the key values.
# KEL_PACKAGE_BUILD chooses another build folder.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
src=$yx_root

say() { echo "package: $*"; }
# fail SENTENCE...: each argument a line on standard error; exit status 1.
fail() {
  local line
  for line in "$@"; do echo "package: $line" >&2; done
  exit 1
}

# step DESCRIPTION COMMAND...: runs the command with its output in $log. When it fails, shows
# that output from its first error (whole lines) and names the log.
step() {
  local what=$1 start first
  shift
  say "$what"
  start=$(($(wc -l <"$log") + 1))
  if "$@" >>"$log" 2>&1; then
    return 0
  fi
  first=$(tail -n +"$start" "$log" | grep -n -m 1 -E '^(CMake Error|CPack Error|FAILED:)|error:' | cut -d: -f1)
  tail -n +"$((start + ${first:-1} - 1))" "$log" | head -n 60 >&2
  fail "Failed while $what. The whole output is in $log."
}

# build_package FOLDER [CMAKE_SETTING...]: configures, refuses development values that were not
# allowed, builds what the packages hold and makes them. Sets main_deb and debug_deb.
build_package() {
  local build=$1
  shift
  [[ $build = /* ]] || build=$src/$build
  mkdir -p "$build"
  chmod 700 "$build"
  log=$build/package.log
  : >"$log"

  # Configure: its warnings (such as the development keys') go to the terminal as well.
  say "configuring ${build#"$src"/}"
  local err=$build/configure.err rc=0
  # KEL_ALLOW_DEV_KEYS is given on every run, so that a permission is never left over from an
  # earlier one in the same folder.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DKEL_SYSTEMD_UNIT_DIR=/lib/systemd/system \
    -DYX_BUILD_TESTS=OFF -DYX_BUILD_BENCH=OFF -DKEL_ALLOW_DEV_KEYS=OFF "$@" >>"$log" 2>"$err" || rc=$?
  cat "$err" >>"$log"
  [ -f "$build/CMakeCache.txt" ] && chmod 600 "$build/CMakeCache.txt"
  if [ "$rc" -ne 0 ]; then
    cat "$err" >&2
    fail "Failed while configuring ${build#"$src"/}. The whole output is in $log."
  fi

  local dev allowed
  dev=$(yx_build_setting "$build" KEL_BUILD_DEV_VALUES)
  allowed=$(yx_build_setting "$build" KEL_ALLOW_DEV_KEYS)
  if [ -n "$dev" ] && [ "$allowed" != ON ]; then
    fail "This build would carry development key material (${dev//;/, })." \
      "A package made from it must never reach a production machine, so none is made unless you allow it." \
      "For a production package, give the vendor's trust anchor and keys, for example:" \
      "  scripts/package.sh -DKEL_TRUST_ANCHOR=/secure/vendor-root.pem -DKEL_ARIA_MK=<64 hex digits> -DKEL_IV=<32 hex digits> -DKEL_WBLT_ARIA_MASTERKEY=<64 hex digits>" \
      "For a development or test machine only, allow the development ones:" \
      "  scripts/package.sh -DKEL_ALLOW_DEV_KEYS=ON" \
      "Nothing was built."
  fi
  [ -s "$err" ] && cat "$err" >&2

  step "building (a few minutes the first time)" cmake --build "$build" -j "$(nproc)" --target package_contents
  chmod 600 "$build/CMakeCache.txt" # the build may have configured again
  rm -f "$build"/*.deb
  # The packages' modes are set by the install rules; a fixed umask keeps the folders cpack
  # makes on its own the same on every machine.
  step "making the packages" sh -c 'umask 022 && exec cpack --config "$1/CPackConfig.cmake" -B "$1" -G DEB' sh "$build"
  local name
  name=$(yx_build_setting "$build" KEL_PACKAGE_NAME)
  main_deb=$(ls "$build/${name}"_*.deb)
  debug_deb=$(ls "$build/${name}"-dbg_*.deb)
}

# A trust anchor for the reproducibility check when none is given: the same one for both builds.
check_anchor() {
  local dir=$1
  mkdir -p "$dir"
  chmod 700 "$dir"
  [ -f "$dir/root.pem" ] && return 0
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$dir/root.key" \
    -subj "/O=KEL Reproducibility Check/CN=KEL Reproducibility Check Root" -days 1 \
    -out "$dir/root.pem" >/dev/null 2>&1 || fail "openssl could not make the check's trust anchor."
}

check_reproducible() {
  local root=build/repro settings=("$@")
  local folders=("$root/one" "$root/second/folder")
  if [ ${#settings[@]} -eq 0 ]; then
    check_anchor "$root/anchor"
    settings=(-DKEL_TRUST_ANCHOR="$src/$root/anchor/root.pem" -DKEL_ALLOW_DEV_KEYS=ON)
    say "checking with the development keys and a trust anchor made for the check"
  fi
  # Real compilations in both folders: a compiler cache could hand the second build the first
  # one's objects and hide a difference.
  export CCACHE_DISABLE=1
  local debs=() started=$SECONDS f
  for f in "${folders[@]}"; do
    rm -rf "$f"
    build_package "$f" "${settings[@]}"
    debs+=("$main_deb" "$debug_deb")
  done
  say "both builds took $((SECONDS - started)) s"
  sha256sum "${debs[@]}" | sed "s|  $src/|  |"
  local differ=0 i
  for i in 0 1; do
    if ! cmp -s "${debs[i]}" "${debs[i + 2]}"; then
      differ=1
      echo "package: $(basename "${debs[i]}") differs between the two builds:" >&2
      local a=$root/diff/one-$i b=$root/diff/two-$i
      rm -rf "$a" "$b"
      dpkg-deb -R "${debs[i]}" "$a" && dpkg-deb -R "${debs[i + 2]}" "$b" &&
        diff -rq "$a" "$b" | sed 's/^/  /' >&2 || true
    fi
  done
  [ "$differ" -eq 0 ] || fail "The packages are not reproducible. diffoscope, if installed, shows the differences in detail."
  say "reproducible: the two builds made identical packages"
}

bash scripts/setup.sh
if [ "${1:-}" = --check-reproducible ]; then
  shift
  check_reproducible "$@"
else
  build_package "${KEL_PACKAGE_BUILD:-build/package}" "$@"
  echo "$main_deb"
  echo "$debug_deb"
fi
