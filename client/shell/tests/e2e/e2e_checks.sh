#!/bin/sh
# usage: e2e_checks.sh SOURCE-DIR ARTEFACT-DIR
# Runs inside run-demo --then, while the logged-in client runs.
set -u
src=$1
artefacts=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Every look at the display ends: one hung on a loaded machine and held the
# test (and the two that share its ports) for its whole CTest limit.
bounded() { timeout 120 "$@"; }
ok() { echo "ok: $*"; }

# Nothing the demo starts can reach beyond this machine.
links=$(ip -o link | awk -F': ' '{print $2}' | tr '\n' ' ')
[ "$links" = "lo " ] && ok "the demo's network namespace holds only loopback" \
  || fail "the demo's network namespace holds: $links"

# The demo recorder's channel names.
names=$(/usr/bin/python3 -c '
import json, sys
for c in json.load(open(sys.argv[1]))["channels"][:8]:
    print(c["name"])' "$src/tools/recsim/state/default.json")

cp "$SCENARA_DEMO_SHOT" "$artefacts/scenarapro-root.png"
grep -q '"path": *"/nvrcgi/system/Login"' "$SCENARA_DEMO_DIR/requests.jsonl" && ok "the client logged in by itself" \
  || fail "the recorder saw no login"

# The largest shown window of that title: the play windows' native children
# can carry it too.
win=""
area=0
for w in $(bounded xdotool search --pid "$SCENARA_DEMO_PID" --name '^Scenara Pro$' 2>/dev/null); do
  info=$(bounded xwininfo -id "$w")
  echo "$info" | grep -q 'Map State: IsViewable' || continue
  a=$(echo "$info" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w*h}')
  [ "$a" -gt "$area" ] && win=$w && area=$a
done
if [ -n "$win" ]; then
  ok "the main window is shown"
  bounded import -window "$win" "$artefacts/scenarapro.png"
  sd=$(bounded convert "$artefacts/scenarapro.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  if awk -v s="$sd" 'BEGIN { exit !(s > 0.05) }'; then ok "the window is not blank (deviation $sd)"; else fail "the window is blank (deviation $sd)"; fi
  # The restored preview plays channels 1-4: each window shows its channel's
  # colour block once pictures come (the streams start after the login).
  n=0
  while :; do
    blocks=$(bounded /usr/bin/python3 "$src/client/shell/tests/e2e/play_blocks.py" "$src" "$artefacts/scenarapro.png" 1 2 3 4) \
      && break
    n=$((n + 1))
    [ $n -ge 15 ] && break
    sleep 2
    bounded import -window "$win" "$artefacts/scenarapro.png"
  done
  if [ $n -lt 15 ]; then ok "the play windows show live pictures ($blocks)"; \
  else fail "the play windows show no live pictures ($blocks)"; fi
else
  fail "no shown main window"
fi

# Accessibility: the channel list as the desktop's readers see it.
bounded /usr/bin/python3 "$src/client/shell/tests/e2e/a11y_names.py" ScenaraPro 30 >"$artefacts/a11y-names.txt" 2>"$artefacts/a11y.err" || true
seen=0
for n in $(echo "$names" | tr ' ' '_'); do
  n=$(echo "$n" | tr '_' ' ')
  grep -qF "$n" "$artefacts/a11y-names.txt" && seen=$((seen + 1))
done
[ "$seen" -ge 8 ] && ok "the accessibility tree holds the 8 channel names" \
  || fail "the accessibility tree holds $seen of 8 channel names (see a11y-names.txt)"

# OCR on the live view's channel list (the window's left, under the title
# bar), magnified: some of the names are read back. The whole window would
# take OCR minutes.
if [ -n "$win" ]; then
  bounded convert "$artefacts/scenarapro.png" -crop 300x400+0+44 +repage -resize 300% "$artefacts/ocr-input.png"
  OMP_THREAD_LIMIT=1 timeout 120 tesseract "$artefacts/ocr-input.png" "$artefacts/ocr" -l eng --psm 6 >/dev/null 2>&1
  read=0
  for n in $(echo "$names" | tr ' ' '_'); do
    n=$(echo "$n" | tr '_' ' ')
    grep -qiF "$n" "$artefacts/ocr.txt" && read=$((read + 1))
  done
  [ "$read" -ge 3 ] && ok "OCR reads $read of 8 channel names" || fail "OCR reads $read of 8 channel names (see ocr.txt)"
fi

# SIGTERM ends the client as its exit does: logged out, the shared port
# tables and the instance lock gone.
locks=$(ls "$XDG_RUNTIME_DIR"/ScenaraPro-*.lock 2>/dev/null)
[ -n "$locks" ] && ok "the client holds its lock $(basename "$locks")" || fail "no instance lock in $XDG_RUNTIME_DIR"
uid=$(id -u)
[ -e "/dev/shm/vexanor_portmanager.$uid" ] && ok "the shared port tables are there" || fail "no shared port tables in /dev/shm"
kill -TERM "$SCENARA_DEMO_PID"
n=0
while kill -0 "$SCENARA_DEMO_PID" 2>/dev/null && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
if kill -0 "$SCENARA_DEMO_PID" 2>/dev/null; then
  fail "the client still runs 30 s after SIGTERM"
else
  ok "the client ended on SIGTERM"
fi
grep -q '"path": *"/nvrcgi/system/Logout"' "$SCENARA_DEMO_DIR/requests.jsonl" && ok "the recorder saw the logout" \
  || fail "the recorder saw no logout"
[ -z "$(ls "$XDG_RUNTIME_DIR"/ScenaraPro-*.lock 2>/dev/null)" ] && ok "the instance lock is gone" \
  || fail "the instance lock stayed: $(ls "$XDG_RUNTIME_DIR")"
if [ "${SCENARA_E2E_PRIVATE_SHM:-0}" = 1 ]; then
  left=$(ls /dev/shm | grep '^vexanor_' || true)
  [ -z "$left" ] && ok "the shared port tables are gone" || fail "left in /dev/shm: $left"
else
  echo "skipped: the port tables' removal (no shared memory of its own here)"
fi
exit $failed
