# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Shared by the end-to-end scripts (sourced, not run): entering private namespaces, the
# PASS/FAIL bookkeeping, bounded polling and the private system they run in.

# Exits 77 (CTest's skip) unless every named tool is installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# Runs SCRIPT --inside ARGS... in private mount, network and pid namespaces, whose processes
# die with it; exits 77 where such namespaces are not permitted.
enter_private_namespaces() {
  local script=$1
  shift
  local unshare=(unshare --mount --net --pid --fork --mount-proc --propagation private)
  if ! "${unshare[@]}" true 2>/dev/null; then
    echo "SKIP: private namespaces are not permitted here"
    exit 77
  fi
  exec "${unshare[@]}" "$script" --inside "$@"
}

# For scripts called as SCRIPT BIN_DIR LIB_DIR [EMULATOR...]: outside the namespaces checks
# the arguments and the named tools, then enters them (running the script again with
# --inside); inside, sets bin_dir and lib_dir (absolute) and emulator. Call it as
# enter_with_build_dirs "$0" TOOL... -- "$@".
enter_with_build_dirs() {
  local script=$1 tools=()
  shift
  while [ "$1" != "--" ]; do tools+=("$1"); shift; done
  shift
  if [ "${1:-}" != "--inside" ]; then
    [ $# -ge 2 ] || { echo "usage: $script BIN_DIR LIB_DIR [EMULATOR...]" >&2; exit 2; }
    require_tools "${tools[@]}"
    enter_private_namespaces "$script" "$@"
  fi
  bin_dir=$(cd "$2" && pwd -P) || exit 1
  lib_dir=$(cd "$3" && pwd -P) || exit 1
  emulator=("${@:4}")
}

fail=0
pass() { echo "PASS: $*"; }
failed() { echo "FAIL: $*"; fail=1; }

# Polls a command until it succeeds or the deadline (seconds) passes.
wait_for() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# cover_keeping TOP PATH...: mounts an empty tmpfs on TOP (/tmp or /run); each PATH that
# lies under TOP would vanish under it, so its top folder is bound back at the same path
# (a build tree's RUNPATHs need it where it was).
cover_keeping() {
  local top=$1 path rel old
  shift
  exec {old}<"$top"
  mount -t tmpfs tmpfs "$top" || exit 1
  for path in "$@"; do
    rel=${path#"$top"/}
    [ "$rel" != "$path" ] || continue
    rel=${rel%%/*}
    mountpoint -q "$top/$rel" && continue  # bound back for an earlier PATH
    mkdir -p "$top/$rel"
    mount --no-canonicalize --bind "/proc/self/fd/$old/$rel" "$top/$rel" || exit 1
  done
  exec {old}<&-
}

# Inside the namespaces: tmpfs on /tmp and /run, a private /etc with an empty
# /etc/velmora/share, loopback up; sets work=/tmp/work. A build tree under /tmp or /run
# (BIN_DIR lies in it), and each further KEEP folder, keeps its top folder (cover_keeping).
make_private_system() {  # make_private_system BIN_DIR [KEEP...]
  cover_keeping /tmp "$@"
  cover_keeping /run "$@"
  work=/tmp/work
  mkdir -p "$work/etc"
  mount -t tmpfs tmpfs "$work/etc" && cp -a /etc/. "$work/etc/" && mount --bind "$work/etc" /etc ||
    { echo "cannot make a private /etc" >&2; exit 1; }
  mkdir -p /etc/velmora/share
  rm -f /etc/velmora/share/qv-rt.ini
  ip link set lo up
}
