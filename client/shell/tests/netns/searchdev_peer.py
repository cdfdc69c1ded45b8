#!/usr/bin/python3
"""A device on the LAN for the search tests, run in the device namespace.

Prints "ready", then one line per probe it receives:
    probe v4|v6 SOURCE_ADDRESS HEX
and carries out lines read from its input:
    send v4|v6 ADDRESS PORT HEX     one datagram to the client
    quit
It ends by itself when its input closes or after 120 seconds.
"""
import binascii
import select
import socket
import sys
import time

s4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s4.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s4.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s4.bind(("0.0.0.0", 5513))
s6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
s6.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s6.bind(("::", 5514))
print("ready", flush=True)

deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    ready, _, _ = select.select([sys.stdin, s4, s6], [], [], 1.0)
    for r in ready:
        if r is sys.stdin:
            line = sys.stdin.readline()
            if not line or line.strip() == "quit":
                sys.exit(0)
            _, family, address, port, data = line.split()
            sock = s4 if family == "v4" else s6
            sock.sendto(binascii.unhexlify(data), (address, int(port)))
            print("sent", flush=True)
        else:
            data, source = r.recvfrom(4096)
            family = "v4" if r is s4 else "v6"
            print(f"probe {family} {source[0]} {binascii.hexlify(data).decode()}", flush=True)
