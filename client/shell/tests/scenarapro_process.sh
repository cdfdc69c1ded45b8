#!/bin/sh
# usage: scenarapro_process.sh SCENARAPRO
# The program between processes, on an X server (DISPLAY): a hidden start
# shows no window and listens on loopback only; a second start ends a hidden
# first one, and against a visible one tells the user and ends; a start on
# another display is a client of its own and ends cleanly on SIGTERM; a fatal
# signal leaves a crash report.
set -u
client=$1
work=$(mktemp -d)
chmod 700 "$work"
mkdir -p "$work/run" "$work/docs"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_DOCUMENTS_DIR="$work/docs"
# Chromium's sandbox refuses to start as root; only tests turn it off.
[ "$(id -u)" != 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
# In the sanitizer build WebEngine's own blocks outlive exit: a leak report
# would turn a clean exit into an abort that leaves a crash report of its own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
artefacts=${SCENARA_ARTEFACTS:-$work}
mkdir -p "$artefacts"
pids=""
failed=0
xvfb2=""
cleanup() {
  for p in $pids $xvfb2; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# start NAME [ARGS]: the program in the background; its pid in $NAME.
start() {
  name=$1
  shift
  "$client" "$@" >"$work/$name.out" 2>&1 &
  eval "$name=$!"
  pids="$pids $!"
}

# until SECONDS COMMAND...: waits for COMMAND to succeed.
until_ok() {
  n=$(($1 * 10))
  shift
  while [ $n -gt 0 ]; do
    "$@" >/dev/null 2>&1 && return 0
    n=$((n - 1))
    sleep 0.1
  done
  return 1
}

listening() { ss -ltnH | grep -q ":$1 "; }
ended() { ! kill -0 "$1" 2>/dev/null; }
ini_is() { [ "$(crudini --get "$XDG_DOCUMENTS_DIR/ScenaraPro/ScenaraPro.ini" "$1" "$2" 2>/dev/null)" = "$3" ]; }
# The viewable top-level windows of a process, one id a line.
viewable_of() {
  for w in $(xdotool search --pid "$1" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"
  done
}
has_viewable() { [ -n "$(viewable_of "$1")" ]; }

# A hidden start: services up, no window, "background" written.
start first -b
if until_ok 60 listening 18900 && until_ok 30 listening 12500; then
  ok "the hidden start listens"
  ss -ltnH | grep -E ':(12500|18900) ' >"$work/ss.txt"
  if grep -vq '127\.0\.0\.1:' "$work/ss.txt"; then
    fail "a port listens beyond loopback: $(cat "$work/ss.txt")"
  else
    ok "12500 and 18900 on 127.0.0.1 only"
  fi
else
  fail "the hidden start does not listen: $(ss -ltnH)"
fi
xwininfo -root -tree >"$artefacts/hidden-start-windows.txt"
if has_viewable "$first"; then
  fail "the hidden start shows a window"
else
  ok "the hidden start shows no window"
fi
until_ok 10 ini_is System background true || fail "background is not true after a hidden start"

# A second start ends the hidden first one and goes on visibly.
start second
if until_ok 30 ended "$first"; then ok "the hidden first instance gave way"; else fail "the hidden first still runs"; fi
if until_ok 60 has_viewable "$second"; then ok "the second start shows its window"; else fail "no window of the second start"; fi
until_ok 10 ini_is System background false || fail "background is not false once the window shows"

# A third start against the visible one tells the user and ends.
start third
box=""
for _ in $(seq 300); do
  for w in $(viewable_of "$third"); do
    xwininfo -id "$w" | grep -q 'Width: 360' && box=$w
  done
  [ -n "$box" ] && break
  sleep 0.1
done
if [ -n "$box" ]; then
  import -window "$box" "$artefacts/second-start-message.png" 2>/dev/null
  import -window root "$artefacts/second-start-screen.png" 2>/dev/null
  xdotool key --window "$box" Return
  if until_ok 20 ended "$third"; then ok "the message box was answered and the start ended"; else fail "the third start did not end"; fi
else
  fail "the third start showed no message box"
fi
kill -0 "$second" 2>/dev/null && ok "the visible instance still runs" || fail "the visible instance ended"

# A start on a second display is another desktop's client: it starts, and
# SIGTERM ends it through its clean path while the first runs on.
# The server picks a free display itself: other tests start theirs too.
Xvfb -displayfd 5 -nolisten tcp -noreset -screen 0 1600x1000x24 5>"$work/display2" 2>"$work/xvfb2.out" &
xvfb2=$!
until_ok 30 test -s "$work/display2" || fail "the second X server did not start"
d2=$(tr -dc '0-9' <"$work/display2")
first_display=$DISPLAY
export DISPLAY=":$d2"
start other
if until_ok 60 has_viewable "$other"; then
  ok "a client on a second display starts"
  import -window root "$artefacts/second-display.png" 2>/dev/null
else
  fail "no window of the client on the second display: $(tail -n 3 "$work/other.out")"
fi
grep -q 'another client runs' "$work/other.out" && fail "the second display's client met the first"
kill -TERM "$other"
if until_ok 60 ended "$other"; then
  wait "$other" 2>/dev/null
  status=$?
  [ "$status" = 0 ] && ok "SIGTERM ended it cleanly" || fail "exit status $status after SIGTERM"
else
  fail "the client on the second display still runs 60 s after SIGTERM"
  gdb -p "$other" -batch -ex "thread apply all bt" >"$artefacts/sigterm-hang.txt" 2>&1
  kill -9 "$other"
fi
[ -z "$(ls "$XDG_RUNTIME_DIR" | grep "ScenaraPro-x11-$d2")" ] && ok "its lock and socket are gone" \
  || fail "left behind: $(ls "$XDG_RUNTIME_DIR")"
export DISPLAY="$first_display"
kill -0 "$second" 2>/dev/null && ok "the first display's client still runs" || fail "the first display's client ended"
kill "$xvfb2" 2>/dev/null

# A fatal signal leaves a report named after the local time.
before=$(date +%s)
kill -SEGV "$second"
wait "$second" 2>/dev/null
status=$?
[ "$status" = 139 ] && ok "the crashed client ended by SIGSEGV" || fail "exit status $status after SIGSEGV"
report=$(ls "$XDG_DOCUMENTS_DIR/ScenaraPro/" | grep -E '^[0-9]{4}\.[1-9][0-9]?\.[1-9][0-9]?_[0-9]{1,2}\.[0-9]{1,2}\.[0-9]{1,2}\.dmp$' | head -n 1)
if [ -n "$report" ]; then
  cp "$XDG_DOCUMENTS_DIR/ScenaraPro/$report" "$artefacts/crash-report.txt"
  # The name is the local time of the crash (the report comes within seconds).
  found=0
  t=$before
  while [ $t -le $(($(date +%s) + 1)) ]; do
    [ "$(date -d "@$t" +%Y.%-m.%-d_%-H.%-M.%-S).dmp" = "$report" ] && found=1
    t=$((t + 1))
  done
  [ $found = 1 ] && ok "crash report $report" || fail "crash report $report is not named after the local time"
  grep -q 'SIGSEGV' "$XDG_DOCUMENTS_DIR/ScenaraPro/$report" || fail "the report does not name SIGSEGV"
else
  fail "no crash report in $XDG_DOCUMENTS_DIR/ScenaraPro: $(ls "$XDG_DOCUMENTS_DIR/ScenaraPro")"
fi

if [ $failed != 0 ]; then
  for f in "$work"/*.out; do echo "== $f"; grep -v 'push loginfo' "$f" | tail -n 20; done
fi
exit $failed
