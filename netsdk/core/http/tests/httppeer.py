#!/usr/bin/python3
"""A scripted HTTP(S) peer on loopback for the HTTP client's tests.

It serves the connections of a JSON script one after the other and then
ends; it also ends when its time limit passes. For every accepted connection
it writes what it received to <dir>/conn-<n>.bin.

Script: {"limit": seconds, "tls": {"cert": path, "key": path} or null,
         "family": "v4" | "v6", "rcvbuf": bytes (0: the system's),
         "connections": [{"read": true|false, "read_after_ms": ms, "actions": [...]}, ...]}
Actions: {"send": text}, {"pattern": count} (count bytes of (i*7+3)%256),
         {"sleep": ms}, {"silent": true} (wait until the client leaves).
"""
import json
import os
import socket
import ssl
import sys
import time


def pattern(n):
    return bytes((i * 7 + 3) % 256 for i in range(256)) * (n // 256) + bytes((i * 7 + 3) % 256 for i in range(n % 256))


def read_request(conn, deadline):
    data = bytearray()
    want = None
    while True:
        if want is not None and len(data) >= want:
            break
        conn.settimeout(max(0.05, deadline - time.monotonic()))
        try:
            chunk = conn.recv(65536)
        except (socket.timeout, ssl.SSLError, OSError):
            return bytes(data)
        if not chunk:
            return bytes(data)
        data += chunk
        if want is None and b"\r\n\r\n" in data:
            head, _, _ = data.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1].strip() or 0)
            want = len(head) + 4 + length
    # Whatever follows the announced length within a short pause belongs to the request too.
    conn.settimeout(0.1)
    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ssl.SSLError, OSError):
        pass
    return bytes(data)


def wait_gone(conn, deadline):
    while time.monotonic() < deadline:
        conn.settimeout(max(0.05, min(0.5, deadline - time.monotonic())))
        try:
            if not conn.recv(65536):
                return
        except socket.timeout:
            continue
        except (ssl.SSLError, OSError):
            return


def serve(script, outdir):
    deadline = time.monotonic() + script.get("limit", 20)
    family = socket.AF_INET6 if script.get("family") == "v6" else socket.AF_INET
    host = "::1" if family == socket.AF_INET6 else "127.0.0.1"
    lsock = socket.socket(family, socket.SOCK_STREAM)
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if script.get("rcvbuf"):
        # Set on the listener so that accepted connections announce the small window from the start.
        lsock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, script["rcvbuf"])
    lsock.bind((host, 0))
    lsock.listen(8)
    ctx = None
    if script.get("tls"):
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(script["tls"]["cert"], script["tls"]["key"])
    print("PORT %d" % lsock.getsockname()[1], flush=True)
    for n, conn_plan in enumerate(script["connections"]):
        lsock.settimeout(max(0.05, deadline - time.monotonic()))
        try:
            raw, _ = lsock.accept()
        except socket.timeout:
            return
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn = raw
        received = b""
        try:
            if ctx is not None and conn_plan.get("tls", True):
                raw.settimeout(max(0.05, deadline - time.monotonic()))
                conn = ctx.wrap_socket(raw, server_side=True)
            time.sleep(conn_plan.get("read_after_ms", 0) / 1000.0)
            if conn_plan.get("read", True):
                received = read_request(conn, deadline)
            # A send may take as long as the peer lives, not a read's short pause.
            conn.settimeout(max(0.05, deadline - time.monotonic()))
            for act in conn_plan.get("actions", []):
                if "send" in act:
                    conn.sendall(act["send"].encode("latin-1"))
                elif "pattern" in act:
                    conn.sendall(pattern(act["pattern"]))
                elif "sleep" in act:
                    time.sleep(act["sleep"] / 1000.0)
                elif "silent" in act:
                    wait_gone(conn, deadline)
        except (ssl.SSLError, OSError) as err:
            received += ("\n#error %s" % err).encode()
        finally:
            with open(os.path.join(outdir, "conn-%d.bin" % n), "wb") as f:
                f.write(received)
            try:
                conn.close()
            except OSError:
                pass


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        serve(json.load(f), sys.argv[2])
