#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Runs one command with its own wall clock shifted to a given date; the machine's clock is
# never touched. The offset lives in a file the command's clock calls read every time, so
# the command can step its clock during the run (ShiftedClock in tests/time/Clock_test.cpp). Exits with the
# command's status.
#
# Usage: run_shifted.sh [--to DATE] (--faketime LIB | --shim LIB) -- COMMAND [ARG...]
#
# Shifts the wall clock of COMMAND to DATE (default 2040-06-01 00:00:00 UTC, any form
# 'date -d' reads). CLOCK_MONOTONIC and file times stay as they are.
#   --faketime LIB  Debian's libfaketime (libfaketimeMT.so.1) for a native program: preloaded
#                   with FAKETIME_TIMESTAMP_FILE, FAKETIME_NO_CACHE=1,
#                   FAKETIME_DONT_FAKE_MONOTONIC=1, NO_FAKE_STAT=1 and
#                   FAKETIME_FORCE_MONOTONIC_FIX=0 (with that fix on, libfaketime 0.9.10
#                   ends a timed wait on a CLOCK_MONOTONIC condition at once).
#   --shim LIB      the clock shim of tests/time for a 32-bit ARM program that COMMAND runs
#                   through qemu-arm: preloaded in the emulated program by QEMU_SET_ENV.
# The command sees QV_TEST_CLOCK_FILE (the offset file: "+N" or "-N" seconds, rewritten to
# step the clock) and QV_TEST_SHIFTED_TO (the date in seconds since the epoch).
set -euo pipefail

usage() { awk '/^# Usage:/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; }

to="2040-06-01 00:00:00 UTC"
faketime=""
shim=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --to) to="${2:?--to needs a date}"; shift 2 ;;
    --faketime) faketime="${2:?--faketime needs a library}"; shift 2 ;;
    --shim) shim="${2:?--shim needs a library}"; shift 2 ;;
    --) shift; break ;;
    *) echo "run_shifted.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ] || [ -z "$faketime$shim" ] || { [ -n "$faketime" ] && [ -n "$shim" ]; }; then
  usage >&2
  exit 2
fi
library="$faketime$shim"
if [ ! -r "$library" ]; then
  echo "run_shifted.sh: $library is missing (scripts/bootstrap installs libfaketime)" >&2
  exit 1
fi

target=$(date -u -d "$to" +%s)
directory=$(mktemp -d /tmp/qv-clock-XXXXXX)
trap 'rm -rf "$directory"' EXIT
export QV_TEST_CLOCK_FILE="$directory/offset"
export QV_TEST_SHIFTED_TO="$target"
echo "+$((target - $(date +%s)))" >"$QV_TEST_CLOCK_FILE"

if [ -n "$faketime" ]; then
  unset FAKETIME
  export LD_PRELOAD="$faketime" FAKETIME_TIMESTAMP_FILE="$QV_TEST_CLOCK_FILE" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
    FAKETIME_FORCE_MONOTONIC_FIX=0
else
  export QEMU_SET_ENV="LD_PRELOAD=$shim"
fi
status=0
"$@" || status=$?
exit "$status"
