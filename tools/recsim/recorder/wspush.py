"""The push channel: WebSocket listeners (plain and TLS) with the subprotocol "tessel-cgi".

A session gets its access Url from GetWebsocketAccess (handlers/websocket.py); the Url
names this service's port and a path with a token bound to the session. The client
sends that Url as its request target, whole ("GET ws://127.0.0.1:PORT/... HTTP/1.1") or
as a path alone. Every received frame is answered (heartbeat, subscription) and written
to the request log; control requests push documents, drop connections and refuse new
ones for a while.
"""
import asyncio
import http
import itertools
import logging
import socket
import threading
import time
from urllib.parse import urlsplit

import websockets
import websockets.legacy.server

from . import auth, envelope, wsdocs
from .reqlog import mask, mask_url

PROTO_NAME = "tessel-cgi"
TOKEN_PREFIX = "/websocket/"
HANDSHAKE_TIMEOUT = 10.0
CALL_TIMEOUT = 10.0
REQUESTS = {"HeartBeatReq": "HeartBeatResp", "SubscribeAisMsgReq": "SubscribeAisMsgResp"}
# Which pushes a subscription element asks for (the kinds of answers/pushes.json).
SUBSCRIBED_KINDS = {
    "Face": ["face"], "Car": ["car"], "Person": ["person"], "BlackListAlarm": ["blacklist"],
    "WhiteListLog": ["whitelog"], "WhiteListAlarm": ["whitelist"],
    "CarBlackListAlarm": ["car_blacklist"], "CarWhiteListLog": ["car_whitelog"],
    "CarWhiteListAlarm": ["car_whitelist"], "UploadState": ["uploadstate"], "CarPos": ["car_pos"],
    "Result": ["result"], "FacePos": ["face_pos"],
}

logging.getLogger("websockets").setLevel(logging.CRITICAL)


def split_frame(text):
    """A frame may carry an HTTP-like head before its document; the document alone."""
    if not text.lstrip().startswith("<"):
        head, sep, body = text.partition("\r\n\r\n")
        if sep:
            return head, body
    return None, text


def read_request(text):
    """(MsgID, request element or None) of a WsMsg text; (None, None) when it is no WsMsg."""
    env = envelope.parse(text.encode("utf-8"))
    if not env.parsed or env.root.tag != "WsMsg" or env.element is None or env.element.tag != "Msg":
        return env, None, None
    msg = env.element
    request = next((c for c in msg if c.tag != "MsgID"), None)
    return env, msg.findtext("MsgID"), request


def subscription(request):
    """The entries of a SubscribeAisMsgReq: element, channel text, need_pic_data."""
    return [{"element": c.tag, "channels": (c.text or "").strip(),
             "need_pic_data": c.get("need_pic_data")} for c in request]


class Connection:
    def __init__(self, ident, ws, listener, target, session_authid):
        self.id = ident
        self.ws = ws
        self.listener = listener
        self.target = target
        self.authid = session_authid
        self.opened = time.time()
        self.subscription = None

    def info(self):
        peer = self.ws.remote_address
        return {"conn": self.id, "listener": self.listener, "tls": self.listener == "wss",
                "path": self.target, "subprotocol": self.ws.subprotocol,
                "peer": "%s:%d" % tuple(peer[:2]) if peer else None, "opened": self.opened,
                "subscription": self.subscription}

    def wants(self, kind):
        if self.subscription is None:
            return False
        return any(kind in SUBSCRIBED_KINDS.get(e["element"], []) for e in self.subscription)


class PushService:
    """Registered with Server.add_service; ports "ws" and, with a TLS context, "wss"."""
    name = "ws"

    def __init__(self, host, port=0, tls_port=None, tls_context=None):
        self.host = host
        self.socks = {"ws": self._bind(host, port)}
        if tls_context is not None:
            self.socks["wss"] = self._bind(host, tls_port or 0)
        self.tls_context = tls_context
        self.port = self.socks["ws"].getsockname()[1]
        self.server = None
        self.loop = None
        self.thread = None
        self.ws_servers = []
        self.conns = {}
        self.ids = itertools.count(1)
        self.refuse_until = 0.0
        self.start_error = None

    @staticmethod
    def _bind(host, port):
        sock = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((host, port))
        sock.listen(64)
        return sock

    def ports(self):
        return {name: sock.getsockname()[1] for name, sock in self.socks.items()}

    def url_port(self, tls):
        return self.ports().get("wss" if tls else "ws")

    # --- start and stop -------------------------------------------------------
    def start(self, server):
        self.server = server
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(ready,), name="wspush", daemon=True)
        self.thread.start()
        if not ready.wait(CALL_TIMEOUT) or self.start_error is not None:
            raise OSError("the push channel did not start: %s" % self.start_error)

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)

        async def listen():
            for name, sock in self.socks.items():
                protocol = type("PushProtocol", (PushProtocol,), {"service": self, "listener": name})
                tls = self.tls_context if name == "wss" else None
                extra = {"ssl_handshake_timeout": HANDSHAKE_TIMEOUT} if tls else {}
                self.ws_servers.append(await websockets.serve(
                    self.serve, sock=sock, ssl=tls, create_protocol=protocol,
                    subprotocols=[PROTO_NAME], ping_interval=None, compression=None, **extra))
        try:
            self.loop.run_until_complete(listen())
        except Exception as exc:  # reported by start()
            self.start_error = exc
            return
        finally:
            ready.set()
        self.loop.run_forever()

    def stop(self):
        if self.loop is None or not self.loop.is_running():
            return

        async def close():
            await self.abort_all()
            for srv in self.ws_servers:
                srv.close()
            await asyncio.wait_for(asyncio.gather(*(srv.wait_closed() for srv in self.ws_servers)), 2.0)
            others = [t for t in asyncio.all_tasks() if t is not asyncio.current_task()]
            for task in others:
                task.cancel()
            await asyncio.gather(*others, return_exceptions=True)
        try:
            self.call(close())
        except Exception:  # stopping goes on whatever a connection did
            pass
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(2.0)

    def call(self, coro):
        """Runs a coroutine on the channel's loop from another thread; its result."""
        return asyncio.run_coroutine_threadsafe(coro, self.loop).result(CALL_TIMEOUT)

    # --- the log ------------------------------------------------------------------
    def write(self, record):
        record.setdefault("time", time.time())
        self.server.log.write(record)

    def logged_text(self, text):
        return text if self.server.log.keep_secrets else mask(text)

    def logged_target(self, target):
        # the token in the path stands for the session's login
        return target if self.server.log.keep_secrets else mask_url(target)

    # --- the handshake ------------------------------------------------------------
    def session_of(self, target):
        """The logged-in session that the target's token names, or None."""
        path = urlsplit(target).path if "://" in target else target.split("?", 1)[0]
        if not path.startswith(TOKEN_PREFIX):
            return None
        token = path[len(TOKEN_PREFIX):]
        rec = self.server.recorder
        with rec.lock:
            for session in rec.sessions.values():
                if session.logged_in and token and getattr(session, "ws_token", None) == token:
                    return session
        return None

    def check_handshake(self, proto, target, headers):
        """None to accept, or (status, reason) to refuse."""
        offered = [p.strip() for h in headers.get_all("Sec-WebSocket-Protocol") for p in h.split(",")]
        absolute = "://" in target
        if time.time() < self.refuse_until:
            return http.HTTPStatus.SERVICE_UNAVAILABLE, "refusing connections"
        if PROTO_NAME not in offered:
            return http.HTTPStatus.BAD_REQUEST, "subprotocol %s not offered" % PROTO_NAME
        if absolute and urlsplit(target).scheme != proto.listener:
            return http.HTTPStatus.BAD_REQUEST, "scheme does not match the listener"
        session = self.session_of(target)
        if session is None:
            return http.HTTPStatus.FORBIDDEN, "no logged-in session for this path"
        proto.session_authid = session.authid
        return None

    def log_handshake(self, proto, target, headers, refusal):
        peer = proto.transport.get_extra_info("peername")
        record = {"event": "ws_handshake", "listener": proto.listener, "tls": proto.listener == "wss",
                  "peer": "%s:%d" % tuple(peer[:2]) if peer else None,
                  "request_line": "GET %s HTTP/1.1" % self.logged_target(target),
                  "path": self.logged_target(target),
                  "target_form": "absolute" if "://" in target else "origin",
                  "headers": [[k, v] for k, v in headers.raw_items()],
                  "result": "accepted" if refusal is None else "refused"}
        if refusal is not None:
            record.update(status=int(refusal[0]), reason=refusal[1])
        self.write(record)

    # --- a connection -------------------------------------------------------------
    async def serve(self, ws):
        conn = Connection(next(self.ids), ws, ws.listener, ws.path, ws.session_authid)
        self.conns[conn.id] = conn
        self.write(dict(conn.info(), event="ws_open", path=self.logged_target(conn.target)))
        try:
            async for message in ws:
                await self.received(conn, message)
        except websockets.ConnectionClosed:
            pass
        finally:
            self.conns.pop(conn.id, None)
            self.write({"event": "ws_close", "conn": conn.id, "code": ws.close_code,
                        "reason": ws.close_reason})

    async def received(self, conn, message):
        record = {"event": "ws_frame", "conn": conn.id, "listener": conn.listener,
                  "tls": conn.listener == "wss", "path": self.logged_target(conn.target),
                  "subprotocol": conn.ws.subprotocol}
        if isinstance(message, bytes):
            record.update(opcode="binary", length=len(message))
            self.write(record)
            return
        head, doc = split_frame(message)
        env, msgid, request = read_request(doc)
        check = auth.check(self.server.recorder, env)
        record.update(opcode="text", length=len(message.encode("utf-8")),
                      text=self.logged_text(message), head=head, msgid=msgid,
                      element=request.tag if request is not None else None,
                      auth={k: v for k, v in check.items() if v is not None})
        rec, answer = self.server.recorder, None
        if request is not None:
            code = 0 if check["result"] == "session" else rec.code("not_logged_in")
            if request.tag not in REQUESTS:
                code = code or rec.code("url_not_supported")
            elif request.tag == "SubscribeAisMsgReq" and code == 0:
                conn.subscription = subscription(request)
                record["subscription"] = conn.subscription
            answer = wsdocs.answer_text(msgid, REQUESTS.get(request.tag, request.tag + "Resp"), code)
            record["answer"] = {"statuscode": code}
        elif not env.parsed:
            record["error"] = "not an XML document"
        self.write(record)
        if answer is not None and rec.data.get("websocket", {}).get("answer_requests", True):
            await conn.ws.send(answer)

    # --- control requests -------------------------------------------------------------
    def targets(self, body):
        """Connections a push or drop is meant for: one id ("conn"), those subscribed to
        the kind ("subscribed": true), else all."""
        conns = list(self.conns.values())
        if body.get("conn") is not None:
            conns = [c for c in conns if c.id == int(body["conn"])]
        if body.get("subscribed"):
            conns = [c for c in conns if c.wants(body.get("kind"))]
        return conns

    async def push(self, body):
        if "text" in body:
            text, kind = str(body["text"]), body.get("kind")
        else:
            kind = body.get("kind", "face")
            text = wsdocs.push_text(kind, body.get("msg"))
        pieces = max(1, int(body.get("fragments", 1)))
        sent = []
        for conn in self.targets(body):
            if pieces > 1:
                step = -(-len(text) // pieces)
                await conn.ws.send([text[i:i + step] for i in range(0, len(text), step)])
            else:
                await conn.ws.send(text)
            sent.append(conn.id)
            self.write({"event": "ws_push", "conn": conn.id, "kind": kind, "fragments": pieces,
                        "length": len(text.encode("utf-8")), "text": self.logged_text(text)})
        return {"sent": sent, "text": text}

    async def drop(self, body):
        refuse_ms = int(body.get("refuse_ms", 0))
        if refuse_ms:
            self.refuse_until = time.time() + refuse_ms / 1000.0
        dropped = []
        for conn in self.targets(body):
            dropped.append(conn.id)
            if body.get("how", "close") == "abort":
                conn.ws.transport.abort()
            else:   # the closing handshake finishes on its own; the control call does not wait
                asyncio.ensure_future(conn.ws.close(1001, "recorder drops the connection"))
        self.write({"event": "ws_drop", "conns": dropped, "how": body.get("how", "close"),
                    "refuse_ms": refuse_ms})
        return {"dropped": dropped}

    async def connections(self):
        return {"connections": [c.info() for c in self.conns.values()]}

    def control(self, method, what, body):
        if what == "push" and method == "POST":
            return self.call(self.push(body))
        if what == "drop" and method == "POST":
            return self.call(self.drop(body))
        if what == "refuse" and method == "POST":
            self.refuse_until = time.time() + int(body.get("ms", 0)) / 1000.0
            return {"ok": True}
        if what == "connections" and method == "GET":
            return self.call(self.connections())
        return None

    async def abort_all(self):
        """Aborts every connection and waits until each has logged its close, so that
        nothing of them reaches the log after a reset has emptied it."""
        for conn in list(self.conns.values()):
            conn.ws.transport.abort()
        for _ in range(100):
            if not self.conns:
                return
            await asyncio.sleep(0.01)

    def reset(self):
        """Back to the start: no refusal and no connections (their sessions are gone)."""
        self.refuse_until = 0.0
        self.call(self.abort_all())


class PushProtocol(websockets.legacy.server.WebSocketServerProtocol):
    service = None
    listener = None
    session_authid = None

    async def process_request(self, path, request_headers):
        refusal = self.service.check_handshake(self, path, request_headers)
        self.service.log_handshake(self, path, request_headers, refusal)
        if refusal is None:
            return None
        return refusal[0], [("Connection", "close")], (refusal[1] + "\n").encode()
