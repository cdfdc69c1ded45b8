#!/bin/sh
# usage: run_demo_reasons.sh SOURCE-DIR BUILD-DIR ARTEFACT-DIR
# The run command on a desktop (a virtual one here) where the login cannot
# come by itself, and what it tells the user: no keyring, and another client
# already on the display (with its pid). Without a network namespace it turns
# the device search off for its client.
set -u
src=$1
build=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
chmod 700 "$work"
mkdir -p "$work/run" "$work/data" "$work/docs"
chmod 700 "$work/run"
xvfb=""
other=""
cleanup() {
  [ -z "$other" ] || { kill -9 "$other" 2>/dev/null; wait "$other" 2>/dev/null; }
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }
has() { grep -qF "$2" "$1" && ok "told: $2" || { fail "not told: $2"; sed 's/^/  | /' "$1"; }; }

Xvfb -displayfd 5 -nolisten tcp -noreset -screen 0 1600x1000x24 5>"$work/display" 2>"$work/xvfb.out" &
xvfb=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: no X server"; exit 1; }
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export DISPLAY=":$(tr -dc '0-9' <"$work/display")" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data"
export BUILD_DIR="$build" SCENARA_DEMO_LOGIN_WAIT=8
[ "$(id -u)" != 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$src"

# No session bus, no namespace: the password is to be typed, and the search
# is off.
SCENARA_DEMO_DIR="$work/demo1" SCENARA_DEMO_NO_NETNS=1 scripts/run-demo --no-build --then '
  crudini --get "$SCENARA_DEMO_DIR/Documents/ScenaraPro/ScenaraPro.ini" System hidesearchdev
  tr "\0" "\n" </proc/$SCENARA_DEMO_PID/environ | grep "^SCENARA_LAN_SEARCH="' >"$work/first.out" 2>&1
status=$?
cp "$work/first.out" "$artefacts/no-keyring.out"
[ $status != 0 ] && ok "no login ends with a failure status" || fail "status $status without a login"
has "$work/first.out" "no network namespace (SCENARA_DEMO_NO_NETNS=1): the LAN device search is off for the demo"
has "$work/first.out" "no keyring answered; log in as admin with the password Demo@1234"
has "$work/first.out" "the client did not log in within 8 s: no keyring gave the client the password"
has "$work/first.out" "SCENARA_LAN_SEARCH=off"
grep -qx true "$work/first.out" && ok "the search list stays closed" || fail "hidesearchdev is not true"

# Another client on this display already.
XDG_DOCUMENTS_DIR="$work/docs" "$build/client/shell/ScenaraPro" >"$work/other.out" 2>&1 &
other=$!
for _ in $(seq 600); do ls "$XDG_RUNTIME_DIR" | grep -q '^ScenaraPro-x11-.*\.lock$' && break; sleep 0.1; done
SCENARA_DEMO_DIR="$work/demo2" SCENARA_DEMO_NO_NETNS=1 scripts/run-demo --no-build --then true >"$work/second.out" 2>&1
cp "$work/second.out" "$artefacts/another-client.out"
has "$work/second.out" "another ScenaraPro runs on display $DISPLAY (pid $other)"
kill -0 "$other" 2>/dev/null && ok "the first client runs on" || fail "the first client ended"
exit $failed
