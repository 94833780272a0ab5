#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Checks that two builds of the Debian packages are the same, byte for byte, and that no
# file in them names a folder of the build machine. Prints PASS/FAIL lines and, as its
# last line, 'N passed, M failed'; exits 1 when a check fails.
#
# Usage: repro_check.sh FIRST_DIR SECOND_DIR [FOLDER...]
#
# Compares every .deb of FIRST_DIR with the file of the same name in SECOND_DIR (scripts/
# package --check makes the second). On a difference prints what diffoscope finds (its
# first 300 lines; when diffoscope is not installed, the differing bytes and a diff of the
# unpacked files instead, and says so). Then looks through every file of each package of
# FIRST_DIR (manual pages uncompressed) for each FOLDER given, such as the source and
# build folders: none may appear.
set -euo pipefail

usage() { awk '/^# Usage:/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; }

case "${1:-}" in -h | --help) usage; exit 0 ;; esac
[ $# -ge 2 ] || { usage >&2; exit 2; }
first=$1 second=$2
shift 2
folders=()
for folder in "$@"; do [ -z "$folder" ] || folders+=("$folder"); done

passed=0
failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Shows how two packages differ.
explain() {
  if command -v diffoscope >/dev/null; then
    echo "    diffoscope $1 $2 (first 300 lines):"
    { timeout 600 diffoscope --no-progress --text - "$1" "$2" 2>&1 || true; } |
      sed -n '1,300s/^/    /p'
    return
  fi
  echo "    diffoscope is not installed (scripts/bootstrap installs diffoscope-minimal):" \
       "differing bytes and a diff of the unpacked packages instead"
  { cmp -l "$1" "$2" 2>&1 || true; } | sed -n '1,20s/^/    /p'
  mkdir -p "$work/a" "$work/b"
  dpkg-deb -R "$1" "$work/a" && dpkg-deb -R "$2" "$work/b"
  { diff -r "$work/a" "$work/b" 2>&1 || true; } | sed -n '1,100s/^/    /p'
  rm -rf "$work/a" "$work/b"
}

debs=("$first"/*.deb)
[ -e "${debs[0]}" ] || { fail "no package in $first"; debs=(); }
for deb in "${debs[@]}"; do
  name=$(basename "$deb")
  if [ ! -e "$second/$name" ]; then
    fail "$name: the second build made no such package"
  elif cmp -s "$deb" "$second/$name"; then
    pass "$name: the second build is byte for byte the same ($(sha256sum <"$deb" | cut -c1-16))"
  else
    fail "$name: the second build differs"
    explain "$deb" "$second/$name"
  fi
done

for deb in "${debs[@]}"; do
  name=$(basename "$deb")
  rm -rf "$work/tree"
  mkdir "$work/tree"
  dpkg-deb -x "$deb" "$work/tree"
  found=()
  while IFS= read -r -d '' file; do
    for folder in "${folders[@]}"; do
      if { if [[ "$file" == *.gz ]]; then zcat "$file"; else cat "$file"; fi; } |
        grep -qaF -- "$folder"; then
        found+=("${file#"$work/tree"} names $folder")
      fi
    done
  done < <(find "$work/tree" -type f -print0)
  [ ${#found[@]} -eq 0 ] && pass "$name: no file names ${folders[*]:-a build folder}" ||
    fail "$name: ${found[*]}"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
