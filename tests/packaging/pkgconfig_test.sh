#!/usr/bin/env bash
# The client library as a vendor gets it: installed (main and development components) into a
# scratch root, a C client built with nothing but pkg-config's flags, and run: with no helper in
# an empty run folder it says so.
#   pkgconfig_test.sh BUILD_DIR LIBDIR(full) CLIENT_SOURCE REFUSED
set -euo pipefail
build=$1 libdir=$2 source=$3 refused=$4
if [ "$refused" = 1 ]; then
  echo "this build carries development keys and refuses to install"
  exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for component in runtime dev; do
  DESTDIR=$root cmake --install "$build" --component "$component" >/dev/null
done
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_PATH=$root$libdir/pkgconfig PKG_CONFIG_LIBDIR=
flags=$(pkg-config --cflags --libs keluninstclient)
echo "pkg-config: $flags"
cc -std=c99 -Wall -Wextra -Werror -o "$root/client" "$source" $flags
mkdir "$root/run"
set +e
out=$(LD_LIBRARY_PATH=$root$libdir "$root/client" "$root/run")
status=$?
set -e
echo "client: $out (status $status)"
[ "$status" = 3 ] && [ "$out" = "no helper: cannot connect or send" ]
