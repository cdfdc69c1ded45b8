#!/bin/sh
# usage: e2e.sh SOURCE-DIR BUILD-DIR ARTEFACT-DIR
# The run command as a new user meets it (no build), on a machine without a
# session bus: it makes its own bus, keyring and network namespace, and the
# client logs in by itself. Its window is kept as a screenshot, is not blank,
# plays the restored channels (their colour blocks in the play windows), and
# shows the demo recorder's channels both in the accessibility tree and to OCR; ended by SIGTERM, the client logs out and leaves nothing behind
# (e2e_checks.sh).
set -eu
# Shared memory of its own where the system allows it, so that the port
# tables' removal is this client's alone to show.
if [ -z "${SCENARA_E2E_PRIVATE_SHM:-}" ]; then
  for u in "unshare -m" "unshare -rm"; do
    if $u true 2>/dev/null; then
      export SCENARA_E2E_PRIVATE_SHM=1
      exec $u sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec sh "$0" "$@"' "$0" "$@"
    fi
  done
  export SCENARA_E2E_PRIVATE_SHM=0
fi
src=$1
build=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
export SCENARA_DEMO_DIR="$work/demo" BUILD_DIR="$build"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
cd "$src"
status=0
scripts/run-demo --no-build --xvfb --then "sh \"$src/client/shell/tests/e2e/e2e_checks.sh\" \"$src\" \"$artefacts\"" \
  >"$work/run-demo.out" 2>&1 || status=$?
cat "$work/run-demo.out"
cp "$work/run-demo.out" "$artefacts/run-demo.out"
cp "$work/demo/client.out" "$artefacts/client.out" 2>/dev/null || true
# What the user is told: one line per step, none of the browser's traces.
if grep -vE '^(run-demo: |ok: |FAIL: |skipped: )' "$work/run-demo.out" >"$work/noise.txt"; then
  echo "FAIL: the run command printed more than its own lines:"
  head -n 20 "$work/noise.txt"
  status=1
fi
exit $status
