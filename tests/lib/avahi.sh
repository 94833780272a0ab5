# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Shared by the end-to-end scripts that announce or browse (sourced after private_system.sh,
# inside the namespaces): a veth pair, the namespace's own system bus and avahi-daemon.

# v1 (169.254.7.1, MAC 02:1a:2b:3c:4d:5e) carries the default route and is the only
# interface Avahi uses; v0 sorts first by name, so a wrong choice of the default interface
# shows up as the wrong MAC.
make_veth() {
  ip link add v0 type veth peer name v1
  ip link set v0 address 02:00:00:00:00:01
  ip link set v1 address 02:1a:2b:3c:4d:5e
  ip link set v0 multicast on up
  ip link set v1 multicast on up
  ip addr add 169.254.7.2/16 dev v0
  ip addr add 169.254.7.1/16 dev v1
  ip route add default via 169.254.7.2 dev v1
}

dbus_pid=
start_dbus() {
  mkdir -p /run/dbus
  dbus_pid=$(dbus-daemon --system --fork --nopidfile --print-pid) || return 1
  wait_for 10 test -S /run/dbus/system_bus_socket
}
stop_dbus() {
  [ -n "$dbus_pid" ] || return 0
  kill "$dbus_pid" 2>/dev/null
  wait_for 10 bash -c "! kill -0 $dbus_pid 2>/dev/null"
  rm -f /run/dbus/system_bus_socket
  dbus_pid=
}

# start_avahi [HOST_NAME]: the daemon with its debug log (every D-Bus call a client makes) in
# $work/avahi.log; waits until it has started.
avahi_pid=
start_avahi() {
  printf '%s\n' "[server]" "host-name=${1:-qvtarget}" domain-name=local use-ipv4=yes use-ipv6=no \
    allow-interfaces=v1 enable-dbus=yes ratelimit-interval-usec=1000000 ratelimit-burst=1000 \
    "[wide-area]" enable-wide-area=no "[publish]" publish-hinfo=no publish-workstation=no \
    "[reflector]" enable-reflector=no "[rlimits]" >"$work/avahi.conf"
  avahi-daemon --debug --no-drop-root --no-rlimits --no-chroot --no-proc-title \
    -f "$work/avahi.conf" >"$work/avahi.log" 2>&1 &
  avahi_pid=$!
  wait_for 20 grep -q "Server startup complete" "$work/avahi.log"
}
stop_avahi() {
  [ -n "$avahi_pid" ] || return 0
  kill "$avahi_pid" 2>/dev/null
  wait "$avahi_pid" 2>/dev/null
  avahi_pid=
}
