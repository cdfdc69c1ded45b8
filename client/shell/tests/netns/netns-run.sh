#!/bin/sh
# usage: netns-run.sh COMMAND [ARGS...]
# Runs COMMAND in a network namespace of its own ("host") that a veth pair
# joins to a second one ("device"), on documentation addresses only:
#   host   vh0 192.0.2.5/24 2001:db8::5/64   <->  device vd0 192.0.2.64/24 2001:db8::64/64
#   host   vh1 198.51.100.20/24              <->  device vd1 198.51.100.64/24
# Nothing else is reachable from either. COMMAND finds the namespaces' names
# in SCENARA_NETNS_HOST and SCENARA_NETNS_DEV. Without the privilege to make
# namespaces it exits 77 (skipped).
set -u
H="scn-h-$$"
D="scn-d-$$"
if ! ip netns add "$H" 2>/dev/null; then
  echo "SKIP: no privilege to make network namespaces (needs CAP_SYS_ADMIN and CAP_NET_ADMIN)"
  exit 77
fi
cleanup() {
  ip netns del "$H" 2>/dev/null
  ip netns del "$D" 2>/dev/null
}
trap cleanup EXIT INT TERM
set -e
ip netns add "$D"
for ns in "$H" "$D"; do
  # Addresses are usable at once (no duplicate detection delay).
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0
  ip -n "$ns" link set lo up
done
ip link add vh0 netns "$H" type veth peer name vd0 netns "$D"
ip link add vh1 netns "$H" type veth peer name vd1 netns "$D"
ip -n "$H" addr add 192.0.2.5/24 dev vh0
ip -n "$H" addr add 2001:db8::5/64 dev vh0 nodad
ip -n "$H" addr add 198.51.100.20/24 dev vh1
ip -n "$D" addr add 192.0.2.64/24 dev vd0
ip -n "$D" addr add 2001:db8::64/64 dev vd0 nodad
ip -n "$D" addr add 198.51.100.64/24 dev vd1
for l in vh0 vh1; do ip -n "$H" link set "$l" up; done
for l in vd0 vd1; do ip -n "$D" link set "$l" up; done
# IPv6 starts on a link once the kernel has seen its carrier (up to a second
# later): wait for every link's own link-local address.
for i in $(seq 50); do
  n=0
  for l in vh0 vh1; do ip -n "$H" -6 addr show dev "$l" scope link | grep -q 'inet6 fe80' && n=$((n + 1)); done
  for l in vd0 vd1; do ip -n "$D" -6 addr show dev "$l" scope link | grep -q 'inet6 fe80' && n=$((n + 1)); done
  [ "$n" -eq 4 ] && break
  sleep 0.1
done
set +e
SCENARA_NETNS_HOST="$H" SCENARA_NETNS_DEV="$D" ip netns exec "$H" "$@"
