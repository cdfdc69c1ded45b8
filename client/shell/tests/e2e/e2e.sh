#!/bin/sh
# usage: e2e.sh SOURCE-DIR BUILD-DIR ARTEFACT-DIR
# The run command's start steps (no build) on a session bus of their own with
# an unlocked keyring: the client logs in by itself; its window is kept as a
# screenshot, is not blank, and shows the demo recorder's channels both in the
# accessibility tree and to OCR (e2e_checks.sh).
set -eu
# In a network namespace of its own where the system allows it: the client's
# fixed ports (12500, 18900) then meet no other test's.
if [ -z "${SCENARA_IN_LO_NETNS:-}" ]; then
  for u in "unshare -n" "unshare -rn"; do
    if $u true 2>/dev/null; then
      export SCENARA_IN_LO_NETNS=1
      exec $u sh -c 'ip link set lo up && exec sh "$0" "$@"' "$0" "$@"
    fi
  done
fi
src=$1
build=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
# A keyring and browser data of its own, never the user's.
export XDG_RUNTIME_DIR="$work" XDG_DATA_HOME="$work/data" SCENARA_DEMO_DIR="$work/demo" BUILD_DIR="$build"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec dbus-run-session -- sh -c '
  printf e2e-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  cd "$1"
  exec scripts/run-demo --no-build --xvfb --then "sh \"$1/client/shell/tests/e2e/e2e_checks.sh\" \"$1\" \"$2\""
' e2e "$src" "$artefacts"
