#!/bin/sh
# usage: scenarapro_starts.sh SCENARAPRO
set -eu
docs=$(mktemp -d)
trap 'rm -rf "$docs"' EXIT
# A start with another first argument is none of ours: it ends at once,
# touching nothing.
XDG_DOCUMENTS_DIR="$docs" "$1" --type=renderer
[ -z "$(ls -A "$docs")" ] || { echo "a helper start wrote into $docs"; exit 1; }
XDG_DOCUMENTS_DIR="$docs" "$1"
ini="$docs/ScenaraPro/ScenaraPro.ini"
test -f "$ini" || { echo "no $ini"; exit 1; }
[ "$(crudini --get "$ini" PlayParm protype)" = tcp ] || { echo "wrong defaults in $ini"; cat "$ini"; exit 1; }
XDG_DOCUMENTS_DIR="$docs" "$1" -b
echo "ScenaraPro started and ended twice"
