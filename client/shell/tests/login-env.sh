#!/bin/sh
# usage: login-env.sh COMMAND [ARGS...]
# Runs COMMAND on a private session bus (privatebus.conf: no secret service
# unless the test starts one) and, where the system allows it, in a network
# namespace of its own with only loopback, so that the LAN search the login
# dialog starts probes nothing outside. Without a namespace the command runs
# with SCENARA_LAN_OPEN=1 and skips the cases that start the search.
dir=$(dirname "$0")
run_on_bus() {
  exec dbus-run-session --config-file="$dir/privatebus.conf" -- "$@"
}
if [ -z "${SCENARA_IN_LO_NETNS:-}" ]; then
  for u in "unshare -n" "unshare -rn"; do
    if $u true 2>/dev/null; then
      export SCENARA_IN_LO_NETNS=1
      exec $u sh -c 'ip link set lo up && exec sh "$0" "$@"' "$0" "$@"
    fi
  done
  export SCENARA_LAN_OPEN=1
fi
run_on_bus "$@"
