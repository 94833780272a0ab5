#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Checks that shipped ELF files of a 32-bit build use the 64-bit time_t: none imports a C
# library function of the 32-bit-time ABI (such a function fails with EOVERFLOW or wraps
# after 2038-01-19). Prints one PASS/FAIL line per file and, as its last line,
# 'N passed, M failed'; exits 1 when a file fails.
#
# Usage: time64.sh --libc PATH [--readelf PATH] ELF...
#
# The functions of the 32-bit-time ABI are read from the C library the files run against
# (--libc, e.g. /usr/lib/arm-linux-gnueabihf/libc.so.6): for every function it exports in a
# 64-bit-time variant (__clock_gettime64, __stat64_time64, __gmtime64_r, ...) the plain name
# (clock_gettime, stat64, gmtime_r, ...) is the 32-bit-time one, and so is that name with
# '64' appended when the library exports it (fcntl64 beside __fcntl_time64). A file built
# with _TIME_BITS=64 imports only the variants. std::chrono::system_clock::now is checked
# too: the C++ library of the 32-bit distribution reads the clock with 32-bit time.
# A C library without any 64-bit-time variant (a 64-bit system) fails the check: there is
# nothing to compare with.
set -euo pipefail

usage() { awk '/^# Usage:/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; }

readelf=readelf
libc=""
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --readelf) readelf="${2:?--readelf needs a path}"; shift 2 ;;
    --libc) libc="${2:?--libc needs a path}"; shift 2 ;;
    -*) echo "time64.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
if [ -z "$libc" ] || [ ${#files[@]} -eq 0 ]; then
  usage >&2
  exit 2
fi

passed=0
failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# name@version of every function the C library defines.
exported=$("$readelf" --dyn-syms -W "$libc" | awk '$7 != "UND" && $4 == "FUNC" { print $8 }')
names=$(sed 's/@.*//' <<<"$exported" | sort -u)

# The public 64-bit-time variants carry a GLIBC_2.x version (the GLIBC_PRIVATE and
# large-file ones such as __open64 do not qualify); each maps to its 32-bit-time name.
variants=$(grep -E '^__[a-z_0-9]+(64|64_r|_time64)@@?GLIBC_2\.[0-9]+$' <<<"$exported" |
  grep -Ev '@@?GLIBC_2\.([0-9]|[12][0-9]|3[0-3])$' | sed 's/@.*//' | sort -u || true)
if [ -z "$variants" ]; then
  fail "$(basename "$libc"): exports no 64-bit-time variant (not a 32-bit C library?)"
  echo "$passed passed, $failed failed"
  exit 1
fi
bases=$(awk '{
  sub(/^_+/, "")
  if (!sub(/_time64$/, "") && !sub(/64_r$/, "_r")) sub(/64$/, "")
  print
}' <<<"$variants" | sort -u)
old_time=$(comm -12 <( (
  cat <<<"$bases"
  sed 's/$/64/' <<<"$bases"
) | sort -u) <(cat <<<"$names"))
old_time="$old_time
_ZNSt6chrono3_V212system_clock3nowEv"

for file in "${files[@]}"; do
  name=$(basename "$file")
  if ! imports=$("$readelf" --dyn-syms -W "$file" 2>/dev/null |
    awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u); then
    fail "$name: not an ELF file"
    continue
  fi
  found=$(comm -12 <(sort -u <<<"$old_time") <(cat <<<"$imports") | tr '\n' ' ')
  if [ -n "$found" ]; then
    fail "$name: imports 32-bit-time functions: ${found% }"
  else
    pass "$name: no 32-bit-time import"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
