#!/usr/bin/env bash
# The helper's package under a real systemd: boots a container of this machine's Debian release
# (12 or 13; the package is built for its libraries) with systemd-nspawn,
# installs the package built with the test settings (cmake/e2e.cmake: its own product folder,
# keys and trust anchor, made for the test build), and, as a non-root user inside, checks the
# socket unit, the hardened service and the removal of the package. A second package, built from
# the same tree with another vendor's settings, is installed beside the first and serves its own
# product, before and after the first one's removal. One line per step, then
# "N passed, N failed". Exit status 0 when every step passed or the test was skipped.
#
# Needs root, namespaces and the Debian packages systemd-container and debootstrap (installed
# when missing). Where a container cannot be booted it prints "skipped: <reason>" and exits 0.
#
# The bootstrapped root is cached in $KEL_E2E_CACHE (default /var/cache/kel-e2e), one folder per
# suite, mirror and package list; it is made in a temporary folder and renamed when complete,
# so an interrupted run never leaves a half-made root behind. Each run boots an overlay over the
# cached root and throws the overlay away: the cache stays as debootstrap made it.
#
# Commands run inside through nsenter into the namespaces of the container's PID 1:
# --register=no leaves no machine for machinectl or systemd-run -M to address.
#
# KEL_E2E_COVERAGE=1 (scripts/coverage.sh --container) builds the package with Clang's coverage
# instead, in build/e2e-coverage; the programs inside write their profiles into its profiles/
# folder, which the container and the helper's unit (by a drop-in under /run) may write to.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
src=$yx_root
started=$(date +%s)

# The container runs this machine's release: the package is built against its libraries.
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
    suite=trixie release="Debian 13" libssl=libssl3t64
else
    suite=bookworm release="Debian 12" libssl=libssl3
fi
packages=systemd,systemd-sysv,dbus,libpam-systemd,$libssl,libtinyxml2.6.2v5
user=ann
coverage=${KEL_E2E_COVERAGE:-0}
if [ "$coverage" = 1 ]; then
    build_rel=${KEL_E2E_BUILD:-build/e2e-coverage} # relative to the clone
else
    build_rel=${KEL_E2E_BUILD:-build/e2e}
fi
build=$src/$build_rel

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok    $*"; }
fail() { failed=$((failed + 1)); echo "FAIL  $*"; }
note() { echo "      $*"; }
# check DESCRIPTION COMMAND...: one step line from the command's status.
check() {
    local what=$1
    shift
    if "$@"; then
        pass "$what"
    else
        fail "$what"
        return 1
    fi
}
skip() {
    echo "skipped: $*"
    exit 0
}
finish() {
    note "took $(($(date +%s) - started)) s"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

run=""
nspawn_pid=""
leader=""
teardown() {
    if [ -n "$nspawn_pid" ] && kill -0 "$nspawn_pid" 2>/dev/null; then
        [ -n "$leader" ] && kill -RTMIN+4 "$leader" 2>/dev/null # systemd: poweroff
        for _ in $(seq 100); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$nspawn_pid" 2>/dev/null
        wait "$nspawn_pid" 2>/dev/null
    fi
    [ -n "$run" ] || return 0
    mountpoint -q "$run/root" && umount "$run/root"
    rm -rf "$run"
}
trap 'exit 130' INT TERM

# ---- Can a container boot here?

[ "$(uname -s)" = Linux ] || skip "not Linux"
[ "$(id -u)" -eq 0 ] || skip "needs root to boot a container"
unshare --pid --mount --uts --ipc --net --fork true 2>/dev/null || skip "cannot create namespaces here"
grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null || true
grep -qw overlay /proc/filesystems || skip "no overlay file system for a throwaway copy of the root"
# systemd-nspawn and debootstrap come with the packages the setup script installs.
if ! command -v systemd-nspawn >/dev/null || ! command -v debootstrap >/dev/null; then
    bash "$src/scripts/setup.sh" >/dev/null 2>&1 || true
    command -v systemd-nspawn >/dev/null && command -v debootstrap >/dev/null ||
        skip "systemd-nspawn or debootstrap missing and cannot be installed (scripts/setup.sh)"
fi

mirror=${KEL_E2E_MIRROR:-$(yx_debian_mirror "$suite")}

# ---- The cached root (yx_debian_root)

cached=$(yx_debian_root_path "$suite" "$packages" "$mirror")
bootstrap() {
    local status=0
    yx_debian_root "$suite" "$packages" "$mirror" "      " || status=$?
    [ "$status" -ne 2 ] || skip "cannot bootstrap a Debian root from $mirror"
    return "$status"
}
check "$release root with systemd ($cached)" bootstrap || true
[ -d "$cached" ] || finish

# ---- The build with the test settings

team=KELE2ETEST
# The test's own code-signing PKI: the development recipe (cmake/DevPki.cmake) run on its own,
# so its root is not the build's development root. Its root is this build's trust anchor.
make_pki() {
    rm -rf "$build/e2e-pki" && mkdir -p "$build/e2e-pki" &&
        (cd "$build/e2e-pki" && cmake -DKEL_TEAM_ID="$team" -DKEL_PKI_DIR="$build/e2e-pki/pki" \
            -DKEL_TRUST_ANCHOR="$build/e2e-pki/pki/root.pem" -DCMAKE_MODULE_PATH="$src/cmake" \
            -P "$src/cmake/DevPki.cmake" >/dev/null)
}
pki=$build/e2e-pki/pki
# The signed programs the product folder receives, re-signed by the test's vendor identity (the
# build signs with its own development PKI, which this build does not trust).
resign() { # resign IDENTIFIER IN OUT
    "$build/tools/kelcodesign/kelcodesign" sign --force --key "$pki/vendor.key" --chain "$pki/vendor.chain.pem" \
        --identifier "$1" --output "$3" "$2" >/dev/null
}
build_all() {
    mkdir -p "$build" || return 1
    # Made once per build folder: new ones would rebuild most of the tree on every run.
    if [ ! -f "$pki/root.pem" ] || [ ! -f "$build/e2e-keys" ]; then
        make_pki || return 1
        printf '%s\n' "-DKEL_ARIA_MK=$(openssl rand -hex 32)" "-DKEL_IV=$(openssl rand -hex 16)" \
            "-DKEL_WBLT_ARIA_MASTERKEY=$(openssl rand -hex 32)" >"$build/e2e-keys" || return 1
    fi
    local keys
    mapfile -t keys <"$build/e2e-keys"
    local compilers=()
    if [ "$coverage" = 1 ]; then
        keys+=(-DYX_COVERAGE=ON)
        compilers=(CC=clang CXX=clang++)
        mkdir -p "$build/profiles" || return 1
    fi
    if ! env "${compilers[@]}" KEL_PACKAGE_BUILD="$build_rel" bash "$src/scripts/package.sh" -C "$src/cmake/e2e.cmake" \
        -DKEL_TEAM_ID="$team" -DKEL_TRUST_ANCHOR="$pki/root.pem" "${keys[@]}" >"$build/e2e-package.log" 2>&1; then
        tail -n 20 "$build/e2e-package.log" | sed 's/^/      /'
        return 1
    fi
    deb=$(grep '\.deb$' "$build/e2e-package.log" | grep -v -- '-dbg_' | head -n 1)
    [ -f "$deb" ] || return 1
    note "package: $(basename "$deb")"
    domain=$(yx_build_setting "$build" KEL_VENDOR_DOMAIN)
    product=$(yx_build_setting "$build" KEL_PRODUCT_DIR)
    product=${product%/}
    product_name=$(yx_build_setting "$build" KEL_PRODUCT_NAME)
    module_file=$(yx_build_setting "$build" KEL_MODULE_FILE)
    info_file=$(yx_build_setting "$build" KEL_INFO_FILE)
    uninst_subpath=$(yx_build_setting "$build" KEL_UNINST_SUBPATH)
    cmake --build "$build" -j 2 --target yxloghome keldemo_uninst keldemo_uninst_unsigned zqcf >>"$build/e2e-package.log" 2>&1 &&
        cp "$deb" "$run/in/" &&
        cp "$build/tools/yxloghome/yxloghome" "$build/tools/keldemo/keluninst-unsigned" "$run/in/" &&
        resign "$domain.keluninst" "$build/tools/keldemo/keluninst" "$run/in/keluninst" &&
        resign "$domain.libzqcf_osx_u" "$build/platform/zqmodule/$module_file" "$run/in/$module_file"
}
if ! bash "$src/scripts/setup.sh" >/dev/null; then
    fail "Debian packages for the build (scripts/setup.sh)"
    finish
fi
run=$(mktemp -d /var/tmp/kel-e2e.XXXXXX)
trap teardown EXIT
mkdir -p "$run/in"
check "package built with the test settings (cmake/e2e.cmake, its own keys and trust anchor)" build_all || finish

# ---- A second product, from the same tree with another vendor's settings: its own vendor name
# and domain, team, product name and folder (given without its trailing slash), package name
# and maintainer, trust anchor (the development recipe with its team) and keys. Its package goes
# beside the first one in the container; nothing in it may name the demo's product or vendor.

other_rel=$build_rel-other # relative to the clone
other=$src/$other_rel
other_team=ACMEWIDG03
other_name="Acme Widget 3"
other_settings=(-DKEL_PRODUCT_NAME="$other_name" -DKEL_VENDOR_NAME="Acme" -DKEL_VENDOR_DOMAIN=com.acme
    -DKEL_TEAM_ID="$other_team" "-DKEL_PRODUCT_DIR=/opt/acme-e2e/$other_name"
    -DKEL_PACKAGE_NAME=acme-widget3-uninstall-helper "-DKEL_PACKAGE_MAINTAINER=Acme Packaging <packaging@acme.example>")
build_other() {
    local pki_dir=$other/e2e-pki keys log=$other/e2e-package.log
    mkdir -p "$other" || return 1
    if [ ! -f "$pki_dir/pki/root.pem" ] || [ ! -f "$other/e2e-keys" ]; then
        rm -rf "$pki_dir" && mkdir -p "$pki_dir" &&
            (cd "$pki_dir" && cmake -DKEL_TEAM_ID="$other_team" -DKEL_PKI_DIR="$pki_dir/pki" \
                -DKEL_TRUST_ANCHOR="$pki_dir/pki/root.pem" -DCMAKE_MODULE_PATH="$src/cmake" \
                -P "$src/cmake/DevPki.cmake" >/dev/null) &&
            printf '%s\n' "-DKEL_ARIA_MK=$(openssl rand -hex 32)" "-DKEL_IV=$(openssl rand -hex 16)" \
                "-DKEL_WBLT_ARIA_MASTERKEY=$(openssl rand -hex 32)" >"$other/e2e-keys" || return 1
    fi
    mapfile -t keys <"$other/e2e-keys"
    if ! KEL_PACKAGE_BUILD="$other_rel" bash "$src/scripts/package.sh" -C "$src/cmake/e2e.cmake" \
        -DKEL_TRUST_ANCHOR="$pki_dir/pki/root.pem" "${other_settings[@]}" "${keys[@]}" >"$log" 2>&1; then
        tail -n 20 "$log" | sed 's/^/      /'
        return 1
    fi
    other_deb=$(grep '\.deb$' "$log" | grep -v -- '-dbg_' | head -n 1)
    other_dbg=$(grep -- '-dbg_.*\.deb$' "$log" | head -n 1)
    [ -f "$other_deb" ] && [ -f "$other_dbg" ] || return 1
    note "package: $(basename "$other_deb")"
    other_domain=$(yx_build_setting "$other" KEL_VENDOR_DOMAIN)
    other_product=$(yx_build_setting "$other" KEL_PRODUCT_DIR)
    [ "$other_product" = "/opt/acme-e2e/$other_name/" ] || return 1 # the trailing slash added
    other_product=${other_product%/}
    other_module_file=$(yx_build_setting "$other" KEL_MODULE_FILE)
    other_info_file=$(yx_build_setting "$other" KEL_INFO_FILE)
    other_uninst_subpath=$(yx_build_setting "$other" KEL_UNINST_SUBPATH)
    local sign=("$build/tools/kelcodesign/kelcodesign" sign --force --key "$pki_dir/pki/vendor.key"
        --chain "$pki_dir/pki/vendor.chain.pem")
    cmake --build "$other" -j 2 --target keldemo_uninst zqcf >>"$log" 2>&1 &&
        mkdir -p "$run/in/other" && cp "$other_deb" "$run/in/other/" &&
        "${sign[@]}" --identifier "$other_domain.keluninst" --output "$run/in/other/keluninst" \
            "$other/tools/keldemo/keluninst" >/dev/null &&
        "${sign[@]}" --identifier "$other_domain.libzqcf_osx_u" --output "$run/in/other/$other_module_file" \
            "$other/platform/zqmodule/$other_module_file" >/dev/null
}
other_built=0
check "a second package from the same tree with another vendor's settings ($other_name, com.acme, $other_team)" \
    build_other && other_built=1

# Every file of its packages, control files and compressed ones included, read as bytes.
no_demo_names() {
    local dir=$other/e2e-unpacked f found count dev
    rm -rf "$dir" && mkdir -p "$dir" || return 1
    # The development package too: its library folder, headers and pkg-config file are named
    # by the second product's helper.
    dev=$(ls "$(dirname "$other_deb")/$(yx_build_setting "$other" KEL_PACKAGE_NAME)"-dev_*.deb) || return 1
    for f in "$other_deb" "$other_dbg" "$dev"; do
        dpkg-deb -R "$f" "$dir/$(basename "$f" .deb)" || return 1
    done
    find "$dir" -type f -name '*.gz' -exec gzip -d {} + || return 1
    count=$(find "$dir" -type f | wc -l)
    # The demo's names, as the first package's build has them.
    local names=() name
    for name in KEL_PRODUCT_NAME KEL_VENDOR_NAME KEL_TEAM_ID KEL_VENDOR_DOMAIN; do
        names+=(-e "$(yx_build_setting "$build" "$name")")
    done
    found=$(grep -r -a -i -l -F "${names[@]}" "$dir")
    note "$count files read; $(grep -r -a -l -F "$other_name" "$dir" | wc -l) of them name $other_name"
    [ -z "$found" ] || note "naming the demo: $(echo "$found" | sed "s|^$dir/||" | paste -sd ' ')"
    [ -z "$found" ] && [ "$count" -gt 10 ] && grep -r -a -q -F "$other_name" "$dir/$(basename "$other_deb" .deb)/DEBIAN"
}
[ "$other_built" = 1 ] &&
    check "no file of the second product's packages names the demo's product, vendor, team or domain" no_demo_names

# ---- A throwaway root over the cached one

root=$run/root
mkdir -p "$run/upper" "$run/work" "$root"
if ! mount -t overlay overlay -o "lowerdir=$cached,upperdir=$run/upper,workdir=$run/work" "$root"; then
    fail "overlay over the cached root"
    finish
fi

# The test user, logged in by the getty on the container's console (a pseudo-terminal).
chroot "$root" useradd --create-home --shell /bin/bash "$user"
mkdir -p "$root/etc/systemd/system/console-getty.service.d"
cat >"$root/etc/systemd/system/console-getty.service.d/autologin.conf" <<UNIT
[Service]
ExecStart=
ExecStart=-/sbin/agetty --autologin $user --noclear --keep-baud console 115200,38400,9600 \$TERM
UNIT
# What a display manager gives a user who logs in at the machine: a session on seat0. Started by
# the test, after it has looked at the console's session.
cat >"$root/etc/systemd/system/kel-e2e-seat.service" <<UNIT
[Unit]
Description=$user logged in on seat0
After=systemd-logind.service systemd-user-sessions.service

[Service]
User=$user
PAMName=login
Environment=XDG_SEAT=seat0 XDG_SESSION_TYPE=tty XDG_SESSION_CLASS=user
ExecStart=/bin/sleep infinity
UNIT

# What a display manager runs at its login screen: a greeter-class session on seat0, under the
# display manager's own account, whose home is nobody's console home.
chroot "$root" useradd --system --create-home --home-dir /var/lib/kel-e2e-greeter --shell /usr/sbin/nologin kel-e2e-greeter
cat >"$root/etc/systemd/system/kel-e2e-greeter.service" <<UNIT
[Unit]
Description=login screen on seat0
After=systemd-logind.service systemd-user-sessions.service

[Service]
User=kel-e2e-greeter
PAMName=login
Environment=XDG_SEAT=seat0 XDG_SESSION_TYPE=tty XDG_SESSION_CLASS=greeter
ExecStart=/bin/sleep infinity
UNIT

# ---- Boot

profiles=()
[ "$coverage" = 1 ] && profiles=(--bind="$build/profiles")
systemd-nspawn --register=no --keep-unit --quiet -b -D "$root" -M "kel-e2e-$$" --private-network \
    --console=read-only --bind-ro="$run/in:/e2e" "${profiles[@]}" </dev/null >"$run/console.log" 2>&1 &
nspawn_pid=$!
# The container's PID 1: the child of systemd-nspawn that runs systemd.
find_leader() {
    local p
    for p in $(ps -o pid= --ppid "$nspawn_pid" 2>/dev/null); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = systemd ] && { leader=$p; return 0; }
    done
    return 1
}
for _ in $(seq 200); do find_leader && break; kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.05; done
# inside COMMAND...: as root in the container, with a clean environment.
inside() {
    nsenter -t "$leader" -m -u -i -n -p -r -w -- /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
# as_user COMMAND...: as the test user. With coverage, the user's programs (the client, the
# tools) cannot write into the build folder and throw their counts away.
user_env=()
[ "$coverage" = 1 ] && user_env=(/usr/bin/env LLVM_PROFILE_FILE=/dev/null)
as_user() {
    inside /usr/bin/setpriv --reuid="$user" --regid="$user" --init-groups --reset-env -- "${user_env[@]}" "$@"
}
booted() {
    [ -n "$leader" ] || return 1
    local state
    for _ in $(seq 300); do
        inside test -S /run/systemd/private && break
        kill -0 "$nspawn_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    state=$(inside timeout 90 systemctl is-system-running --wait 2>/dev/null)
    note "system state: $state"
    inside systemctl is-active --quiet multi-user.target
}
if ! check "boot to multi-user.target (systemd-nspawn --register=no --keep-unit -b)" booted; then
    tail -n 20 "$run/console.log" | sed 's/^/      /'
    [ -n "$leader" ] && inside systemctl --failed --no-legend 2>/dev/null | sed 's/^/      /'
    finish
fi

# ---- The console user

# The console getty logs the user in on the container's console, a pseudo-terminal: logind
# gives such a session no seat, so there is no console user yet.
console_session() {
    local sessions
    for _ in $(seq 100); do
        sessions=$(inside loginctl list-sessions --no-legend 2>/dev/null | awk -v u="$user" '$3 == u')
        [ -n "$sessions" ] && break
        sleep 0.1
    done
    note "sessions of $user: $(echo "$sessions" | awk '{ print $1 " seat=" ($4 ~ /^seat/ ? $4 : "none") " tty=" $NF }' | paste -sd ' ')"
    [ -n "$sessions" ] || return 1
    [ -z "$(inside loginctl show-seat seat0 -p ActiveSession --value)" ] || return 1
    local out
    out=$(as_user /e2e/yxloghome)
    [ $? -eq 1 ] && [ "$out" = "$(printf 'mask=\nresolved=')" ]
}
check "console autologin: a session without a seat, so \$loghome\$ is empty" console_session

# The active session on seat0, once logind has one (up to 10 s); fails when none comes.
seat0_session() {
    local session
    for _ in $(seq 100); do
        session=$(inside loginctl show-seat seat0 -p ActiveSession --value 2>/dev/null)
        [ -n "$session" ] && { echo "$session"; return 0; }
        sleep 0.1
    done
    return 1
}

greeter_session() {
    local session out
    inside systemctl start kel-e2e-greeter.service || return 1
    session=$(seat0_session) || return 1
    note "active session on seat0: $session ($(inside loginctl show-session "$session" -p Name -p Class --value | paste -sd ' '))"
    [ "$(inside loginctl show-session "$session" -p Class --value)" = greeter ] || return 1
    out=$(as_user /e2e/yxloghome)
    local rc=$?
    inside systemctl stop kel-e2e-greeter.service
    # The user's session below must not find the greeter's still closing.
    for _ in $(seq 100); do
        [ -z "$(inside loginctl show-seat seat0 -p ActiveSession --value 2>/dev/null)" ] && break
        sleep 0.1
    done
    [ $rc -eq 1 ] && [ "$out" = "$(printf 'mask=\nresolved=')" ]
}
check "login screen: the greeter's session is active on seat0, so \$loghome\$ is empty" greeter_session

seat_session() {
    local session out
    inside systemctl start kel-e2e-seat.service || return 1
    session=$(seat0_session) || return 1
    note "active session on seat0: $session ($(inside loginctl show-session "$session" -p Name -p State --value | paste -sd ' '))"
    [ "$(inside loginctl show-session "$session" -p Name --value)" = "$user" ] || return 1
    out=$(as_user /e2e/yxloghome) || return 1
    note "$user runs yxloghome: $(echo "$out" | paste -sd ' ')"
    [ "$out" = "$(printf 'mask=/home/%s\nresolved=/home/%s' "$user" "$user")" ]
}
check "$user's session active on seat0: \$loghome\$ is /home/$user" seat_session

# ---- The package, the product and the helper at work

helper_id=$domain.keluninsthelper
socket_unit=$helper_id.socket
service_unit=$helper_id.service
socket_path=$(yx_build_setting "$build" KEL_RUN_DIR)/$helper_id
package=$(yx_build_setting "$build" KEL_PACKAGE_NAME)
# The package's commands are named by its helper.
kelinfo=$helper_id-kelinfo
uninstaller="$product/$uninst_subpath"
record="$product/uninstall.record"
unit_show() { inside systemctl show -p "$2" --value "$1"; } # unit_show UNIT PROPERTY

install_package() {
    if [ "$coverage" = 1 ]; then
        inside sh -ec 'mkdir -p "$1"; printf "[Service]\nReadWritePaths=%s\n" "$2" >"$1/coverage.conf"' \
            sh "/run/systemd/system/$service_unit.d" "$build/profiles" || return 1
    fi
    if ! inside dpkg -i "/e2e/$(basename "$deb")" >"$run/dpkg.log" 2>&1; then
        tail -n 10 "$run/dpkg.log" | sed 's/^/      /'
        return 1
    fi
    note "$socket_unit: $(inside systemctl is-enabled "$socket_unit") and $(unit_show "$socket_unit" ActiveState);" \
        "$service_unit: $(unit_show "$service_unit" ActiveState)"
    [ "$(inside systemctl is-enabled "$socket_unit")" = enabled ] &&
        inside systemctl is-active --quiet "$socket_unit" &&
        inside test -S "$socket_path" &&
        ! inside systemctl is-active --quiet "$service_unit" # started by the first connection only
}
check "dpkg -i: the postinst enabled and started the socket, the helper waits for a connection" install_package || finish

verify_units() {
    local out
    # --man=no: the minimal root has no man command to look the units' manual pages up with.
    out=$(inside systemd-analyze verify --man=no "/lib/systemd/system/$socket_unit" "/lib/systemd/system/$service_unit" 2>&1)
    [ -z "$out" ] || echo "$out" | sed 's/^/      /'
    [ -z "$out" ]
}
check "systemd-analyze verify: the installed units, without a warning" verify_units

# The product folder, owned by root, as the product's installer leaves it: the vendor module,
# the signed uninstaller, the files it removes and the information file kelinfo makes of them,
# the application (a copy of sleep), and the files the product placed outside its folder: one
# under /etc and one in the console user's home, listed in placed.list.
etc_file=/etc/example-app-e2e.conf
home_file=/home/$user/.example-app-e2e
app="$product/ExampleApp.app/Contents/MacOS/exampleapp"
make_product() {
    inside sh -ec '
        p=$1
        mkdir -p "$p/$(dirname "$4")" "$p/Payload" "$(dirname "$7")"
        install -m 0755 /e2e/keluninst "$p/$4"
        install -m 0644 "/e2e/$3" "$p/$3"
        install -m 0755 /bin/sleep "$7"
        echo "$6, installed for the container test" >"$p/Payload/readme.txt"
        echo "mode=test" >"$p/Payload/settings.conf"
        chmod 0644 "$p/Payload/readme.txt" "$p/Payload/settings.conf"
        "$2" create --root "$p" --output "$p/$5" --program "keluninst=${4%%/*}" --program payload=Payload
        "$2" verify "$p/$5"
    ' sh "$product" "$kelinfo" "$module_file" "$uninst_subpath" "$info_file" "$product_name" "$app" \
        >"$run/product.log" 2>&1 || {
        sed 's/^/      /' "$run/product.log"
        return 1
    }
    note "kelinfo verify: $(grep -c OK "$run/product.log") files OK in $product"
}
check "product folder made by kelinfo create, with the signed demo uninstaller" make_product || finish

# Pids of the processes running the product's application.
app_pids() {
    inside sh -c 'for p in /proc/[0-9]*; do [ "$(readlink "$p/exe" 2>/dev/null)" = "$1" ] && echo "${p#/proc/}"; done' sh "$app"
}
# What the product leaves outside its folder, and its application running as the user.
place_outside() {
    inside sh -ec 'echo "setting=1" >"$1"; printf "%s\n" "$1" "\$loghome\$/.example-app-e2e" >"$3/placed.list"
        echo "state" >"$2"; chown "$4:$4" "$2"' sh "$etc_file" "$home_file" "$product" "$user" || return 1
    as_user /usr/bin/setsid -f "$app" infinity </dev/null >/dev/null 2>&1 || return 1
    for _ in $(seq 50); do [ -n "$(app_pids)" ] && break; sleep 0.1; done
    app_pid=$(app_pids)
    note "$etc_file, $home_file ($user's), and the application as $user (pid $app_pid)"
    [ -n "$app_pid" ] && inside test -f "$etc_file" && inside test -f "$home_file"
}
check "the product's files under /etc and in $user's home, its application running as $user" place_outside

runs() { inside sh -c '[ -f "$1" ] && grep -c . "$1" || echo 0' sh "$record"; }
# ask PROGRAM TIMEOUT_MS: the program asks the helper as the test user; sets $status, $said.
ask() {
    said=$(as_user "$1" --request --send r --timeout "$2" 2>&1)
    status=$?
    note "$(basename "$1") as $user: ${said:-nothing} (status $status)"
}
main_pid() { unit_show "$service_unit" MainPID; }
# Waits until the helper has ended (the service is no longer active).
helper_ended() {
    for _ in $(seq 100); do
        [ "$(unit_show "$service_unit" ActiveState)" = active ] || return 0
        sleep 0.1
    done
    return 1
}
socket_fine() {
    [ "$(unit_show "$socket_unit" ActiveState)" = active ] && inside test -S "$socket_path"
}

genuine() {
    ask "$uninstaller" 20000
    if [ $status -ne 0 ]; then
        # The helper says nothing; its unit's journal says how it ended.
        note "the helper's journal: $(inside journalctl -b --no-pager -o cat -u "$service_unit" | tail -n 8 | paste -sd '|')"
        return 1
    fi
    note "the uninstaller recorded: $(inside cat "$record")"
    [ "$(runs)" -eq 1 ] &&
        inside grep -q ' euid=0 user=root payload=removed ' "$record" &&
        inside grep -q " asker=$(inside id -u "$user"):$user " "$record" &&
        ! inside test -e "$product/Payload" &&
        [ "$(unit_show "$service_unit" ActiveState)" = active ]
}
check "genuine client: the socket starts the helper, the uninstaller runs as root, learns who asked and removes the payload, reply true" genuine

uninst_unit=$domain.keluninst.service
whole_root() {
    local caps helper_caps
    caps=$(inside sed -n 's/.* caps=\([0-9a-f]*\) .*/\1/p' "$record" | tail -n 1)
    helper_caps=$(inside sed -n 's/^CapBnd:[[:space:]]*//p' "/proc/$(main_pid)/status")
    note "uninstaller's capabilities $caps, the helper's bound $helper_caps;" \
        "$etc_file $(inside test -e "$etc_file" && echo kept || echo removed)," \
        "$home_file $(inside test -e "$home_file" && echo kept || echo removed)," \
        "application pid $app_pid $(inside test -e "/proc/$app_pid" && echo running || echo ended)"
    # CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_KILL, CAP_SETUID: none of them is the helper's.
    [ -n "$caps" ] && [ $((0x$caps & 0xa3)) -eq $((0xa3)) ] && [ $((0x$helper_caps & 0xa3)) -eq 0 ] &&
        inside grep -q ' stopped=1 placed=2 ' "$record" &&
        ! inside test -e "$etc_file" && ! inside test -e "$home_file" &&
        ! inside test -e "/proc/$app_pid" && [ -z "$(app_pids)" ]
}
check "the uninstaller had the whole of root: removed $etc_file and \$loghome\$'s file, ended $user's application" whole_root

own_unit() {
    local own helper_log
    own=$(inside journalctl -b --no-pager -o cat -u "$uninst_unit")
    helper_log=$(inside journalctl -b --no-pager -o cat -u "$service_unit")
    note "journal of $uninst_unit: $(echo "$own" | paste -sd '|')"
    # The uninstaller printed "keluninst: ..." on both streams: /dev/null, so nowhere.
    [ -n "$own" ] && ! echo "$helper_log" | grep -q 'keluninst: ' &&
        ! inside journalctl -b --no-pager -o cat | grep -q 'keluninst: '
}
check "the uninstaller ran in $uninst_unit, its output in no journal (the helper's included)" own_unit

unit_gone() {
    local load listed
    # Collected on the manager's next turn after it ended.
    for _ in $(seq 30); do
        load=$(unit_show "$uninst_unit" LoadState)
        listed=$(inside systemctl list-units --all --no-legend "$uninst_unit")
        [ "$load" = not-found ] && [ -z "$listed" ] && break
        sleep 0.1
    done
    note "$uninst_unit after the run: LoadState $load${listed:+, listed: $listed}"
    [ "$load" = not-found ] && [ -z "$listed" ]
}
check "the transient unit is gone after it ended" unit_gone

exposure() {
    local out score
    out=$(inside systemd-analyze security --no-pager "$service_unit" 2>&1)
    score=$(echo "$out" | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    note "systemd-analyze security $service_unit: ${score:-?}"
    [ -n "$score" ] && awk -v s="$score" 'BEGIN { exit !(s <= 5.0) }'
}
check "the helper's unit, which binds the helper alone, scores at most 5.0" exposure

unsigned_client() {
    local before
    before=$(main_pid)
    ask /e2e/keluninst-unsigned 3000
    # The helper drops the message silently and closes that connection (status 1), or the
    # client waits out its limit (status 3); either way nothing runs and the helper stays.
    { [ $status -eq 1 ] || [ $status -eq 3 ]; } && [ "$(runs)" -eq 1 ] && [ "$(main_pid)" = "$before" ] &&
        [ "$(unit_show "$service_unit" ActiveState)" = active ]
}
check "unsigned client: no answer, nothing runs, the helper keeps running (same pid)" unsigned_client

alter() { # replaces the installed uninstaller by a script that would leave a trace
    inside sh -c 'printf "#!/bin/sh\necho ALTERED >>\"%s\"\n" "$2" >"$1"' sh "$uninstaller" "$record"
}
restore() { inside install -m 0755 /e2e/keluninst "$uninstaller"; }
altered() {
    alter || return 1
    ask /e2e/keluninst 20000 # the signed client, from elsewhere: only the file on disk differs
    [ $status -eq 1 ] && helper_ended || return 1
    note "$service_unit: $(unit_show "$service_unit" ActiveState), result $(unit_show "$service_unit" Result)," \
        "status $(unit_show "$service_unit" ExecMainStatus); $socket_unit $(unit_show "$socket_unit" ActiveState)"
    [ "$(unit_show "$service_unit" ExecMainStatus)" = 0 ] &&
        [ "$(unit_show "$service_unit" Result)" = success ] &&
        socket_fine && [ "$(runs)" -eq 1 ] && ! inside grep -q ALTERED "$record"
}
check "altered uninstaller: no answer, the helper exits with status 0, the socket stays active" altered

afresh() {
    local ended
    ended=$(unit_show "$service_unit" ExecMainPID)
    restore || return 1
    ask "$uninstaller" 20000
    [ $status -eq 0 ] && [ "$(runs)" -eq 2 ] && [ "$(main_pid)" != "$ended" ] && [ "$(main_pid)" != 0 ]
}
check "the next connection starts the helper afresh and is served" afresh

ten_failures() {
    local i ended=0
    alter || return 1
    for i in $(seq 10); do
        said=$(as_user /e2e/keluninst --request --send r --timeout 20000 2>&1)
        [ $? -eq 1 ] && helper_ended && ended=$((ended + 1))
    done
    note "$ended of 10 requests ended the helper without an answer; $socket_unit $(unit_show "$socket_unit" ActiveState)" \
        "($(unit_show "$socket_unit" Result)), $service_unit result $(unit_show "$service_unit" Result)"
    [ $ended -eq 10 ] && socket_fine && [ "$(runs)" -eq 2 ] || return 1
    restore && ask "$uninstaller" 20000
    [ $status -eq 0 ] && [ "$(runs)" -eq 3 ]
}
check "ten failed requests in a row: the socket stays active and then serves the genuine client" ten_failures

# The documented way to confine the uninstaller: a drop-in for its unit's name.
drop_in() {
    local dir=/etc/systemd/system/$uninst_unit.d
    inside sh -ec 'mkdir -p "$1"; printf "[Service]\nProtectHome=read-only\n" >"$1/confine.conf"
        echo "state" >"$2"; chown "$3:$3" "$2"' sh "$dir" "$home_file" "$user" &&
        inside systemctl daemon-reload || return 1
    ask "$uninstaller" 20000
    local last
    last=$(inside tail -n 1 "$record")
    note "with $dir/confine.conf: $(echo "$last" | grep -o 'placed=[^ ]*'); $home_file" \
        "$(inside test -e "$home_file" && echo kept || echo removed)"
    inside rm -rf "$dir" && inside systemctl daemon-reload
    [ $status -eq 0 ] && [ "$(runs)" -eq 4 ] && inside test -e "$home_file" &&
        echo "$last" | grep -q ' placed=0+failed ' && [ "$(unit_show "$uninst_unit" LoadState)" = not-found ]
}
check "a drop-in for $uninst_unit confines the uninstaller (ProtectHome=read-only keeps the home file)" drop_in

# Runs are one at a time across helper processes. The uninstaller's unit is made to outlast its
# main process by a drop-in: after the uninstaller has recorded its run, the unit pauses and
# then records "unit-end", so a reply sent before a run's unit has ended finds no such line.
slow_unit() { # slow_unit on|off
    local dir=/etc/systemd/system/$uninst_unit.d end=/usr/local/sbin/kel-e2e-unit-end
    if [ "$1" = on ]; then
        inside sh -ec 'printf "#!/bin/sh\nsleep 3\necho unit-end >>\"%s\"\n" "$3" >"$2"; chmod 0755 "$2"
            mkdir -p "$1"; printf "[Service]\nExecStopPost=%s\n" "$2" >"$1/slow.conf"' sh "$dir" "$end" "$record" || return 1
    else
        inside rm -rf "$dir" "$end" || return 1
    fi
    inside systemctl daemon-reload
}
# The lines the record gained since line $1.
record_since() { inside tail -n "+$(($1 + 1))" "$record" | awk '{ print $1 }' | paste -sd ' '; }

stopped_helper() {
    local before client_status late took start
    slow_unit on || return 1
    before=$(runs)
    as_user "$uninstaller" --request --send r --timeout 60000 >/dev/null 2>&1 &
    local client=$!
    # The run has recorded itself: its unit is pausing before it ends.
    for _ in $(seq 200); do [ "$(runs)" -gt "$before" ] && break; sleep 0.05; done
    inside systemctl stop "$service_unit" # as a package upgrade does
    wait "$client"
    client_status=$?
    late=$(unit_show "$uninst_unit" ActiveState)
    start=$(date +%s%N)
    ask "$uninstaller" 60000
    took=$((($(date +%s%N) - start) / 1000000))
    local lines
    lines=$(record_since "$before")
    slow_unit off
    note "first client: status $client_status; after the helper's stop, $uninst_unit was $late;" \
        "the next request took $took ms; the record at its reply: $lines"
    [ "$lines" = "ran unit-end ran unit-end" ] ||
        note "journal of $uninst_unit: $(inside journalctl -b --no-pager -o cat -u "$uninst_unit" | tail -n 12 | paste -sd '|')"
    [ "$client_status" -eq 1 ] && [ "$late" != inactive ] && [ $status -eq 0 ] &&
        [ "$lines" = "ran unit-end ran unit-end" ]
}
check "the helper stopped while $uninst_unit runs: the next request waits for that run, runs its own, and is answered after it" stopped_helper

root_unit() {
    local before lines state
    before=$(runs)
    inside systemd-run --quiet --unit="$uninst_unit" /bin/sh -c "sleep 3; echo root-unit-end >>'$record'" || return 1
    state=$(unit_show "$uninst_unit" ActiveState)
    ask "$uninstaller" 60000
    lines=$(record_since "$before")
    note "$uninst_unit started by root: $state; the record at the reply: $lines"
    [ "$state" = active ] && [ $status -eq 0 ] && [ "$lines" = "root-unit-end ran" ]
}
check "a request while root's unit of that name runs: it waits for it, then runs its own before the reply" root_unit

# What an administrator asks when the helper says nothing: kelinfo check, through the helper's
# own code, with the socket unit's state from systemd.
kelinfo_check() {
    local out rc
    out=$(inside "$kelinfo" check 2>&1)
    rc=$?
    note "kelinfo check: exit $rc; $(echo "$out" | grep -F "$socket_unit:" | sed 's/^ *//')"
    [ $rc -eq 0 ] || echo "$out" | sed 's/^/      /'
    [ $rc -eq 0 ] && echo "$out" | grep -qF "$socket_unit: active ("
}
check "kelinfo check, as root: every check ok, and systemd says the socket unit is active" kelinfo_check

# ---- The second product beside the first: installed together, each product served by its own
# helper through its own socket, its uninstaller run in its own unit.

other_helper=${other_domain:-}.keluninsthelper
other_kelinfo=$other_helper-kelinfo
other_uninstaller="${other_product:-}/${other_uninst_subpath:-}"
other_record="${other_product:-}/uninstall.record"
other_uninst_unit=${other_domain:-}.keluninst.service
other_runs() { inside sh -c '[ -f "$1" ] && grep -c . "$1" || echo 0' sh "$other_record"; }
other_package=""
[ "$other_built" = 1 ] && other_package=$(yx_build_setting "$other" KEL_PACKAGE_NAME)
# Both packages as dpkg lists them.
both_listed() {
    inside dpkg -l "$package" "$other_package" 2>/dev/null | grep -E '^(Desired|\|\||\+\+\+|[a-z][a-z ][a-z ] )'
}

side_by_side() {
    if ! inside dpkg -i "/e2e/other/$(basename "$other_deb")" >"$run/dpkg-other.log" 2>&1; then
        tail -n 10 "$run/dpkg-other.log" | sed 's/^/      /'
        return 1
    fi
    local listed
    listed=$(both_listed)
    echo "$listed" | sed 's/^/      /'
    [ "$(echo "$listed" | grep -c '^ii ')" -eq 2 ] &&
        inside systemctl is-active --quiet "$socket_unit" &&
        inside systemctl is-active --quiet "$other_helper.socket" &&
        inside test -x "/usr/libexec/$helper_id/keluninsthelper" &&
        inside test -x "/usr/libexec/$other_helper/keluninsthelper" &&
        inside test -x "/usr/bin/$other_kelinfo" && inside test -x "/usr/bin/$kelinfo" &&
        [ "$(unit_show "$other_helper.service" Description)" = "$other_name uninstall helper" ]
}

make_other_product() {
    inside sh -ec '
        p=$1
        mkdir -p "$p/$(dirname "$4")" "$p/Payload"
        install -m 0755 /e2e/other/keluninst "$p/$4"
        install -m 0644 "/e2e/other/$3" "$p/$3"
        echo "installed for the container test" >"$p/Payload/readme.txt"
        chmod 0644 "$p/Payload/readme.txt"
        "$2" create --root "$p" --output "$p/$5" --program "keluninst=${4%%/*}" --program payload=Payload
        "$2" verify "$p/$5"
    ' sh "$other_product" "$other_kelinfo" "$other_module_file" "$other_uninst_subpath" "$other_info_file" \
        >"$run/other-product.log" 2>&1 || {
        sed 's/^/      /' "$run/other-product.log"
        return 1
    }
    note "$other_kelinfo verify: $(grep -c OK "$run/other-product.log") files OK in $other_product"
}

# serve_other RUNS: the second product's genuine client is served by its own helper, its
# uninstaller run in its own unit; its record then has RUNS lines.
serve_other() {
    note "second product, $other_name:"
    ask "$other_uninstaller" 20000
    local journal
    journal=$(inside journalctl -b --no-pager -o cat -u "$other_uninst_unit")
    note "the second uninstaller recorded: $(inside tail -n 1 "$other_record")"
    note "journal of $other_uninst_unit: $(echo "$journal" | tail -n 2 | paste -sd '|')"
    [ $status -eq 0 ] && [ "$(other_runs)" -eq "$1" ] &&
        inside grep -q ' euid=0 user=root ' "$other_record" &&
        ! inside test -e "$other_product/Payload" &&
        [ "$(unit_show "$other_helper.service" ActiveState)" = active ] &&
        echo "$journal" | grep -qF "$other_name uninstaller ($other_uninstaller)"
}

both_served() {
    local before first
    before=$(runs)
    note "first product, $(yx_build_setting "$build" KEL_PRODUCT_NAME):"
    ask "$uninstaller" 20000
    first=$status
    serve_other 1 && [ "$first" -eq 0 ] && [ "$(runs)" -eq $((before + 1)) ] &&
        [ "$(unit_show "$service_unit" ActiveState)" = active ]
}

other_ok=0
if [ "$other_built" = 1 ] &&
    check "dpkg -i of the second package beside the first: both installed, both sockets active" side_by_side &&
    check "the second product's folder, made by its own command $other_kelinfo" make_other_product; then
    check "both products' genuine clients served, each by its own helper; the second's uninstaller in $other_uninst_unit" \
        both_served && other_ok=1
fi

remove_package() {
    local running
    running=$(unit_show "$service_unit" ActiveState)
    inside dpkg --remove "$package" >"$run/dpkg-remove.log" 2>&1 || {
        tail -n 10 "$run/dpkg-remove.log" | sed 's/^/      /'
        return 1
    }
    note "before: helper $running; after: $socket_unit $(unit_show "$socket_unit" ActiveState)," \
        "$service_unit $(unit_show "$service_unit" ActiveState), $(inside dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)"
    [ "$running" = active ] &&
        [ "$(unit_show "$socket_unit" ActiveState)" = inactive ] &&
        [ "$(unit_show "$service_unit" ActiveState)" = inactive ] &&
        ! inside test -e "$socket_path" &&
        ! inside test -e "/usr/libexec/$helper_id/keluninsthelper" &&
        ! inside test -e "/lib/systemd/system/$socket_unit" &&
        ! inside test -e "/lib/systemd/system/$service_unit" &&
        ! inside test -e "/usr/bin/$kelinfo"
}
check "dpkg --remove: socket and service stopped, the helper, units and tools gone" remove_package

# ---- The second product after the first one's removal: untouched, and still served.
other_after_removal() {
    both_listed | sed 's/^/      /'
    inside systemctl is-active --quiet "$other_helper.socket" &&
        inside test -x "/usr/libexec/$other_helper/keluninsthelper" && inside test -x "/usr/bin/$other_kelinfo" &&
        inside test -f "/lib/systemd/system/$other_helper.service" &&
        inside sh -c 'mkdir "$1/Payload" && echo "installed again" >"$1/Payload/readme.txt" &&
            "$2" create --root "$1" --output "$1/$3" --program "keluninst=${4%%/*}" --program payload=Payload >/dev/null' \
            sh "$other_product" "$other_kelinfo" "$other_info_file" "$other_uninst_subpath" &&
        serve_other 2
}
[ "$other_ok" = 1 ] &&
    check "after the first package's removal the second is untouched and serves its genuine client" other_after_removal

purge_package() {
    inside dpkg --purge "$package" >"$run/dpkg-purge.log" 2>&1 || return 1
    local left
    left=$(inside find /etc/systemd /var/lib/systemd/deb-systemd-helper-enabled -name "$helper_id*" 2>/dev/null)
    [ -z "$left" ] || note "left behind: $left"
    [ -z "$left" ] && [ -z "$(inside dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" ]
}
check "dpkg --purge: no trace of the units left in /etc" purge_package

finish
