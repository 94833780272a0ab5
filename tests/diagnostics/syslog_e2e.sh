#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# End-to-end test of the plug-in's system-log lines: qv-webhost + the plug-in, with a
# private /dev/log (a tmpfs on /dev with the usual device nodes bound back) read by a
# stand-in logger, in private mount, network and pid namespaces.
#   1. a reading logger: Init's line, the registry's first failure, 1,000 further failures
#      that add no line, the recovery with the count, Finalize's line; the same lines on
#      the web host's stderr;
#   2. a logger that never reads, its queue full: 2,000 failing requests are all answered,
#      and the host stops normally.
# Exits 77 (skipped) where namespaces are not permitted or a tool is missing.
#
# Usage: syslog_e2e.sh BIN_DIR LIB_DIR [EMULATOR...]
set -uo pipefail

# shellcheck source=../lib/private_system.sh
. "$(dirname "$0")/../lib/private_system.sh"

case "${1:-}" in -h | --help) awk 'NR > 1 && /^# [^ ]/ && !/SPDX-/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; exit 0 ;; esac
enter_with_build_dirs "$0" unshare ip curl timeout logger perl -- "$@"

make_private_system "$bin_dir"
printf '[SYSTEMSETTINGS]\nHost_Name = logs\n' >/etc/velmora/share/qv-rt.ini

# A /dev of our own, so that /dev/log is ours: the machine's /dev is shared.
old_dev=
exec {old_dev}</dev
mount -t tmpfs -o mode=0755 tmpfs /dev || exit 1
for node in null zero full random urandom; do
  : >"/dev/$node" && mount --bind "/proc/self/fd/$old_dev/$node" "/dev/$node" || exit 1
done
exec {old_dev}<&-
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mkdir /dev/shm /dev/pts

socket=/tmp/qvPortableRegistry
version_url="http://127.0.0.1:8080/qv/check_version_compatibility?X_QV_CLIENT_SIDE_VERSION=1&X_QV_OLDEST_COMPATIBLE_VERSION=1"

# The system logger's stand-in: appends each datagram sent to /dev/log to $work/syslog, one a
# line, after a line "ready"; with --never-read it binds and never reads, like a stuck logger.
collector_pid=
start_collector() {  # start_collector [--never-read]
  : >"$work/syslog"
  perl -MSocket -MIO::Socket::UNIX -e '
    my ($path, $out, $never) = @ARGV;
    unlink $path;
    my $socket = IO::Socket::UNIX->new(Type => SOCK_DGRAM, Local => $path) or die "$path: $!";
    chmod 0666, $path;
    open(my $log, ">>", $out) or die "$out: $!";
    $log->autoflush(1);
    print $log "ready\n";
    sleep if $never;
    print $log "$_\n" while defined $socket->recv($_, 4096);' /dev/log "$work/syslog" "$@" &
  collector_pid=$!
  wait_for 20 grep -q '^ready$' "$work/syslog"
}
webhost_pid=
start_webhost() {
  : >"$work/webhost.out"
  : >"$work/webhost.err"
  "${emulator[@]}" "$bin_dir/qv-webhost" --plugin "$lib_dir/libqv_variable_iotolvane.so" \
    --listen 127.0.0.1:8080 --registry external >"$work/webhost.out" 2>"$work/webhost.err" &
  webhost_pid=$!
  wait_for 30 grep -q "listening on" "$work/webhost.out"
}
stop_webhost() {
  kill -TERM "$webhost_pid"
  wait "$webhost_pid"
}
# requests N: N requests in one curl; prints how many answered HTTP 500 with -314899.
requests() {
  local urls=() i
  for ((i = 0; i < $1; i++)); do urls+=("$version_url"); done
  curl -s -w '%{http_code}\n' "${urls[@]}" | grep -c '^-314899	500$'
}
lines_with() { grep -c -- "$1" "$work/syslog"; }

# ---------------------------------------------------------------- a reading logger
start_collector || { failed "log collector did not start"; exit 1; }
start_webhost || { failed "web host did not start"; cat "$work/webhost.err"; exit 1; }
wait_for 10 grep -q ' qv_variable_iotolvane\[[0-9]*\]: initialised, version ' "$work/syslog" &&
  grep -q '^<30>' "$work/syslog" && pass "Init writes an info line with the version" ||
  failed "no Init line: $(cat "$work/syslog")"

answered=$(requests 1)
expect_line='^<27>.* qv_variable_iotolvane\[[0-9]*\]: registry on /tmp/qvPortableRegistry failed: check_version_compatibility answered -314899 '
[ "$answered" = 1 ] && wait_for 10 grep -q "$expect_line" "$work/syslog" &&
  pass "the first failure writes an error line" || failed "no failure line: $(cat "$work/syslog")"

began=$(date +%s%N)
answered=$(requests 1000)
echo "note: 1,000 failing requests with a reading logger: $((($(date +%s%N) - began) / 1000000)) ms"
[ "$answered" = 1000 ] && [ "$(lines_with 'failed:')" = 1 ] &&
  pass "1,000 further failures add no line" ||
  failed "after 1,000 failures: $answered answered, $(lines_with 'failed:') failure lines"

"${emulator[@]}" "$bin_dir/qv-registry" 2>"$work/registry.log" &
registry_pid=$!
wait_for 20 test -S "$socket"
code=$(curl -s -o /dev/null -w '%{http_code}' "$version_url")
[ "$code" = 200 ] && wait_for 10 grep -q '^<29>.*: registry on /tmp/qvPortableRegistry answers again after 1001 failed requests$' "$work/syslog" &&
  pass "recovery writes a notice with the count" || failed "no recovery line: $(cat "$work/syslog")"
kill "$registry_pid"
wait "$registry_pid" 2>/dev/null

stop_webhost && wait_for 10 grep -q '^<30>.*: finalised, version ' "$work/syslog" &&
  pass "Finalize writes an info line" || failed "no Finalize line: $(cat "$work/syslog")"
grep -q ' qv_variable_iotolvane\[[0-9]*\]: registry on .* failed: ' "$work/webhost.err" &&
  pass "the development host shows the lines on stderr" ||
  failed "no log lines on stderr: $(cat "$work/webhost.err")"
kill "$collector_pid"
wait "$collector_pid" 2>/dev/null

# ---------------------------------------------------------------- a logger that never reads
rm -f "$socket"
start_collector --never-read || { failed "log collector did not start"; exit 1; }
# Fill its queue first: a sender that waits blocks here, and is ended by the time-out.
for _ in $(seq 30); do timeout 1 logger -u /dev/log fill 2>/dev/null || break; done
start_webhost || { failed "web host did not start"; exit 1; }
began=$(date +%s%N)
answered=$(timeout 120 bash -c "$(declare -f requests); version_url='$version_url'; requests 2000")
echo "note: 2,000 failing requests with a logger that never reads: $((($(date +%s%N) - began) / 1000000)) ms"
[ "$answered" = 2000 ] && pass "a logger that never reads: 2,000 failing requests answered" ||
  failed "a logger that never reads: $answered of 2,000 answered"
stop_webhost && pass "the host stops normally" || failed "the host did not stop normally"

[ "$fail" -eq 0 ] && echo "all passed"
exit "$fail"
