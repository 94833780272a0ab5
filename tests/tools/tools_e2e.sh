#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# End-to-end tests of the development tools as command-line programs: qv-registry's and
# qv-webhost's options, exit codes and messages, the registry's care for files at its
# socket path, and the web host's HTTP methods, time-outs, connection limit, behaviour
# with its descriptors exhausted and its stop signals. Real clients (curl, bash's
# /dev/tcp) on loopback, in private mount, network and pid namespaces.
# Exits 77 (skipped) where namespaces are not permitted or a tool is missing.
#
# Usage: tools_e2e.sh BIN_DIR LIB_DIR [EMULATOR...]
set -uo pipefail

# shellcheck source=../lib/private_system.sh
. "$(dirname "$0")/../lib/private_system.sh"

case "${1:-}" in -h | --help) awk 'NR > 1 && /^# [^ ]/ && !/SPDX-/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; exit 0 ;; esac
enter_with_build_dirs "$0" unshare ip curl timeout ss prlimit readelf -- "$@"
registry=("${emulator[@]}" "$bin_dir/qv-registry")
webhost=("${emulator[@]}" "$bin_dir/qv-webhost" --plugin "$lib_dir/libqv_variable_iotolvane.so")

make_private_system "$bin_dir"
printf '[SYSTEMSETTINGS]\nHost_Name = tools\n' >/etc/velmora/share/qv-rt.ini
socket=/tmp/qvPortableRegistry
version_path="qv/check_version_compatibility?X_QV_CLIENT_SIDE_VERSION=1&X_QV_OLDEST_COMPATIBLE_VERSION=1"

# run_tool NAME ARGS...: runs a tool to its end; sets rc, out and err.
run_tool() {
  timeout 30 "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
check() {  # check LABEL CONDITION...
  local label=$1
  shift
  if "$@"; then pass "$label"; else failed "$label (rc=$rc out='$out' err='$err')"; fi
}
contains() { [[ "$1" == *"$2"* ]]; }

# ------------------------------------------------------------------ options and exit codes
for tool in qv-registry qv-webhost qv-discover; do
  run_tool "${emulator[@]}" "$bin_dir/$tool" --help
  check "$tool --help: stdout, exit 0" test "$rc" -eq 0 -a -n "$out" -a -z "$err"
  contains "$out" "Exit status" || failed "$tool --help documents the exit status"
  run_tool "${emulator[@]}" "$bin_dir/$tool" --version
  check "$tool --version: stdout, exit 0" test "$rc" -eq 0 -a "$out" = "$tool 0.1.0"
  run_tool "${emulator[@]}" "$bin_dir/$tool" --bogus
  check "$tool --bogus: named, exit 2" test "$rc" -eq 2 -a \
    "$err" = "$tool: unknown option '--bogus' (see --help)"
  run_tool "${emulator[@]}" "$bin_dir/$tool" stray
  check "$tool stray: named, exit 2" test "$rc" -eq 2 -a \
    "$err" = "$tool: unexpected argument 'stray' (see --help)"
done

run_tool "${emulator[@]}" "$bin_dir/qv-discover" --timeout 3601
check "qv-discover --timeout 3601: the range in the error, exit 2" test "$rc" -eq 2 -a \
  "$err" = "qv-discover: --timeout needs a number of seconds from 1 to 3600, got '3601' (see --help)"

# ------------------------------------------------------------------ the registry's socket path
echo "keep me" >"$work/notes.txt"
run_tool "${registry[@]}" --socket "$work/notes.txt"
check "registry refuses a plain file and names it" test "$rc" -eq 1
contains "$err" "$work/notes.txt exists and is not a socket" || failed "message: $err"
[ "$(cat "$work/notes.txt")" = "keep me" ] && pass "the file is left alone" || failed "file changed"

"${registry[@]}" --socket "$socket" 2>"$work/registry1.log" &
first=$!
wait_for 20 test -S "$socket" || failed "first registry did not start"
run_tool "${registry[@]}" --socket "$socket"
check "a second registry on a live socket is refused" test "$rc" -eq 1
contains "$err" "a registry already listens on $socket" || failed "message: $err"
test -S "$socket" && kill -0 "$first" && pass "the first registry keeps its socket" ||
  failed "the first registry lost its socket"
{ kill -KILL "$first" && wait "$first"; } 2>/dev/null
"${registry[@]}" --socket "$socket" 2>"$work/registry2.log" &
second=$!
wait_for 20 grep -q "listening on" "$work/registry2.log" &&
  pass "a stale socket is replaced" || failed "registry after a stale socket: $(cat "$work/registry2.log")"
# Another process's socket now at the path is not the registry's to remove.
mv "$socket" "$work/moved"
"${registry[@]}" --socket "$socket" 2>"$work/registry3.log" &
third=$!
wait_for 20 test -S "$socket"
kill -HUP "$second"
wait "$second"
check "SIGHUP stops the registry with exit 0" test $? -eq 0
test -S "$socket" && pass "a registry removes only its own socket" || failed "it removed another's"
kill -TERM "$third"
wait "$third"
[ ! -e "$socket" ] && pass "on exit the registry removes its socket" || failed "socket left"

# ------------------------------------------------------------------ the web host
webhost_pid=
port=
start_webhost() {  # start_webhost ARGS...
  : >"$work/webhost.out"
  "$@" >"$work/webhost.out" 2>"$work/webhost.err" &
  webhost_pid=$!
  wait_for 30 grep -q "listening on" "$work/webhost.out" || return 1
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/webhost.out")
}
stop_webhost() {  # stop_webhost SIGNAL: sets rc
  kill "-$1" "$webhost_pid"
  wait "$webhost_pid"
  rc=$?
}
established() { ss -tnH state established "( sport = :$port )" | wc -l; }
open_count() { test "$(established)" "$@"; }  # open_count -eq N, evaluated at each call

start_webhost "${webhost[@]}" --listen localhost:0 --registry external --idle-timeout 1 \
  --read-timeout 1 --max-connections 20 || failed "web host on localhost:0 did not start"
grep -q "warning: no registry listens on $socket yet" "$work/webhost.err" &&
  pass "--registry external without a registry warns" || failed "no warning"
"${registry[@]}" 2>/dev/null &
wait_for 20 test -S "$socket"
url="http://127.0.0.1:$port/$version_path"
get_length=$(curl -s "$url" | wc -c)
head=$(curl -s -I "$url" | tr -d '\r')
contains "$head" "HTTP/1.1 200" && contains "$head" "Content-Length: $get_length" &&
  [ "$(curl -s -I -o /dev/null -w '%{size_download}' "$url")" = 0 ] &&
  pass "HEAD: GET's headers, no body" || failed "HEAD: $head"
put=$(curl -s -X PUT -D - -o /dev/null "$url" | tr -d '\r')
contains "$put" "405" && contains "$put" "Allow: GET, HEAD, POST" &&
  pass "PUT: 405 with Allow" || failed "PUT: $put"

# Idle, half-sent headers and half-sent bodies: all closed after their time-outs.
fds=()
for i in $(seq 1 12); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$port" || break
  fds+=("$fd")
  case $((i % 3)) in
    1) printf 'GET /%s HTTP/1.1\r\nHost: x\r\n' "$version_path" >&"$fd" ;;
    2) printf 'POST /qv/x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc' >&"$fd" ;;
  esac
done
wait_for 5 open_count -ge 12 || failed "connections were not accepted"
wait_for 10 open_count -eq 0 &&
  pass "idle and half-sent connections are closed after their time-outs" ||
  failed "$(established) connections still open"
for fd in "${fds[@]}"; do exec {fd}>&-; done
stop_webhost HUP
check "SIGHUP: exit 0" test "$rc" -eq 0
grep -q "finalised, version" "$work/webhost.err" && pass "SIGHUP: Finalize ran" ||
  failed "no Finalize after SIGHUP: $(tail -3 "$work/webhost.err")"

# The connection limit, then descriptors exhausted: no busy loop, served again afterwards.
start_webhost prlimit --nofile=64 "${webhost[@]}" --listen 127.0.0.1:0 --max-connections 3 ||
  failed "web host did not start"
fds=()
for i in $(seq 1 4); do exec {fd}<>"/dev/tcp/127.0.0.1/$port" && fds+=("$fd"); done
wait_for 5 open_count -eq 3 && pass "--max-connections 3: the fourth is closed" ||
  failed "$(established) connections open with a limit of 3"
for fd in "${fds[@]}"; do exec {fd}>&-; done
stop_webhost TERM
# The sanitizers' own checks need a free descriptor (UBSan probes memory through a pipe)
# and report false errors in a process without one: exhausting them is tested natively.
if readelf -d "$bin_dir/qv-webhost" 2>/dev/null | grep -q 'lib[at]san\|libubsan'; then
  echo "note: sanitizer build: the exhausted-descriptor case runs in the native and armhf stages"
else
  start_webhost prlimit --nofile=40 "${webhost[@]}" --listen 127.0.0.1:0 ||
    failed "web host did not start"
  fds=()
  for i in $(seq 1 60); do exec {fd}<>"/dev/tcp/127.0.0.1/$port" && fds+=("$fd"); done
  ticks() { awk '{print $14 + $15}' "/proc/$webhost_pid/stat"; }
  wait_for 5 grep -q "accept failed" "$work/webhost.err" || failed "no line about accept failing"
  before=$(ticks)
  sleep 2
  spent=$(($(ticks) - before))
  [ "$spent" -lt 50 ] && pass "descriptors exhausted: no busy loop ($spent ticks in 2 s)" ||
    failed "descriptors exhausted: $spent ticks of CPU in 2 s"
  [ "$(grep -c "accept failed" "$work/webhost.err")" = 1 ] && pass "said once" ||
    failed "accept failure said $(grep -c "accept failed" "$work/webhost.err") times"
  for fd in "${fds[@]}"; do exec {fd}>&-; done
  code=$(curl -s -m 10 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/$version_path")
  [ "$code" = 200 ] && pass "served again once descriptors are free" || failed "then: $code"
  stop_webhost INT
fi

# Addresses: IPv6 in brackets (where the loopback has it), and an address in use named in
# the error.
address=127.0.0.1
ip -6 addr show dev lo | grep -q '::1' && address='[::1]'
start_webhost "${webhost[@]}" --listen "$address:0" &&
  grep -qF "listening on http://$address:" "$work/webhost.out" && [ "$(curl -s -o /dev/null \
  -w '%{http_code}' -g "http://$address:$port/$version_path")" = 200 ] &&
  pass "--listen $address:0" || failed "--listen $address:0: $(cat "$work/webhost.out" "$work/webhost.err")"
run_tool "${webhost[@]}" --listen "$address:$port"
check "an address in use: exit 1, named" test "$rc" -eq 1
contains "$err" "cannot listen on $address:$port" || failed "message: $err"
stop_webhost TERM

[ "$fail" -eq 0 ] && echo "all passed"
exit "$fail"
