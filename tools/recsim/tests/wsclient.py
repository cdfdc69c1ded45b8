"""A blocking WebSocket client for the push-channel tests whose request target is free
(an absolute Url as the SDK sends it, or a path), built on websockets' sans-I/O layer."""
import socket

from websockets.client import ClientConnection
from websockets.frames import Close, Opcode
from websockets.http11 import Response
from websockets.uri import parse_uri


class WsClient:
    def __init__(self, url, target=None, protocols=("tessel-cgi",), tls=None, timeout=5.0):
        """Connects to the host and port of url and sends target (default: url, whole)
        as the request target. tls: an ssl.SSLContext for wss."""
        self.uri = parse_uri(url)
        self.conn = ClientConnection(self.uri, subprotocols=list(protocols) or None)
        self.sock = socket.create_connection((self.uri.host, self.uri.port), timeout=timeout)
        if tls is not None:
            self.sock = tls.wrap_socket(self.sock, server_hostname=self.uri.host)
        request = self.conn.connect()
        request.path = target if target is not None else url
        self.conn.send_request(request)
        self.flush()
        self.response = None
        self.pending = []
        while self.response is None:
            if not self.read():
                break
        self.status = self.response.status_code if self.response else None

    def flush(self):
        for data in self.conn.data_to_send():
            if data:
                self.sock.sendall(data)

    def read(self):
        """One read from the socket; False at its end."""
        try:
            data = self.sock.recv(65536)
        except (ConnectionResetError, OSError):
            data = b""
        if data:
            self.conn.receive_data(data)
        else:
            self.conn.receive_eof()
        for event in self.conn.events_received():
            if isinstance(event, Response):
                self.response = event
            else:
                self.pending.append(event)
        self.flush()
        return bool(data)

    @property
    def subprotocol(self):
        return self.response.headers.get("Sec-WebSocket-Protocol") if self.response else None

    def send(self, text):
        self.conn.send_text(text.encode("utf-8"))
        self.flush()

    def recv(self):
        """The next whole message: (text, number of frames), or (None, close code) once closed."""
        parts = []
        while True:
            while self.pending:
                frame = self.pending.pop(0)
                if frame.opcode == Opcode.CLOSE:
                    return None, Close.parse(frame.data).code if frame.data else 1005
                if frame.opcode in (Opcode.TEXT, Opcode.CONT):
                    parts.append(frame.data)
                    if frame.fin:
                        return b"".join(parts).decode("utf-8"), len(parts)
            if not self.read() and not self.pending:
                return None, 1006

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass
