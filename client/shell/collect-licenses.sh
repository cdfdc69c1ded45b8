#!/bin/sh
# usage: collect-licenses.sh PROGRAM FOLDER [PACKAGE...]
# Puts into FOLDER the copyright text of every Debian package whose library
# PROGRAM links (directly, or through a library of this build that it links),
# as <package>.txt, and of each PACKAGE named (header-only libraries). Texts
# of packages no longer linked are removed.
set -eu
program=$1
folder=$2
shift 2
extra="$*"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# soname -> path, as the loader resolves them for the program.
ldd "$program" | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => \(\/[^[:space:]]*\) .*/\1 \2/p' >"$tmp/resolved"
needed() { readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
# The names a file may have in the packages' file lists (merged /usr).
names() {
  for p in "$1" "$(readlink -f "$1")"; do
    echo "$p"
    case "$p" in /usr/*) echo "${p#/usr}" ;; *) echo "/usr$p" ;; esac
  done
}
# package<TAB>path for each of the paths listed in the file $1 that a package holds.
owners() {
  grep -HxFf "$1" /var/lib/dpkg/info/*.list 2>/dev/null |
    sed 's|^/var/lib/dpkg/info/\([^:]*\)\(:[^.]*\)\{0,1\}\.list:\(.*\)$|\1\t\3|'
}

# The direct needs of the program and of the build's own libraries it links.
: >"$tmp/paths"
todo=$program
seen=" "
while [ -n "$todo" ]; do
  current=${todo%% *}
  case "$todo" in *" "*) todo=${todo#* } ;; *) todo="" ;; esac
  : >"$tmp/level"
  for soname in $(needed "$current"); do
    path=$(awk -v s="$soname" '$1 == s { print $2; exit }' "$tmp/resolved")
    [ -n "$path" ] || continue
    case "$seen" in *" $path "*) continue ;; esac
    seen="$seen$path "
    echo "$path" >>"$tmp/level"
  done
  [ -s "$tmp/level" ] || continue
  : >"$tmp/names"
  while read -r path; do names "$path" >>"$tmp/names"; done <"$tmp/level"
  owners "$tmp/names" >"$tmp/owned"
  while read -r path; do
    found=""
    for n in $(names "$path"); do
      awk -F'\t' -v n="$n" '$2 == n { print $1; exit }' "$tmp/owned" | grep . >>"$tmp/packages" && { found=1; break; }
    done
    # Not from a package: one of this build's libraries, whose needs count too.
    [ -n "$found" ] || todo="$todo${todo:+ }$path"
  done <"$tmp/level"
done
for p in $extra; do echo "$p" >>"$tmp/packages"; done

mkdir -p "$folder"
: >"$tmp/kept"
sort -u "$tmp/packages" | while read -r pkg; do
  src="/usr/share/doc/$pkg/copyright"
  [ -r "$src" ] || continue
  cp -L "$src" "$tmp/$pkg.txt"
  cmp -s "$tmp/$pkg.txt" "$folder/$pkg.txt" 2>/dev/null || cp "$tmp/$pkg.txt" "$folder/$pkg.txt"
  echo "$pkg.txt" >>"$tmp/kept"
done
for f in "$folder"/*.txt; do
  [ -e "$f" ] || continue
  grep -qxF "$(basename "$f")" "$tmp/kept" || rm -f "$f"
done
