#!/bin/sh
# usage: scenarapro_starts.sh SCENARAPRO
set -eu
docs=$(mktemp -d)
run=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$docs" "$run"' EXIT
export XDG_DOCUMENTS_DIR="$docs" XDG_RUNTIME_DIR="$run"
# Chromium's sandbox refuses to start as root; only tests turn it off.
[ "$(id -u)" != 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
# The About dialog's licence folder beside the program holds the copyright
# texts of what it links.
licenses="$(dirname "$1")/Open Source Software Licenses"
for f in libqt5core5a.txt libqt5webenginewidgets5.txt libssl3.txt librapidxml-dev.txt; do
  [ -s "$licenses/$f" ] || { echo "no $f in $licenses: $(ls "$licenses" 2>&1)"; exit 1; }
done
# A start with another first argument is none of ours: it ends at once,
# touching nothing.
"$1" --type=renderer
[ -z "$(ls -A "$docs")" ] || { echo "a helper start wrote into $docs"; exit 1; }
"$1" &
pid=$!
ini="$docs/ScenaraPro/ScenaraPro.ini"
# The shown window writes that it is not in the background.
i=0
until [ "$(crudini --get "$ini" System background 2>/dev/null)" = false ]; do
  i=$((i + 1))
  [ $i -lt 1200 ] || { echo "no shown window in $ini within 120 s"; exit 1; }
  kill -0 "$pid" || { echo "ScenaraPro ended"; exit 1; }
  sleep 0.1
done
[ "$(crudini --get "$ini" PlayParm protype)" = tcp ] || { echo "wrong defaults in $ini"; cat "$ini"; exit 1; }
echo "ScenaraPro started with its default settings"
