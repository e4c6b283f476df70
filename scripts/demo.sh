#!/usr/bin/env bash
# Shows the uninstall helper at work in a sandbox product folder inside the build tree:
#   1. the genuine, signed uninstaller asks: the helper verifies it, runs it as root, answers true;
#   2. an unsigned program asks: nothing happens, and the helper keeps serving;
#   3. the uninstaller file is altered: no answer, the helper ends with status 0, and the
#      altered file never runs.
# Installs missing Debian packages and builds what it needs first. Every wait is bounded: a client
# or helper that does not end in time fails its step, and the helper is then killed. Exits non-zero
# when any step does not behave as described.
set -euo pipefail
# The helper relies only on folders no other user can write; the ones made here must be so.
umask 022
. "$(dirname "$0")/lib.sh"
root=$yx_root

say()  { printf '\n\033[1m%s\033[0m\n' "$*"; }
note() { printf '   %s\n' "$*"; }
ok()   { printf '   \033[32mOK\033[0m  %s\n' "$*"; }
bad()  { printf '   \033[31mFAILED\033[0m  %s\n' "$*"; failures=$((failures + 1)); }
failures=0

# The clients run as an ordinary user, as a logged-in user's uninstaller would: the invoking user
# under sudo, or nobody when the demo is started as root itself.
as_client=()
if [ "$(id -u)" -eq 0 ]; then
  if [ -n "${SUDO_UID:-}" ] && [ "${SUDO_UID}" != 0 ]; then
    client_uid=$SUDO_UID client_gid=${SUDO_GID:-$SUDO_UID}
  else
    client_uid=$(id -u nobody) client_gid=$(id -g nobody)
  fi
  as_client=(setpriv --reuid="$client_uid" --regid="$client_gid" --clear-groups)
fi

say "Preparing: Debian packages and a build in build/demo (this takes a few minutes the first time)"
bash scripts/setup.sh
build=$root/build/demo
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYX_BUILD_TESTS=OFF -DYX_BUILD_BENCH=OFF &&
  cmake --build "$build" -j "$(nproc)" --target keluninsthelper_sandbox keldemo_uninst keldemo_uninst_unsigned kelsandbox zqcf
} >"$build/build.log" 2>&1; then
  tail -n 20 "$build/build.log"
  echo "demo: the build failed; its output is in $build/build.log" >&2
  exit 1
fi
note "built; the build's output is in $build/build.log"

uninst=$build/tools/keldemo/keluninst
unsigned=$build/tools/keldemo/keluninst-unsigned
product=$(yx_build_setting "$build" KEL_SANDBOX_PRODUCT_DIR)
product=${product%/}
rundir=$(yx_build_setting "$build" KEL_SANDBOX_RUN_DIR)
installed="$product/$(yx_build_setting "$build" KEL_UNINST_SUBPATH)"
record="$product/uninstall.record"

say "The sandbox product folder: $product"
note "The helper in this demo was built with this folder compiled in, as the real one has"
note "\"$(yx_build_setting "$build" KEL_PRODUCT_DIR)\". The folder gets the signed vendor module, the signed"
note "uninstaller, a Payload folder for the uninstaller to remove, and $(yx_build_setting "$build" KEL_INFO_FILE): the encrypted"
note "installation information that records the uninstaller's SHA-256."
note "Then it starts the helper as root (systemd would start it on the first connection)."
started=0
yx_start_sandbox_helper "$build" "$uninst" || started=$?
helper_pid=$yx_helper_pid
trap '"${yx_sudo[@]}" kill $helper_pid 2>/dev/null || true' EXIT
(cd "$product" && find . -type f | sort | sed 's/^/     /')
if [ $started -ne 0 ]; then
  echo "demo: the helper did not start listening on $yx_socket" >&2
  exit 1
fi
note "the helper listens on $yx_socket"

# ask PROGRAM TIMEOUT_MS: prints the client's output, sets $status and $client_said_uid. The
# client gives up after TIMEOUT_MS itself; one that is still running 5 s later fails the step
# ($status 124) and is killed.
ask() {
  local limit=$(($2 / 1000 + 5))
  set +e
  # The shell says which uid it has and then becomes the client, keeping that uid.
  output=$(timeout --kill-after=2 "$limit" "${as_client[@]}" sh -c 'echo "uid=$(id -u)"; exec "$0" "$@"' \
    "$1" --request --run-dir "$rundir" --send r --timeout "$2")
  status=$?
  set -e
  client_said_uid=$(printf '%s\n' "$output" | sed -n '1s/^uid=//p')
  note "the client (uid $client_said_uid) says: $(printf '%s\n' "$output" | sed 1d)"
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    note "the client did not end within $limit s (it was told to give up after $2 ms) and was killed: the step fails"
  fi
}
# helper_ended_within SECONDS: whether the helper (our child, reaped by the shell) is gone within
# SECONDS.
helper_ended_within() {
  local deadline=$((SECONDS + $1))
  while [ -e "/proc/$helper_pid" ]; do
    [ $SECONDS -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# wait_helper SECONDS: waits at most SECONDS for the helper to end and sets $helper_status to its
# exit status. When it is still running then, stops it (SIGTERM, SIGKILL 2 s later), sets
# $helper_status to "timeout", says so and returns 1: the step fails.
wait_helper() {
  if ! helper_ended_within "$1"; then
    note "the helper did not end within $1 s and is stopped: the step fails"
    "${yx_sudo[@]}" kill -TERM "$helper_pid" 2>/dev/null || true
    helper_ended_within 2 || "${yx_sudo[@]}" kill -KILL "$helper_pid" 2>/dev/null || true
    set +e
    wait "$helper_pid" 2>/dev/null
    set -e
    helper_status=timeout
    return 1
  fi
  set +e
  wait "$helper_pid"
  helper_status=$?
  set -e
}
runs() { if [ -f "$record" ]; then grep -c . "$record" || true; else echo 0; fi; }

say "Step 1: the genuine uninstaller asks, as an ordinary user"
note "$uninst --request"
ask "$uninst" 10000
if [ $status -eq 0 ] && [ "$(runs)" -eq 1 ] && grep -q ' euid=0 user=root ' "$record" && [ ! -e "$product/Payload" ] &&
  [ -n "$client_said_uid" ] && [ "$client_said_uid" != 0 ]; then
  ok "the helper checked the sender's signature and the file's hash, ran the uninstaller as root and answered true"
  note "the client ran as uid $client_said_uid ($(id -nu "$client_said_uid" 2>/dev/null || echo unnamed)); the uninstaller recorded:"
  note "  $(cat "$record")"
  note "(uid/euid 0: the helper's root identity; fds: the descriptors it found open, which the"
  note "helper limits to 0, 1 and 2 however it was started)"
else
  bad "expected the reply true, one run as root and a client that is not root (client status $status, client uid ${client_said_uid:-?}, runs $(runs))"
fi

say "Step 2: an unsigned program (the same code, without the signature) asks"
ask "$unsigned" 2000
# The helper drops the message without a word and closes that one connection, so the client
# sees its connection end (status 1) rather than waiting out its time limit (status 3).
if { [ $status -eq 1 ] || [ $status -eq 3 ]; } && [ "$(runs)" -eq 1 ] && "${yx_sudo[@]}" kill -0 $helper_pid 2>/dev/null; then
  ok "no answer, nothing ran: the helper closed that connection and is still running"
else
  bad "expected silence and no run (client status $status, runs $(runs))"
fi
ask "$uninst" 10000
if [ $status -eq 0 ] && [ "$(runs)" -eq 2 ]; then
  ok "the genuine uninstaller is still served afterwards"
else
  bad "the helper did not serve the genuine uninstaller after the unsigned one (status $status)"
fi

say "Step 3: someone replaces the uninstaller file in the product folder"
printf '#!/bin/sh\necho ALTERED >> "%s"\n' "$record" > "$installed"
note "$installed is now a script that would leave a trace in $record"
ask "$uninst" 10000
# The helper ends at once after refusing; 10 s is ample even on a busy machine.
wait_helper 10 || true
trap - EXIT
if [ $status -eq 1 ] && [ "$helper_status" = 0 ] && [ "$(runs)" -eq 2 ] && ! grep -q ALTERED "$record"; then
  ok "no answer: the file's hash no longer matches, so the helper unloaded the module and ended with status 0"
  ok "the altered file never ran (the next connection would start the helper afresh)"
else
  bad "expected no answer, helper status 0 and no run (client status $status, helper status $helper_status, runs $(runs))"
fi

if [ $failures -ne 0 ]; then
  say "$failures step(s) did not behave as described"
  exit 1
fi
say "All three steps behaved as described."
