"""HTTP/1.1 on the wire: reading requests and writing answers byte by byte as scripted."""
import socket
import struct

MAX_HEAD = 64 * 1024
MAX_BODY = 64 * 1024 * 1024

REASONS = {200: "OK", 302: "Found", 400: "Bad Request", 401: "Unauthorized",
           403: "Forbidden", 404: "Not Found", 500: "Internal Server Error"}


class BadRequest(Exception):
    pass


class Request:
    def __init__(self, request_line, method, target, version, headers, body):
        self.request_line = request_line
        self.method = method
        self.target = target          # as sent, blanks and doubled slashes included
        self.version = version
        self.headers = headers        # [(name, value)] in arrival order
        self.body = body              # bytes

    def header(self, name, default=None):
        low = name.lower()
        for key, value in self.headers:
            if key.lower() == low:
                return value
        return default

    @property
    def path(self):
        return self.target.split("?", 1)[0]

    @property
    def query(self):
        return self.target.split("?", 1)[1] if "?" in self.target else ""


class Answer:
    def __init__(self, status=200, body=b"", headers=None, reason=None, version="HTTP/1.1"):
        self.status = status
        self.reason = reason if reason is not None else REASONS.get(status, "Status")
        self.headers = list(headers or [])
        self.body = body if isinstance(body, bytes) else body.encode("utf-8")
        self.version = version

    def encode(self, chunked=False):
        lines = ["%s %d %s" % (self.version, self.status, self.reason)]
        names = {k.lower() for k, _ in self.headers}
        lines += ["%s: %s" % (k, v) for k, v in self.headers]
        if chunked:
            lines.append("Transfer-Encoding: chunked")
        elif "content-length" not in names:
            lines.append("Content-Length: %d" % len(self.body))
        if "connection" not in names:
            lines.append("Connection: close")
        head = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
        if not chunked:
            return head + self.body
        out = [head]
        step = max(1, (len(self.body) + 1) // 2)
        for i in range(0, len(self.body), step):
            piece = self.body[i:i + step]
            out.append(b"%x\r\n%s\r\n" % (len(piece), piece))
        out.append(b"0\r\n\r\n")
        return b"".join(out)


class BodyCut(Exception):
    """The request was dropped on purpose part-way through its body."""
    def __init__(self, method, target, length, read):
        Exception.__init__(self, "body cut after %d of %d bytes" % (read, length))
        self.method, self.target, self.length, self.read = method, target, length, read


def read_request(conn, cut=None):
    """Reads one request; None when the peer closed before sending anything. cut(method, target) may name
    a number of body bytes after which reading stops with BodyCut (the caller then closes)."""
    data = b""
    while b"\r\n\r\n" not in data:
        if len(data) > MAX_HEAD:
            raise BadRequest("head too long")
        chunk = conn.recv(65536)
        if not chunk:
            if data:
                raise BadRequest("closed inside the head")
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    request_line = lines[0]
    method, sep, remainder = request_line.partition(" ")
    target, sep2, version = remainder.rpartition(" ")
    if not sep or not sep2 or not version.startswith("HTTP/"):
        raise BadRequest("bad request line")
    headers = []
    for line in lines[1:]:
        name, colon, value = line.partition(":")
        if colon:
            headers.append((name.strip(), value.strip()))
    length = 0
    for name, value in headers:
        if name.lower() == "content-length":
            try:
                length = int(value)
            except ValueError:
                raise BadRequest("bad Content-Length")
    if length < 0 or length > MAX_BODY:
        raise BadRequest("Content-Length out of range")
    body = rest
    limit = cut(method, target) if cut is not None else None
    if limit is not None:
        while len(body) < min(limit, length):
            chunk = conn.recv(min(65536, limit - len(body)))
            if not chunk:
                break
            body += chunk
        raise BodyCut(method, target, length, min(len(body), limit))
    while len(body) < length:
        chunk = conn.recv(min(65536, length - len(body)))
        if not chunk:
            raise BadRequest("closed inside the body")
        body += chunk
    return Request(request_line, method, target, version, headers, body[:length])


def send_pieces(conn, data, cuts, pause, stop):
    """Writes data in pieces cut at the given offsets, pausing between them."""
    start = 0
    for cut in sorted(c for c in cuts if 0 < c < len(data)) + [len(data)]:
        conn.sendall(data[start:cut])
        start = cut
        if cut < len(data) and stop.wait(pause):
            return


def reset(conn):
    """Closes with a reset instead of an orderly shutdown."""
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

