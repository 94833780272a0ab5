#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# End-to-end tests of the mDNS announcement against a real avahi-daemon. Everything runs in
# private mount, network and pid namespaces: a tmpfs on /tmp and /run, a private copy of
# /etc with /etc/velmora/share, a veth pair, its own dbus-daemon and avahi-daemon. The
# namespace's processes die with it. Exits 77 (skipped) where namespaces are not permitted
# or the daemons are not installed.
#
# Usage: mdns_e2e.sh BIN_DIR [EMULATOR...]
#   BIN_DIR holds advertise_probe, qvAvahiClient_test and qv-discover; EMULATOR (for a
#   cross build) is put before each of them.
set -uo pipefail

# shellcheck source=../lib/private_system.sh
. "$(dirname "$0")/../lib/private_system.sh"
# shellcheck source=../lib/avahi.sh
. "$(dirname "$0")/../lib/avahi.sh"

case "${1:-}" in -h | --help) awk 'NR > 1 && /^# [^ ]/ && !/SPDX-/ { on = 1 } on && !/^#/ { exit } on { sub(/^# ?/, ""); print }' "$0"; exit 0 ;; esac
if [ "${1:-}" != "--inside" ]; then
  [ $# -ge 1 ] || { echo "usage: $0 BIN_DIR [EMULATOR...]" >&2; exit 2; }
  require_tools unshare ip dbus-daemon avahi-daemon avahi-browse avahi-publish timeout
  enter_private_namespaces "$0" "$@"
fi
shift

bin_dir=$(cd "$1" && pwd -P) || exit 1
shift
emulator=("$@")
probe=("${emulator[@]}" "$bin_dir/advertise_probe")
discover=("${emulator[@]}" "$bin_dir/qv-discover")

make_private_system "$bin_dir"
make_veth
expected_mac=02:1A:2B:3C:4D:5E

set_host_name() {
  printf '[SYSTEMSETTINGS]\nHost_Name = %s\n' "$1" >/etc/velmora/share/qv-rt.ini
}

# Resolved services of our type, one per line: name<TAB>port<TAB>TXT (pairs sorted, one
# space apart), with Avahi's \DDD escapes decoded.
browse() {
  # Line-buffered: what resolved before a time-out still counts.
  timeout 20 stdbuf -oL avahi-browse -rpt _qv-iovar._tcp 2>/dev/null |
    awk -F';' '$1 == "=" && $3 == "IPv4" { print $4 "\t" $9 "\t" $10 }' |
    perl -pe 's/\\(\d{3})/chr($1)/ge' |
    while IFS=$'\t' read -r name port txt; do
      sorted=$(tr ' ' '\n' <<<"$txt" | sort | paste -sd' ')
      printf '%s\t%s\t%s\n' "$name" "$port" "$sorted"
    done | sort -u
}

announced() { browse | grep -qxF "$1"; }
not_announced() { ! browse | cut -f1 | grep -qxF "$1"; }

# The probe runs as a coprocess; ask sends one command and reads one answer line.
probe_pid=
start_probe() {
  coproc PROBE { QV_LOG_STDERR=1 exec timeout 120 "${probe[@]}" 2>"$work/probe.err"; }
  probe_pid=$PROBE_PID
}
ask() {
  local answer to=${PROBE[1]:-} from=${PROBE[0]:-}
  [ -n "$to" ] && [ -n "$from" ] || return 1
  echo "$1" >&"$to" || return 1
  IFS= read -r -t 60 answer <&"$from" || return 1
  printf '%s\n' "$answer"
}
end_probe() {
  [ -n "$probe_pid" ] || return 0
  local to=${PROBE[1]:-}
  [ -z "$to" ] || exec {to}>&-
  if ! wait "$probe_pid"; then
    echo "probe exited with failure:" >&2
    cat "$work/probe.err" >&2
    return 1
  fi
  probe_pid=
}

pairs="\"MAC=$expected_mac\" \"supportTolvane=yes\""
# logged TEXT: the probe's system-log lines (echoed on its stderr) hold TEXT.
logged() {
  if grep -qF -- "$1" "$work/probe.err"; then pass "logged: $1"; else
    failed "not logged: $1; the probe wrote: $(cat "$work/probe.err")"; fi
}

# publish ARGS...: avahi-publish ARGS in the background (its output in publish.log);
# unpublish ends every one of them.
publish_pids=()
publish() {
  avahi-publish "$@" >>"$work/publish.log" 2>&1 &
  publish_pids+=($!)
}
unpublish() {
  kill "${publish_pids[@]}" 2>/dev/null
  wait "${publish_pids[@]}" 2>/dev/null
  publish_pids=()
  : >"$work/publish.log"
}

# announces HOST_NAME NAME LOGGED: a probe with Host_Name = HOST_NAME ("-": no configuration
# file) starts at once with 0, announces NAME on port 80 with exactly the two TXT pairs and
# writes LOGGED to the system log.
announces() {
  if [ "$1" = - ]; then rm -f /etc/velmora/share/qv-rt.ini; else set_host_name "$1"; fi
  start_probe
  reply=$(ask start)
  [ "$reply" = "start 0" ] && wait_for 20 announced "$2"$'\t'"80"$'\t'"$pairs" &&
    pass "Host_Name '$1' announced as '$2'" ||
    failed "Host_Name '$1': start '$reply' ($(cat "$work/probe.err")); browse shows: $(browse)"
  ask stop >/dev/null
  end_probe || failed "probe exit"
  logged "$3"
}

# renamed HOST_NAME NAME: with a service NAME published first by avahi-publish, the probe
# announcing NAME takes Avahi's alternative name: "NAME #2", cut to fit 63 bytes.
renamed() {
  publish -s "$2" _qv-iovar._tcp 1234
  local name
  if wait_for 20 announced "$2"$'\t'"1234"$'\t'; then
    set_host_name "$1"
    start_probe
    reply=$(ask start)
    name=$(ask name)
    name=${name#name }
    if [ "$reply" = "start 0" ] && [[ "$name" == *" #2" ]] && [ "${#name}" -le 63 ] &&
      { [ "$name" = "$2 #2" ] || [ $((${#2} + 3)) -gt 63 ]; } &&
      wait_for 20 announced "$name"$'\t'"80"$'\t'"$pairs"; then
      pass "collision: '$2' renamed to '$name'"
    else
      failed "collision on '$2': start '$reply', '$name'; browse shows: $(browse)"
    fi
    ask stop >/dev/null
    end_probe || failed "probe exit"
    logged "the name \"$2\" is taken on the network; now \"$name\""
  else
    failed "avahi-publish did not announce: $(cat "$work/publish.log")"
  fi
  unpublish
}

if ! start_dbus || ! start_avahi; then
  echo "cannot start dbus-daemon and avahi-daemon in the namespace:" >&2
  cat "$work/avahi.log" >&2
  exit 1
fi

# -- The wrapper library against the daemon.
if QV_REQUIRE_AVAHI_DAEMON=1 timeout 120 "${emulator[@]}" "$bin_dir/qvAvahiClient_test" \
  >"$work/wrapper.log" 2>&1; then
  pass "wrapper library: threaded poll, callbacks, re-entrant lock"
else
  cat "$work/wrapper.log"
  failed "wrapper library against the daemon"
fi

# -- Announced name with spaces, port 80, exactly the two TXT pairs, withdrawn at stop.
set_host_name '"lab rig 2"'
start_probe
reply=$(ask start)
if [ "$reply" = "start 0" ]; then
  expected="lab rig 2 qv_variable_iotolvane"$'\t'"80"$'\t'"$pairs"
  wait_for 20 announced "$expected" && pass "announced '$expected'" ||
    failed "announcement not seen; browse shows: $(browse)"
  want="lab rig 2 qv_variable_iotolvane"$'\t'"qvtarget.local"$'\t'"169.254.7.1"$'\t'"80"
  want+=$'\t'"MAC=$expected_mac"$'\t'"supportTolvane=yes"
  listed=$(timeout 60 "${discover[@]}" --timeout 20 2>"$work/discover.err")
  [ $? -eq 0 ] && grep -qxF "$want" <<<"$listed" && pass "qv-discover lists the target" ||
    failed "qv-discover printed '$listed' ($(cat "$work/discover.err"))"
  # The daemon changes its host name: the client passes through "registering", the group
  # is withdrawn, and once the client runs again the service must be back, on the new host.
  if command -v avahi-set-host-name >/dev/null; then
    listed_on_new_host() {
      timeout 60 "${discover[@]}" --timeout 20 2>/dev/null |
        grep -q "^lab rig 2 qv_variable_iotolvane"$'\t'"qvtarget2.local"$'\t'
    }
    avahi-set-host-name qvtarget2 && wait_for 30 listed_on_new_host &&
      pass "announced again after the daemon's host name changed" ||
      failed "not announced again after a host-name change: $(timeout 60 "${discover[@]}" 2>&1)"
  fi
  reply=$(ask stop)
  [ "$reply" = stopped ] && wait_for 20 not_announced "lab rig 2 qv_variable_iotolvane" &&
    pass "withdrawn at stop" || failed "not withdrawn at stop ($reply); browse shows: $(browse)"
else
  failed "start gave '$reply'"
fi
end_probe || failed "probe exit"
logged 'announced "lab rig 2 qv_variable_iotolvane" as _qv-iovar._tcp in local, port 80'

# -- A service of the same name published first: ours takes Avahi's alternative name.
renamed '"lab rig 2"' "lab rig 2 qv_variable_iotolvane"

# -- A hostile peer: a name and a TXT value with line ends, TABs and a backslash are
# escaped, so it still makes exactly one line of qv-discover's output.
publish -s $'evil\nfake line\tx\\' _qv-iovar._tcp 1234 $'MAC=00\n11'
hostile_listed() {
  timeout 60 "${discover[@]}" --timeout 10 >"$work/discover.out" 2>/dev/null
  grep -q '^evil\\010fake line\\009x\\092'$'\t' "$work/discover.out"
}
# Every line of the output is one whole target: six fields, none starting inside a name.
if wait_for 30 hostile_listed && [ -z "$(awk -F'\t' 'NF != 6' "$work/discover.out")" ] &&
  grep -qF $'\tMAC=00\\01011\t' "$work/discover.out"; then
  pass "qv-discover escapes a hostile name and TXT value: $(cat "$work/discover.out")"
else
  failed "hostile name: $(cat "$work/discover.out" "$work/publish.log")"
fi
unpublish

# -- A service seen over IPv4 is listed with its host's IPv4 address. Avahi publishes a
# host's link-local IPv6 address over IPv4 too; resolved for any protocol, a target was
# listed now with its IPv4 and now with that address (with no interface: unusable).
publish -a -R dual.local 169.254.7.9
publish -a -R dual.local fe80::9
publish -a -R v6only.local fe80::1
publish -s -H dual.local "dual" _qv-iovar._tcp 80
publish -s -H v6only.local "v6 only" _qv-iovar._tcp 80
both_announced() { announced "dual"$'\t'"80"$'\t' && browse | cut -f1 | grep -qxF "v6 only"; }
if wait_for 30 both_announced; then
  timeout 60 "${discover[@]}" --timeout 20 >"$work/discover.out" 2>"$work/discover.err"
  if grep -qP '^dual\tdual\.local\t169\.254\.7\.9\t' "$work/discover.out" &&
    ! cut -f3 "$work/discover.out" | grep -q :; then
    pass "qv-discover lists IPv4 addresses for services seen over IPv4"
  else
    failed "addresses of services seen over IPv4: $(cat "$work/discover.out" "$work/discover.err")"
  fi
else
  failed "avahi-publish did not announce: $(cat "$work/publish.log")"
fi
unpublish

# -- An empty or missing Host_Name gives "unknown".
no_host='no Host_Name in SYSTEMSETTINGS (the configuration file is missing, unreadable, or without a value for it); announced as "unknown qv_variable_iotolvane"'
announces '' "unknown qv_variable_iotolvane" "$no_host"
announces - "unknown qv_variable_iotolvane" "$no_host"

# -- A Host_Name that is not UTF-8 (Latin-1 bytes) must not abort the process inside libdbus,
# nor may a noncharacter (U+FFFE) make the daemon refuse it: each becomes U+FFFD.
announces $'Pr\xfcfstand \xef\xbf\xbe3' $'Pr\xef\xbf\xbdfstand \xef\xbf\xbd3 qv_variable_iotolvane' \
  "Host_Name is not valid UTF-8; its bad bytes are announced as U+FFFD"

# -- A Host_Name over 41 bytes: the host part is cut at a character boundary so that the
# instance name fits one DNS label (63 bytes) with the suffix whole; a service of that cut
# name published first still gives a working rename.
long_host=$(printf 'a%.0s' {1..40})$'\xc3\xbc'"tail"
cut_name=$(printf 'a%.0s' {1..40})" qv_variable_iotolvane"
announces "$long_host" "$cut_name" "Host_Name is longer than an instance name allows; cut to \"$cut_name\""
renamed "$long_host" "$cut_name"

# -- qv-discover with a domain that is not UTF-8: an answer, not an abort inside libdbus.
timeout 60 "${discover[@]}" --timeout 5 --domain $'lo\xffcal' >"$work/discover.out" \
  2>"$work/discover.err"
rc=$?
[ "$rc" -le 1 ] &&
  pass "qv-discover with a Latin-1 domain exited $rc $(cat "$work/discover.err")" ||
  failed "qv-discover with a Latin-1 domain exited $rc: $(cat "$work/discover.err")"

# -- The daemon stops or restarts during a browse: qv-discover says so and exits 1 at once,
# and lists nothing, although one target was already resolved. A service whose host has no
# address keeps the browse unfinished (Avahi gives up resolving it after 5 s); the daemon's
# debug log shows when qv-discover has asked for both resolutions and finished one.
resolvers_made() { grep -c 'member=ServiceResolverNew$' "$work/avahi.log"; }
resolvers_freed() { grep -c 'Avahi.ServiceResolver, .*member=Free$' "$work/avahi.log"; }
both_established() { [ "$(grep -c '^Established under name' "$work/publish.log")" -eq 2 ]; }
for how in stop restart; do
  publish -s -H ghost.local "ghost" _qv-iovar._tcp 80
  publish -s "seen" _qv-iovar._tcp 80
  wait_for 20 both_established || failed "avahi-publish did not announce: $(cat "$work/publish.log")"
  made=$(resolvers_made) freed=$(resolvers_freed)
  { timeout 60 "${discover[@]}" --timeout 30 >"$work/discover.out" 2>"$work/discover.err"
    echo "$? $(date +%s%N)" >"$work/discover.end"; } &
  discover_pid=$!
  mid_browse() {
    [ "$(resolvers_made)" -ge $((made + 2)) ] && [ "$(resolvers_freed)" -ge $((freed + 1)) ]
  }
  wait_for 20 mid_browse || failed "$how: qv-discover did not reach the middle of its browse"
  began=$(date +%s%N)
  stop_avahi
  [ "$how" = stop ] || start_avahi || failed "avahi-daemon did not start again"
  wait "$discover_pid"
  read -r rc ended <"$work/discover.end"
  took=$(((ended - began) / 1000000))
  err=$(cat "$work/discover.err")
  if [ "$rc" -eq 1 ] && [ "$took" -lt 3000 ] && [ ! -s "$work/discover.out" ] &&
    [ "$err" = "qv-discover: the Avahi daemon went away during the browse: Daemon connection failed (1 seen until then, not listed)" ]; then
    pass "daemon $how during a browse: qv-discover exited 1 after $took ms: $err"
  else
    failed "daemon $how during a browse: exit $rc after $took ms, out '$(cat "$work/discover.out")', err '$err'"
  fi
  unpublish
  [ "$how" = restart ] || start_avahi || failed "avahi-daemon did not start again"
done

# -- The announcement survives the daemon: restarted several times, and with the bus, it is
# back each time within seconds, and the process's threads and descriptors do not grow.
set_host_name survivor
census=unknown
survivor="survivor qv_variable_iotolvane"$'\t'"80"$'\t'"$pairs"
start_probe
reply=$(ask start)
if [ "$reply" = "start 0" ] && wait_for 20 announced "$survivor"; then
  census=$(ask census)
  restarted=0
  for round in 1 2 3 4 5; do
    stop_avahi
    start_avahi || failed "avahi-daemon did not start again"
    began=$(date +%s%N)
    if ! wait_for 20 announced "$survivor"; then
      failed "not announced again after daemon restart $round; browse shows: $(browse)"
      break
    fi
    now=$(ask census)
    echo "after daemon restart $round: seen again after" \
      "$((($(date +%s%N) - began) / 1000000)) ms; $now (before: $census)"
    if [ "$now" != "$census" ]; then
      failed "threads/descriptors grew over a daemon restart: $census -> $now"
      break
    fi
    restarted=$round
  done
  [ "$restarted" -eq 5 ] && pass "announced again after 5 daemon restarts, $census"
  # D-Bus restarted: avahi-daemon exits with it; both come back.
  stop_dbus
  wait "$avahi_pid" 2>/dev/null
  avahi_pid=
  start_dbus && start_avahi || failed "daemons did not start again"
  wait_for 20 announced "$survivor" && [ "$(ask census)" = "$census" ] &&
    pass "announced again after the bus and the daemon restarted" ||
    failed "after a bus restart: $(ask census) (before: $census); browse shows: $(browse)"
else
  failed "survivor: start '$reply'; browse shows: $(browse)"
fi
# Finalize with the daemon gone.
stop_avahi
reply=$(ask stop)
[ "$reply" = stopped ] && pass "stopped with the daemon gone" || failed "stop without daemon: '$reply'"
end_probe || failed "probe exit"
logged "lost avahi-daemon ("
logged "avahi-daemon is back; announcing again"

# started_before HOST_NAME DAEMON...: with the named daemons (avahi, dbus) not running,
# Init does not wait (the start answers at once with 0); the target appears once they have
# started, attempts meanwhile leave no thread or descriptor behind (the census of a process
# that announced at once), and it is withdrawn at stop.
started_before() {
  local host=$1 name="$1 qv_variable_iotolvane" began took daemon
  shift
  set_host_name "$host"
  start_probe
  began=$(date +%s%N)
  reply=$(ask start)
  took=$((($(date +%s%N) - began) / 1000000))
  if [ "$reply" = "start 0" ] && [ "$(ask name)" = "name $name" ]; then
    for daemon in "$@"; do "start_$daemon" || failed "$daemon did not start"; done
    wait_for 20 announced "$name"$'\t'"80"$'\t'"$pairs" && [ "$(ask census)" = "$census" ] &&
      pass "announced once $* started after Init (the start took $took ms), $census" ||
      failed "not announced after $* started ($(ask census), expected $census); browse shows: $(browse)"
    reply=$(ask stop)
    [ "$reply" = stopped ] && wait_for 20 not_announced "$name" && pass "withdrawn at stop" ||
      failed "$host: not withdrawn at stop ($reply)"
  else
    failed "$host: start before $*: '$reply'"
  fi
  end_probe || failed "probe exit"
}
started_before late avahi
logged "avahi-daemon is not running; announcing once it starts"

# -- Finalize while the daemon hangs (stopped by SIGSTOP): the stop ends, and the service is
# gone once the daemon goes on.
set_host_name hung
start_probe
reply=$(ask start)
if [ "$reply" = "start 0" ] && wait_for 20 announced "hung qv_variable_iotolvane"$'\t'"80"$'\t'"$pairs"; then
  kill -STOP "$avahi_pid"
  began=$(date +%s)
  reply=$(ask stop)
  took=$(($(date +%s) - began))
  kill -CONT "$avahi_pid"
  [ "$reply" = stopped ] && wait_for 20 not_announced "hung qv_variable_iotolvane" &&
    pass "stopped while the daemon hung (${took}s) and withdrawn once it went on" ||
    failed "stop with a hung daemon: '$reply' after ${took}s; browse shows: $(browse)"
else
  failed "hung: start '$reply'"
fi
end_probe || failed "probe exit"

stop_avahi
timeout 60 "${discover[@]}" >"$work/discover.out" 2>"$work/discover.err"
rc=$?
if [ "$rc" -eq 1 ] && grep -q "cannot reach the Avahi daemon" "$work/discover.err" &&
  [ ! -s "$work/discover.out" ]; then
  pass "qv-discover without a daemon: $(cat "$work/discover.err")"
else
  failed "qv-discover without a daemon exited $rc: $(cat "$work/discover.err")"
fi

# -- No D-Bus either: the start still answers at once with 0, and the stop ends; the target
# appears once the bus and the daemon come up.
stop_dbus
set_host_name early
start_probe
[ "$(ask start)" = "start 0" ] && [ "$(ask stop)" = stopped ] &&
  pass "started and stopped while no bus answers" || failed "start and stop without a bus"
end_probe || failed "probe exit"
started_before early dbus avahi

exit "$fail"
