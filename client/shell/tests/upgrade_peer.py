#!/usr/bin/env python3
"""A small download server for the client's upgrade tests, on 127.0.0.1.

usage: upgrade_peer.py ROUTES.json LOG [--cert PEM --key PEM]
Prints its port on the first line of standard output. ROUTES.json, read at
each request, maps a path to {"file": path, "status": 200, "type": "...",
"location": "...", "nolength": false, "delay": seconds}; any other path is
404. Each request's path is appended to LOG. Ends when its standard input
closes (the test process went away).
"""
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(self.server.log_path, "a") as log:
            log.write(self.path + "\n")
        try:
            with open(self.server.routes_path) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        route = routes.get(self.path)
        if route is None:
            body = b"not here"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        time.sleep(route.get("delay", 0))
        body = b""
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        self.send_response(route.get("status", 200))
        self.send_header("Content-Type", route.get("type", "application/octet-stream"))
        if "location" in route:
            self.send_header("Location", route["location"])
        if route.get("nolength"):
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    args = sys.argv[1:]
    routes, log = args[0], args[1]
    cert = key = None
    if "--cert" in args:
        cert = args[args.index("--cert") + 1]
        key = args[args.index("--key") + 1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.routes_path, server.log_path = routes, log
    if cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
