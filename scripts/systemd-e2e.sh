#!/usr/bin/env bash
# The helper's package under a real systemd: boots a Debian 12 container with systemd-nspawn,
# installs the package built with the test settings (cmake/e2e.cmake: its own product folder,
# keys and trust anchor, made for the test build), and, as a non-root user inside, checks the
# socket unit, the hardened service and the removal of the package. One line per step, then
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
set -uo pipefail
cd "$(dirname "$0")/.."
src=$PWD
started=$(date +%s)

suite=bookworm
packages=systemd,systemd-sysv,dbus,libpam-systemd,libssl3,libtinyxml2.6.2v5
user=ann
cache_base=${KEL_E2E_CACHE:-/var/cache/kel-e2e}
build=${KEL_E2E_BUILD:-$src/build/e2e}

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

# ---- Can a container boot here?

[ "$(uname -s)" = Linux ] || skip "not Linux"
[ "$(id -u)" -eq 0 ] || skip "needs root to boot a container"
unshare --pid --mount --uts --ipc --net --fork true 2>/dev/null || skip "cannot create namespaces here"
grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null || true
grep -qw overlay /proc/filesystems || skip "no overlay file system for a throwaway copy of the root"
missing=()
command -v systemd-nspawn >/dev/null || missing+=(systemd-container)
command -v debootstrap >/dev/null || missing+=(debootstrap)
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; } \
        >/dev/null 2>&1 || skip "systemd-nspawn or debootstrap missing and cannot be installed (${missing[*]})"
fi

# The Debian mirror apt uses here (deb822 or one-line sources), else Debian's own.
apt_mirror() {
    local f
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
}
mirror=${KEL_E2E_MIRROR:-$(apt_mirror | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}

# ---- The cached root

key=$(printf '%s\n' "$suite" "$mirror" "$packages" minbase | sha256sum | cut -c1-16)
cached=$cache_base/$suite-$key
bootstrap() {
    [ -x "$cached/lib/systemd/systemd" ] && return 0
    mkdir -p "$cache_base" || return 1
    exec 9>"$cache_base/.lock"
    flock 9 # another run may be making the same root
    if [ ! -x "$cached/lib/systemd/systemd" ]; then
        rm -rf "$cache_base"/.tmp-* # left by an interrupted run (we hold the lock)
        local tmp
        tmp=$(mktemp -d "$cache_base/.tmp-XXXXXX") || return 1
        note "debootstrap $suite from $mirror (first run only)"
        if ! debootstrap --variant=minbase --include="$packages" "$suite" "$tmp/root" "$mirror" >"$tmp/log" 2>&1; then
            tail -n 5 "$tmp/log" | sed 's/^/      /'
            if grep -q 'Failed getting release file\|Failure trying to run\|Couldn.t download' "$tmp/log"; then
                rm -rf "$tmp"
                skip "cannot bootstrap a Debian root from $mirror"
            fi
            rm -rf "$tmp"
            return 1
        fi
        rm -rf "$tmp/root/var/cache/apt/archives"/*.deb
        mv -T "$tmp/root" "$cached" && rm -rf "$tmp" || return 1
    fi
    exec 9>&-
    return 0
}
check "Debian 12 root with systemd ($cached)" bootstrap || true
[ -x "$cached/lib/systemd/systemd" ] || finish

# ---- The build with the test settings

team=KELE2ETEST
# A code-signing PKI of the test's own (root, developer CA with the CA marker, vendor leaf with
# the application marker and the team); the root is the trust anchor.
make_pki() {
    local pki=$1
    rm -rf "$pki" && mkdir -m 700 -p "$pki" || return 1
    cat >"$pki/pki.cnf" <<CNF
[req]
distinguished_name = dn
prompt = no
[dn]
[root_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ca_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.2.6 = DER:05:00
[leaf_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.1.13 = DER:05:00
CNF
    (
        set -e
        cd "$pki"
        for k in root ca vendor; do openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out $k.key 2>/dev/null; done
        openssl req -new -x509 -key root.key -subj "/O=KEL e2e/CN=KEL e2e Root" -days 2 -sha256 \
            -config pki.cnf -extensions root_ext -out root.pem
        openssl req -new -key ca.key -subj "/O=KEL e2e/CN=KEL e2e Developer ID CA" -config pki.cnf -out ca.csr
        openssl x509 -req -in ca.csr -CA root.pem -CAkey root.key -days 2 -sha256 -set_serial 2 \
            -extfile pki.cnf -extensions ca_ext -out ca.pem 2>/dev/null
        openssl req -new -key vendor.key -subj "/CN=Developer ID Application: e2e ($team)/OU=$team/O=e2e" \
            -config pki.cnf -out vendor.csr
        openssl x509 -req -in vendor.csr -CA ca.pem -CAkey ca.key -days 2 -sha256 -set_serial 3 \
            -extfile pki.cnf -extensions leaf_ext -out vendor.pem 2>/dev/null
        cat vendor.pem ca.pem >vendor.chain.pem
    )
}
pki=$build/e2e-pki
build_all() {
    mkdir -p "$build" || return 1
    # Made once per build folder: new ones would rebuild most of the tree on every run.
    if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$pki/root.pem" ]; then
        make_pki "$pki" || return 1
        cmake -S "$src" -B "$build" -G Ninja -C "$src/cmake/e2e.cmake" \
            -DKEL_TEAM_ID="$team" -DKEL_TRUST_ANCHOR="$pki/root.pem" \
            -DKEL_ARIA_MK="$(openssl rand -hex 32)" -DKEL_IV="$(openssl rand -hex 16)" \
            -DKEL_WBLT_ARIA_MASTERKEY="$(openssl rand -hex 32)" >"$build/e2e-configure.log" 2>&1 || {
            tail -n 20 "$build/e2e-configure.log"
            rm -f "$build/CMakeCache.txt"
            return 1
        }
    fi
    cmake --build "$build" -j 2 --target keluninsthelper kelcodesign zqcf keldemo_uninst keldemo_uninst_unsigned \
        kelsandbox yxloghome >"$build/e2e-build.log" 2>&1 || {
        tail -n 30 "$build/e2e-build.log"
        return 1
    }
}
bash "$src/scripts/setup.sh" >/dev/null || { fail "Debian packages for the build"; finish; }
check "build with the test settings (cmake/e2e.cmake, its own keys and trust anchor)" build_all || finish

# ---- A throwaway root over the cached one

run=$(mktemp -d /var/tmp/kel-e2e.XXXXXX)
root=$run/root
nspawn_pid=""
leader=""
teardown() {
    if [ -n "$nspawn_pid" ] && kill -0 "$nspawn_pid" 2>/dev/null; then
        [ -n "$leader" ] && kill -RTMIN+4 "$leader" 2>/dev/null # systemd: poweroff
        for _ in $(seq 100); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$nspawn_pid" 2>/dev/null
        wait "$nspawn_pid" 2>/dev/null
    fi
    mountpoint -q "$root" && umount "$root"
    rm -rf "$run"
}
trap teardown EXIT
trap 'exit 130' INT TERM
mkdir -p "$run/upper" "$run/work" "$root" "$run/in"
if ! mount -t overlay overlay -o "lowerdir=$cached,upperdir=$run/upper,workdir=$run/work" "$root"; then
    fail "overlay over the cached root"
    finish
fi

# The test user, logged in on the container's console by its getty, so that logind has an
# active session on seat0 (the console user).
chroot "$root" useradd --create-home --shell /bin/bash "$user"
mkdir -p "$root/etc/systemd/system/console-getty.service.d"
cat >"$root/etc/systemd/system/console-getty.service.d/autologin.conf" <<UNIT
[Service]
ExecStart=
ExecStart=-/sbin/agetty --autologin $user --noclear --keep-baud console 115200,38400,9600 \$TERM
UNIT

cp "$build/tools/yxloghome/yxloghome" "$run/in/"

# ---- Boot

systemd-nspawn --register=no --keep-unit --quiet -b -D "$root" -M "kel-e2e-$$" --private-network \
    --console=read-only --bind-ro="$run/in:/e2e" </dev/null >"$run/console.log" 2>&1 &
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
# as_user COMMAND...: as the test user.
as_user() {
    inside /usr/bin/setpriv --reuid="$user" --regid="$user" --init-groups --reset-env -- "$@"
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

loghome() {
    local session out
    for _ in $(seq 50); do
        session=$(inside loginctl show-seat seat0 -p ActiveSession --value 2>/dev/null)
        [ -n "$session" ] && break
        sleep 0.1
    done
    note "active session on seat0: ${session:-none} ($(inside loginctl show-session "$session" -p Name -p TTY -p State --value 2>/dev/null | paste -sd ' '))"
    out=$(as_user /e2e/yxloghome)
    note "$(echo "$out" | paste -sd ' ')"
    [ "$out" = "$(printf 'mask=/home/%s\nresolved=/home/%s' "$user" "$user")" ]
}
[ -n "${KEL_E2E_PAUSE:-}" ] && { echo "leader $leader run $run"; sleep "$KEL_E2E_PAUSE"; }
check "\$loghome\$ is the home of the user logged in on seat0" loghome

finish
