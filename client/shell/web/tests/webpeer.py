#!/usr/bin/env python3
"""The recorder's web server for the web page's tests: serves the files of a
folder on 127.0.0.1 and prints "PORT <n>", then one "GET <path>" line for
every request (with its query). Ends when its standard input closes."""
import functools
import http.server
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        print(f"GET {self.path}", flush=True)
        super().do_GET()


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"PORT {server.server_address[1]}", flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
