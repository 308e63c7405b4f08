#!/usr/bin/env bash
# Runs a command in namespaces of its own (user, mount, network: nothing
# outside changes) where every name look-up goes to a DNS server on loopback
# that takes the question and never answers. The command finds the file
# listing the questions received in HUMBEL_SILENT_RESOLVER.
# Exits with 77 (skipped) where such namespaces cannot be made.
set -euo pipefail

if [ "${HUMBEL_IN_NAMESPACE:-}" != 1 ]; then
    if ! unshare --user --map-root-user --mount --net true 2>/dev/null; then
        echo "no user namespaces here: skipped"
        exit 77
    fi
    exec env HUMBEL_IN_NAMESPACE=1 unshare --user --map-root-user --mount --net "$0" "$@"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo "nameserver 127.0.0.1" > "$dir/resolv.conf"
mount --bind "$dir/resolv.conf" /etc/resolv.conf
ip link set lo up

python3 - "$dir/questions" <<'PY' &
import socket, sys
log = open(sys.argv[1], "a", buffering=1)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
log.write("ready\n")
while True:
    data, peer = s.recvfrom(4096)
    log.write("question of %d bytes\n" % len(data))
PY
server=$!
for _ in $(seq 100); do grep -q ready "$dir/questions" 2>/dev/null && break; sleep 0.05; done

rc=0
HUMBEL_SILENT_RESOLVER="$dir/questions" "$@" || rc=$?
kill "$server"
exit "$rc"
