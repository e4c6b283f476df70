#!/usr/bin/env bash
# The client library as a vendor gets it: installed (main and development components) into a
# scratch root, a C client built with nothing but the flags of this product's pkg-config file,
# and run: with no helper in an empty run folder it says so. The library lies in the product's
# private folder, which the dynamic linker does not search: the client carries a run path there.
#   pkgconfig_test.sh BUILD_DIR PC_NAME PC_DIR(full) CLIENT_LIB_DIR(full) CLIENT_SOURCE REFUSED
set -euo pipefail
build=$1 pc_name=$2 pc_dir=$3 lib_dir=$4 source=$5 refused=$6
if [ "$refused" = 1 ]; then
  echo "this build carries development keys and refuses to install"
  exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for component in runtime dev; do
  DESTDIR=$root cmake --install "$build" --component "$component" >/dev/null
done
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_PATH=$root$pc_dir PKG_CONFIG_LIBDIR=
# The product's file is the only one there, and pkg-config knows it by its name.
found=$(pkg-config --list-all | cut -d' ' -f1)
echo "pkg-config --list-all: $found"
[ "$found" = "$pc_name" ]
flags=$(pkg-config --cflags --libs "$pc_name")
echo "pkg-config: $flags"
cc -std=c99 -Wall -Wextra -Werror -o "$root/client" "$source" $flags
# The file gives the installed folder as the run path; pkgconf puts the sysroot before it too
# (so the client built here finds the library in the scratch root by its run path alone), the
# older pkg-config does not.
installed=$(PKG_CONFIG_SYSROOT_DIR= pkg-config --libs "$pc_name")
echo "installed: $installed"
case " $installed " in *" -Wl,-rpath,$lib_dir "*) ;; *) echo "no run path to $lib_dir"; exit 1 ;; esac
runpath=$(readelf -d "$root/client" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
echo "run path: $runpath"
env=()
case $runpath in
  "$root$lib_dir") ;;
  "$lib_dir") env=(LD_LIBRARY_PATH="$root$lib_dir") ;;
  *) echo "the client's run path is not the product's library folder"; exit 1 ;;
esac
mkdir "$root/run"
set +e
out=$(env "${env[@]}" "$root/client" "$root/run")
status=$?
set -e
echo "client: $out (status $status)"
[ "$status" = 3 ] && [ "$out" = "no helper: cannot connect or send" ]
