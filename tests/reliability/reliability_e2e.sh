#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Reliability of qv-webhost (--registry external) + the plug-in + qv-registry in private
# namespaces (the real socket path, an own /etc/velmora/share, loopback only), driven by wrk
# (answers counted by code with answer_codes.lua) and curl.
#   load: a 5 s warm-up, then 30 s of wrk -c 8 on one operation: no socket error, every
#     answer code 0 with HTTP 200, the web host's resident memory within 1 MiB of its value
#     after the warm-up. Then the fault soak: wrk for 31 s while qv-registry is killed with
#     SIGKILL and restarted every 500 ms for 30 s; each cycle probes with curl while the
#     registry is down (a transport code, -314899..-314700 or -356060, with HTTP 500) and as
#     soon as its socket listens (must succeed); every answer of wrk is code 0 with HTTP 200
#     or a transport code with HTTP 500.
#   leak: valgrind memcheck (--leak-check=full, errors for definitely lost blocks; the one
#     suppression, valgrind.supp, is a false positive in the dynamic loader) over leak_driver (the plug-in in a host of its own with an in-process
#     registry: every operation, error path and scripted registry fault, 3 Init/Finalize
#     cycles) and over qv-webhost: every operation and error path with curl, twice around a
#     registry SIGKILL, then 10 s of the fault soak and SIGTERM while wrk still runs. With
#     dbus-daemon and avahi-daemon installed both run in the namespace, so every Init
#     announces the target and every Finalize withdraws it.
# Both: the web host is alive at the end and exits 0 on SIGTERM. Exits 77 (skipped) where
# namespaces are not permitted or a tool is missing.
#
# Usage: reliability_e2e.sh BIN_DIR LIB_DIR load|leak
# Environment: QV_LOAD_SECONDS (30), QV_WARMUP_SECONDS (5), QV_SOAK_SECONDS (30),
# QV_SOAK_PERIOD_MS (500).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd -P)
# shellcheck source=../lib/private_system.sh
. "$here/../lib/private_system.sh"
# shellcheck source=../lib/avahi.sh
. "$here/../lib/avahi.sh"

case "${1:-}" in -h | --help) awk 'NR > 1 && /^# [^ ]/ && !/SPDX-/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; exit 0 ;; esac
mode=${3:-}
[ "${1:-}" = --inside ] && mode=${4:-}
[ "$mode" = load ] || [ "$mode" = leak ] || { echo "usage: $0 BIN_DIR LIB_DIR load|leak" >&2; exit 2; }
tools=(unshare ip curl wrk ss)
[ "$mode" = load ] || tools+=(valgrind)
enter_with_build_dirs "$0" "${tools[@]}" -- "$@"

make_private_system "$bin_dir"
printf '[SYSTEMSETTINGS]\nHost_Name = %s\n' "$mode" >/etc/velmora/share/qv-rt.ini
socket=/tmp/qvPortableRegistry
base=http://127.0.0.1:8080/qv_variable_iotolvane
url="$base/resolve_class_and_url?X_QV_TAG=tag1&X_QV_CONFIGURED_CLASS=Pump"
memcheck=(valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite
          --error-exitcode=1 --num-callers=30 --suppressions="$here/valgrind.supp")
now_ms() { date +%s%3N; }

listening() { ss -xlnH | grep -qF " $socket "; }
registry_pid=
start_registry() {
  "$bin_dir/qv-registry" 2>>"$work/registry.log" &
  registry_pid=$!
}
kill_registry() {
  kill -KILL "$registry_pid"
  wait "$registry_pid" 2>/dev/null
}
start_webhost() {  # start_webhost [WRAPPER...]
  "$@" "$bin_dir/qv-webhost" --plugin "$lib_dir/libqv_variable_iotolvane.so" \
    --listen 127.0.0.1:8080 --threads 4 --registry external >"$work/webhost.out" \
    2>"$work/webhost.log" &
  webhost_pid=$!
  wait_for 120 grep -q "listening on" "$work/webhost.out" ||
    { failed "qv-webhost did not start: $(cat "$work/webhost.log")"; exit 1; }
}
stop_webhost() {
  kill -0 "$webhost_pid" 2>/dev/null && pass "qv-webhost alive" || failed "qv-webhost died"
  kill -TERM "$webhost_pid"
  wait "$webhost_pid"
  rc=$?
  [ "$rc" -eq 0 ] && pass "qv-webhost: SIGTERM, exit 0" || failed "qv-webhost: exit $rc after SIGTERM"
}

# probe: "<HTTP status> <code>" of one request in $probe ("curl-failed" without an answer).
probe() {
  local status
  status=$(curl -s -m 10 -o "$work/probe.body" -w '%{http_code}' "$url") || status=curl-failed
  probe="$status $(sed -n '1s/\t.*//p' "$work/probe.body" 2>/dev/null)"
}
is_transport_code() {
  [[ "$1" =~ ^-[0-9]+$ ]] && { { [ "$1" -le -314700 ] && [ "$1" -ge -314899 ]; } || [ "$1" -eq -356060 ]; }
}

# run_wrk SECONDS REPORT: wrk -c 8 on $url for SECONDS, its report (with the answers by
# code and by HTTP status) in REPORT.
run_wrk() { wrk -c 8 -t 2 -d "${1}s" -s "$here/answer_codes.lua" "$url" >"$2" 2>&1; }
# judge_wrk REPORT [transport]: requests made, no socket error, and every answer code 0 with
# HTTP 200 (or, with "transport", a transport code with HTTP 500).
judge_wrk() {
  local report=$1 requests errors code count bad=0 counted=0 ok http200 others
  requests=$(awk '/requests in/ { print $1 }' "$report")
  [ "${requests:-0}" -gt 0 ] && pass "wrk: $requests requests" || failed "wrk made no requests"
  errors=$(sed -n 's/.*Socket errors: //p' "$report")
  [ -z "$errors" ] && pass "wrk: no socket errors" || failed "wrk: socket errors: $errors"
  while read -r _ _ code count; do
    counted=$((counted + count))
    [ "$code" = 0 ] || { [ "${2:-}" = transport ] && is_transport_code "$code"; } ||
      { bad=$((bad + count)); echo "wrk: $count answers with code $code"; }
  done < <(grep '^answer code' "$report")
  ok=$(awk '/^answer code 0 / { print $4 }' "$report")
  http200=$(awk '/^answer http 200 / { print $4 }' "$report")
  others=$(grep '^answer http' "$report" | grep -Ev '^answer http (200|500) ')
  [ "$bad" -eq 0 ] && [ "$counted" -gt 0 ] && [ "${ok:-0}" = "${http200:-0}" ] && [ -z "$others" ] &&
    pass "wrk: $counted answers, ${ok:-0} with code 0 and HTTP 200${2:+, the others a transport code with HTTP 500}" ||
    failed "wrk: $bad of $counted answers with other codes; ${ok:-0} with code 0, ${http200:-0} HTTP 200; $others"
}

# soak SECONDS PERIOD_MS: kills qv-registry with SIGKILL and restarts it every PERIOD_MS for
# SECONDS (on a fixed schedule), probing while it is down and as soon as it listens again.
soak() {
  local faults=0 down_bad=0 up_bad=0 next end left
  next=$(now_ms)
  end=$((next + $1 * 1000))
  while [ "$next" -lt "$end" ]; do
    kill_registry
    faults=$((faults + 1))
    probe
    is_transport_code "${probe#500 }" && [ "${probe%% *}" = 500 ] ||
      { down_bad=$((down_bad + 1)); echo "cycle $faults: registry down, answer '$probe'"; }
    start_registry
    wait_for 10 listening || { failed "cycle $faults: the restarted registry does not listen"; break; }
    probe
    [ "$probe" = "200 0" ] ||
      { up_bad=$((up_bad + 1)); echo "cycle $faults: first probe after the restart: '$probe'"; }
    next=$((next + $2))
    left=$((next - $(now_ms)))
    [ "$left" -le 0 ] || sleep "$((left / 1000)).$(printf %03d $((left % 1000)))"
  done
  local took=$(($(now_ms) - end + $1 * 1000))
  # Under memcheck the cycles take longer than their period.
  [ "$mode" = leak ] || [ "$took" -le $((($1 + 2) * 1000)) ] &&
    pass "$faults registry kills in $took ms" || failed "$faults registry kills took $took ms"
  [ "$down_bad" -eq 0 ] && pass "every probe while the registry was down got a transport code" ||
    failed "$down_bad probes while the registry was down got another answer"
  [ "$up_bad" -eq 0 ] && pass "the first probe after each of $faults restarts succeeded" ||
    failed "$up_bad restarts: the first probe after the registry listened failed"
}

# summarize NAME LOG RC: the memcheck summary of a run, judged.
summarize() {
  local name=$1 log=$2 errors definite
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -1)
  definite=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$log" | tail -1)
  grep -q "All heap blocks were freed" "$log" && definite=0  # no leak summary then
  grep -E -m4 "Command:|total heap usage|(indirectly lost|still reachable):" "$log" | sed "s/^==[0-9]*== */$name: /"
  if [ "${errors:-x}" = 0 ] && [ "${definite:-x}" = 0 ] && [ "$3" -eq 0 ]; then
    pass "$name under memcheck: no errors, no definitely lost bytes (exit $3)"
  else
    failed "$name under memcheck: ${errors:-?} errors, ${definite:-?} bytes definitely lost, exit $3"
    grep -A25 -E "definitely lost in|Invalid|uninitialised|Mismatched|Syscall param" "$log" | head -120
  fi
}

start_registry_and_wait() {
  start_registry
  wait_for 20 listening || { failed "qv-registry did not start"; exit 1; }
}

if [ "$mode" = load ]; then
  start_registry_and_wait
  start_webhost
  probe
  [ "$probe" = "200 0" ] && pass "served before the load" || { failed "first answer '$probe'"; exit 1; }
  rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$webhost_pid/status"; }
  run_wrk "${QV_WARMUP_SECONDS:-5}" "$work/warmup.txt"
  rss_warm=$(rss_kib)
  run_wrk "${QV_LOAD_SECONDS:-30}" "$work/load.txt"
  growth=$(($(rss_kib) - rss_warm))
  cat "$work/load.txt"
  judge_wrk "$work/load.txt"
  [ "${growth#-}" -le 1024 ] && pass "RSS within 1 MiB of its warm-up value ($rss_warm KiB, $growth KiB)" ||
    failed "RSS changed by $growth KiB (from $rss_warm KiB)"

  seconds=${QV_SOAK_SECONDS:-30}
  run_wrk "$((seconds + 1))" "$work/soak.txt" &
  wrk_pid=$!
  soak "$seconds" "${QV_SOAK_PERIOD_MS:-500}"
  wait "$wrk_pid"
  cat "$work/soak.txt"
  judge_wrk "$work/soak.txt" transport
  probe
  [ "$probe" = "200 0" ] && pass "served after the soak" || failed "after the soak: '$probe'"
  stop_webhost
else
  make_veth
  announcing=no
  command -v dbus-daemon >/dev/null && command -v avahi-daemon >/dev/null && start_dbus &&
    start_avahi leak && announcing=yes
  echo "announcement daemons (dbus-daemon, avahi-daemon) running: $announcing"

  rc=0
  "${memcheck[@]}" --log-file="$work/driver.vg" "$bin_dir/leak_driver" \
    "$lib_dir/libqv_variable_iotolvane.so" 3 >"$work/driver.out" 2>&1 || rc=$?
  echo "leak_driver checks passed: $(grep -c '^PASS' "$work/driver.out")"
  grep '^FAIL' "$work/driver.out"
  grep -q '^PASS: leak driver' "$work/driver.out" && pass "leak_driver: all checks" ||
    failed "leak_driver: its checks failed"
  summarize leak_driver "$work/driver.vg" "$rc"

  start_registry_and_wait
  start_webhost "${memcheck[@]}" --log-file="$work/webhost.vg"
  if [ "$announcing" = yes ]; then
    announced() {
      timeout 10 avahi-browse -rpt _qv-iovar._tcp 2>/dev/null |
        grep -qF ';leak\032qv_variable_iotolvane;_qv-iovar._tcp;local;'
    }
    wait_for 30 announced && pass "qv-webhost under memcheck announces the target" ||
      failed "qv-webhost under memcheck: no announcement seen"
  fi
  head -c 1048577 /dev/zero >"$work/big"
  call="X_QV_LIBRARY_PATH_NAME=l&X_QV_FUNC_NAME=f&X_QV_CLASS_NAME=c&X_QV_CALLING_CONVENTION=cc"
  # Every operation and error path: HTTP status, the code the body starts with ("-": the web
  # host's own refusal), the path, a header and a form body.
  requests() {
    local status code path header data got args
    while IFS='|' read -r status code path header data; do
      args=()
      [ -z "$header" ] || args+=(-H "$header")
      [ -z "$data" ] || args+=(--data-binary "${data/@big/@$work/big}")
      got=$(curl -s -m 60 -o "$work/body" -w '%{http_code}' "${args[@]}" "$base/$path") || got=curl-failed
      [ "$got" = "$status" ] && { [ "$code" = - ] || [[ "$(cat "$work/body")" == "$code"$'\t'* ]]; } &&
        pass "$status $path" ||
        failed "$path: got $got '$(tr '\t\n' '||' <"$work/body")'"
    done <<TABLE
200|0|check_version_compatibility?X_QV_CLIENT_SIDE_VERSION=1&X_QV_OLDEST_COMPATIBLE_VERSION=1||
200|0|resolve_class_and_url?X_QV_TAG=t|X-Qv-Configured-Class: C|
200|0|register_class_and_url||X_QV_TAG=t&X_QV_CONFIGURED_CLASS=C&X_QV_CLASS_HIERARCHY_CRC=9&parentCount=2&childCount=1&parent0=P0&parent1=P1&child0=K0
200|0|io_object_proxied?$call&name=n&leafClassName=lc&resolvedTag=rt&remoteSession=rs||
200|0|invoke_method?$call&code=0&returnErrClustCode=1&tdr=t&struct=s&numberOfPointers=1&value0=v|session: 7|
200|0|access_property?ignoreErrors=0&argc=1&numberOfBatches=1&libraryPathName0=P&funcName0=f&className0=c&callingConvention0=cc&action0=1&id0=i&flags0=f&tdr0=t&value0=v|session: 5|
200|0|close_session?$call&session=0||
400|-356006|check_version_compatibility?X_QV_CLIENT_SIDE_VERSION=1||
406|-356007|close_session?$call&session=0|X-QV-Accept: text/html|
501|-2147467263|no_such_operation||
500|-356020|close_session?$call|session: 12abc|
400|-|resolve_class_and_url||X_QV_TAG=%zz
413|-|resolve_class_and_url||@big
TABLE
  }
  requests
  # The registry killed: transport codes, then served again after it restarts.
  kill_registry
  probe
  [ "${probe%% *}" = 500 ] && is_transport_code "${probe#* }" && pass "registry killed: $probe" ||
    failed "registry killed: '$probe'"
  start_registry
  wait_for 20 listening || failed "qv-registry did not restart"
  requests
  # Under a modest load (memcheck is slow): the fault soak for 10 s under wrk, and SIGTERM
  # while wrk still sends requests.
  run_wrk 60 "$work/wrk.txt" &
  wrk_pid=$!
  soak 10 500
  stop_webhost
  kill -INT "$wrk_pid"
  wait "$wrk_pid"
  echo "under memcheck: $(awk '/requests in/ { print $1 }' "$work/wrk.txt") requests"
  summarize qv-webhost "$work/webhost.vg" "$rc"
fi
kill -TERM "$registry_pid"
wait "$registry_pid"

[ "$fail" -eq 0 ] && echo "PASS: $mode" || { echo "FAIL: $mode"; tail -5 "$work/webhost.log"; }
exit "$fail"
