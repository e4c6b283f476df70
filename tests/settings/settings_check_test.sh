#!/usr/bin/env bash
# settings_check_test.sh SOURCE_DIR WORK_DIR
# Configures tests/settings/scratch (cmake/Settings.cmake alone) once per case: every bad setting
# must stop the configuration with its sentence, and good settings must configure.
set -uo pipefail
src=$1
work=$2
scratch=$src/tests/settings/scratch
rm -rf "$work" && mkdir -p "$work" || exit 1

failed=0
n=0
# configure NAME SETTING...: configures a fresh folder; its output is in $work/NAME.log.
configure() {
    local name=$1
    shift
    n=$((n + 1))
    cmake -S "$scratch" -B "$work/$name" -DKEL_SOURCE_DIR="$src" "$@" >"$work/$name.log" 2>&1
}
# refused SENTENCE SETTING...: the configuration fails and says SENTENCE.
refused() {
    local sentence=$1 name=case$((n + 1))
    shift
    if configure "$name" "$@"; then
        echo "FAIL  configured with $(printf '%q ' "$@"), expected: $sentence"
        failed=$((failed + 1))
    elif ! tr -s ' \n' ' ' <"$work/$name.log" | grep -qF -- "$sentence"; then
        echo "FAIL  $(printf '%q ' "$@")was refused without the sentence \"$sentence\":"
        sed 's/^/      /' "$work/$name.log" | cat -v
        failed=$((failed + 1))
    else
        echo "ok    refused $(printf '%q ' "$@")"
    fi
}
tab=$(printf '\t')
del=$(printf '\177')
nl=$'\n'

# Product folder.
refused "KEL_PRODUCT_DIR must be an absolute path" "-DKEL_PRODUCT_DIR=opt/Acme/Widget/"
refused "KEL_PRODUCT_DIR must not contain '.' or '..' as a folder name." "-DKEL_PRODUCT_DIR=/opt/Acme/../Widget/"
refused "KEL_PRODUCT_DIR must not contain '.' or '..' as a folder name." "-DKEL_PRODUCT_DIR=/opt/Acme/.."
refused "KEL_PRODUCT_DIR must not contain '.' or '..' as a folder name." "-DKEL_PRODUCT_DIR=/opt/./Widget/"
refused "KEL_PRODUCT_DIR must not contain control characters." "-DKEL_PRODUCT_DIR=/opt/Acme${tab}Widget/"
refused "KEL_PRODUCT_DIR must not contain control characters." "-DKEL_PRODUCT_DIR=/opt/Acme${del}Widget/"
refused "KEL_PRODUCT_DIR must not contain a double quote, a backslash or a semicolon." '-DKEL_PRODUCT_DIR=/opt/Acme"/'
refused "KEL_PRODUCT_DIR must not contain a double quote, a backslash or a semicolon." '-DKEL_PRODUCT_DIR=/opt/Ac\me/'
refused "KEL_PRODUCT_DIR must name a folder below the root" "-DKEL_PRODUCT_DIR=/"
refused "KEL_PRODUCT_DIR must not have a folder name longer than 255 characters." \
    "-DKEL_PRODUCT_DIR=/opt/$(printf 'a%.0s' $(seq 256))/"
# Names people read.
refused "KEL_PRODUCT_NAME must be at most 64 characters" "-DKEL_PRODUCT_NAME=Widget%d"
refused "KEL_PRODUCT_NAME must be at most 64 characters" "-DKEL_PRODUCT_NAME=Wid*get"
refused "KEL_PRODUCT_NAME must not contain control characters." "-DKEL_PRODUCT_NAME=Acme${nl}Widget"
refused "KEL_PRODUCT_NAME must be at most 64 characters" "-DKEL_PRODUCT_NAME=$(printf 'W%.0s' $(seq 65))"
refused "KEL_PRODUCT_NAME must not be empty." "-DKEL_PRODUCT_NAME="
refused "KEL_VENDOR_NAME must be at most 64 characters" "-DKEL_VENDOR_NAME=Acme_Inc"
refused "KEL_VENDOR_NAME must not contain a double quote" '-DKEL_VENDOR_NAME=Acme "Inc"'
# Names inside the product folder.
refused "KEL_MODULE_FILE must be file names" "-DKEL_MODULE_FILE=lib/zq.dylib"
refused "KEL_INFO_FILE must be file names" "-DKEL_INFO_FILE=.."
refused "KEL_INFO_FILE must be file names" "-DKEL_INFO_FILE=-info.yxc"
refused "KEL_UNINST_SUBPATH must be a path relative to the product folder, naming a file." \
    "-DKEL_UNINST_SUBPATH=/KEL/keluninst"
refused "KEL_UNINST_SUBPATH must be file names" "-DKEL_UNINST_SUBPATH=KEL/../keluninst"
refused "KEL_MODULE_FILE, KEL_INFO_FILE and KEL_UNINST_SUBPATH must name three different files." \
    "-DKEL_INFO_FILE=zq.dylib" "-DKEL_MODULE_FILE=zq.dylib"
# Identifiers: units, socket path.
refused "KEL_VENDOR_DOMAIN must be a reversed domain" "-DKEL_VENDOR_DOMAIN=com.acme/x"
refused "KEL_VENDOR_DOMAIN must be a reversed domain" "-DKEL_VENDOR_DOMAIN=acme"
refused "KEL_VENDOR_DOMAIN must be a reversed domain" "-DKEL_VENDOR_DOMAIN=com.ac me"
refused "KEL_TEAM_ID must have 10 characters." "-DKEL_TEAM_ID=ACME"
refused "KEL_TEAM_ID must be upper-case letters and digits." "-DKEL_TEAM_ID=acmewidg03"
refused "it must be at most 107." "-DKEL_VENDOR_DOMAIN=com.$(printf 'a%.0s' $(seq 90))"
refused "KEL_RUN_DIR must be an absolute path" "-DKEL_RUN_DIR=run"
# The package.
refused "KEL_PACKAGE_NAME must be a Debian package name" "-DKEL_PACKAGE_NAME=Acme-Widget"
refused "KEL_PACKAGE_NAME must be a Debian package name" "-DKEL_PACKAGE_NAME=acme_widget"
refused "KEL_PACKAGE_MAINTAINER must be \"Name <address>\"" "-DKEL_PACKAGE_MAINTAINER=packaging@acme.example"
refused "KEL_PACKAGE_MAINTAINER must be \"Name <address>\"" "-DKEL_PACKAGE_MAINTAINER=Acme <packaging>"

# Another vendor's settings configure, and a product folder without its trailing slash gets
# one, in the cache and in the generated header.
acme=(-DKEL_PRODUCT_NAME="Acme Widget 3" -DKEL_VENDOR_NAME="Acme, Inc." -DKEL_VENDOR_DOMAIN=com.acme
    -DKEL_TEAM_ID=ACMEWIDG03 -DKEL_PRODUCT_DIR="/opt/Acme/Acme Widget 3" -DKEL_PACKAGE_NAME=acme-widget3-helper
    "-DKEL_PACKAGE_MAINTAINER=Acme Packaging <packaging@acme.example>" -DKEL_INFO_FILE=acme.yxc)
if ! configure acme "${acme[@]}"; then
    echo "FAIL  another vendor's settings were refused:"
    sed 's/^/      /' "$work/acme.log"
    failed=$((failed + 1))
elif ! grep -qx 'KEL_PRODUCT_DIR:STRING=/opt/Acme/Acme Widget 3/' "$work/acme/CMakeCache.txt" ||
    ! grep -qF '#define KEL_SETTING_PRODUCT_DIR "/opt/Acme/Acme Widget 3/"' "$work/acme/generated/kelBuildSettings.h" ||
    ! grep -qF '#define KEL_SETTING_PRODUCT_NAME "Acme Widget 3"' "$work/acme/generated/kelBuildSettings.h" ||
    ! grep -qF '#define KEL_SETTING_INFO_FILE "acme.yxc"' "$work/acme/generated/kelBuildSettings.h" ||
    ! grep -qF '#define KEL_SETTING_TEAM_REQUIREMENT "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate leaf[subject.OU] = ACMEWIDG03"' \
        "$work/acme/generated/kelBuildSettings.h" ||
    ! grep -qx "KEL_SANDBOX_PRODUCT_DIR:INTERNAL=$work/acme/sandbox/Acme Widget 3/" "$work/acme/CMakeCache.txt" ||
    ! grep -qF 'the trailing slash was missing and has been added' "$work/acme.log"; then
    echo "FAIL  the missing trailing slash was not added, or the header and cache do not carry the settings:"
    sed 's/^/      /' "$work/acme.log" "$work/acme/generated/kelBuildSettings.h"
    failed=$((failed + 1))
else
    echo "ok    another vendor's settings configure; the product folder got its trailing slash"
fi
# The defaults configure, and name the product constants exactly as they always were.
if ! configure defaults; then
    echo "FAIL  the default settings were refused:"
    sed 's/^/      /' "$work/defaults.log"
    failed=$((failed + 1))
elif ! grep -qF '#define KEL_SETTING_MODULE_FILE "libzqcf_osx_u.dylib"' "$work/defaults/generated/kelBuildSettings.h" ||
    ! grep -qF '#define KEL_SETTING_INFO_FILE "kelinfo.yxc"' "$work/defaults/generated/kelBuildSettings.h" ||
    ! grep -qF '#define KEL_SETTING_UNINST_SUBPATH "KEL/keluninst.app/Contents/MacOS/keluninst"' \
        "$work/defaults/generated/kelBuildSettings.h"; then
    echo "FAIL  the default names inside the product folder changed:"
    sed 's/^/      /' "$work/defaults/generated/kelBuildSettings.h"
    failed=$((failed + 1))
else
    echo "ok    the defaults configure, with the product folder's names as they always were"
fi

echo "$n configurations, $failed failed"
[ "$failed" -eq 0 ]
