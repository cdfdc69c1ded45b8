"""Starts the demo recorder as a child process for a test and always stops it."""
import collections
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RECSIM = os.path.join(os.path.dirname(HERE), "recsim.py")
MAKE_CERTS = os.path.join(os.path.dirname(HERE), "make-certs.sh")
PYTHON = "/usr/bin/python3"
START_TIMEOUT = 30.0  # a busy machine makes its certificates slowly


class Recsim:
    def __init__(self, *args, workdir=None):
        self.dir = workdir or tempfile.mkdtemp(prefix="recsim-test-")
        self.log_path = os.path.join(self.dir, "requests.jsonl")
        self.port_file = os.path.join(self.dir, "ports")
        cmd = [PYTHON, RECSIM, "--port-file", self.port_file, "--log", self.log_path,
               "--max-lifetime", "120", "--exit-on-stdin-eof", "--control-port", "0"] + list(args)
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        try:
            self.ports = self._wait_ports()
        except Exception:
            self.stop()
            raise
        self.port = self.ports["port"]

    def _wait_ports(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("recorder exited with %s" % self.proc.returncode)
            if os.path.exists(self.port_file):
                with open(self.port_file) as f:
                    return {k: int(v) for k, v in (l.split("=", 1) for l in f.read().split())}
            time.sleep(0.02)
        raise RuntimeError("recorder did not start")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        if self.proc.stdin:
            self.proc.stdin.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def log(self):
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def wait_log(self, predicate, timeout=5.0):
        """The log entries that match, once there is at least one (the recorder writes
        an entry in its own thread, maybe after the client saw the outcome)."""
        deadline = time.monotonic() + timeout
        while True:
            hits = [r for r in self.log() if predicate(r)]
            if hits or time.monotonic() > deadline:
                return hits
            time.sleep(0.02)

    def control(self, path, body=None, method=None):
        data = json.dumps(body).encode() if body is not None else b""
        method = method or ("POST" if body is not None else "GET")
        head = "%s /recsim/%s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % (
            method, path, len(data))
        reply = exchange(self.ports["control"], head.encode() + data)
        if reply.status != 200:
            raise RuntimeError("control %s failed: %s %r" % (path, reply.status, reply.body))
        return json.loads(reply.body)


def raw_request(method, path, body=b"", extra=""):
    """A request as the SDK writes it: its own head lines, one send."""
    if isinstance(body, str):
        body = body.encode("utf-8")
    head = ("%s %s HTTP/1.1\r\nContent-Length:%d\r\nHost:127.0.0.1\r\n%s"
            "Connecton:Keep-Alive\r\n\r\n" % (method, path, len(body), extra))
    return head.encode("latin-1") + body


Reply = collections.namedtuple("Reply", "status head body reads reset")


def exchange(port, data, timeout=5.0, wrap=None):
    """Sends data and reads until the peer closes. reads holds (seconds since the send,
    bytes) as they arrived; reset tells that the peer reset the connection."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    reads, reset = [], False
    try:
        if wrap:
            sock = wrap(sock)
        sock.sendall(data)
        start = time.monotonic()
        while True:
            try:
                chunk = sock.recv(65536)
            except ConnectionResetError:
                reset = True
                break
            if not chunk:
                break
            reads.append((time.monotonic() - start, chunk))
    finally:
        sock.close()
    raw = b"".join(c for _, c in reads)
    head, _, body = raw.partition(b"\r\n\r\n")
    first = head.split(b"\r\n", 1)[0].split(b" ")
    status = int(first[1]) if len(first) > 1 and first[1].isdigit() else None
    return Reply(status, head.decode("latin-1"), body, reads, reset)


class RecsimTest(unittest.TestCase):
    ARGS = ()

    def setUp(self):
        self.rec = Recsim(*self.ARGS)
        self.addCleanup(self.rec.stop)


class SharedRecsimTest(unittest.TestCase):
    """One recorder for the class, reset before each test."""

    @classmethod
    def setUpClass(cls):
        cls.rec = Recsim()

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()

    def setUp(self):
        self.rec.control("reset", {})
