"""Listeners on loopback, one thread per connection, answers from the table."""
import ipaddress
import json
import os
import socket
import ssl
import threading
import time

from . import answers, auth, behaviours, envelope, httpwire, template
from .handlers import HANDLERS, Status, load_all

CONTROL_PREFIX = "/recsim/"
READ_TIMEOUT = 30.0
HANDSHAKE_TIMEOUT = 10.0
MASKED_HEADERS = ("authorization", "cookie")


def check_loopback(host):
    if not ipaddress.ip_address(host).is_loopback:
        raise ValueError("the recorder binds to loopback only, not %s" % host)


class Call:
    """One request on its way to an answer; what handlers and templates see."""

    def __init__(self, server, request, env, auth_result, tls, local_host="127.0.0.1", local_port=0):
        self.server = server
        self.recorder = server.recorder
        self.request = request
        self.envelope = env
        self.auth = auth_result
        self.tls = tls
        self.local_host = local_host     # the address the client reached the recorder at
        self.local_port = local_port     # and the port
        self.vars = {}
        self.entry = {}                  # the answer entry being served


class Listener:
    def __init__(self, name, host, port, tls_context):
        self.name = name
        self.tls_context = tls_context
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.sock = socket.socket(family, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, port))
        self.sock.listen(64)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]


class Server:
    def __init__(self, recorder, table, log, script=None):
        self.recorder = recorder
        self.table = table
        self.log = log
        self.misbehaviours = behaviours.Misbehaviours()
        self.listeners = []
        self.stop_event = threading.Event()
        self.threads = []
        self.conns = set()
        self.conns_lock = threading.Lock()
        # further listeners (push channel, streams): start(server), stop(), name, port or
        # ports(); optional control(method, what, body) for /recsim/<name>/... and reset()
        self.services = []
        self.services_lock = threading.Lock()
        self.script = script
        self.script_mtime = None
        load_all()
        self.reload_script()

    # --- set-up and shut-down -----------------------------------------------
    def listen(self, name, host, port, tls_context=None):
        check_loopback(host)
        listener = Listener(name, host, port, tls_context)
        self.listeners.append(listener)
        return listener.port

    def add_service(self, service):
        """Another protocol beside HTTP that shares this recorder's state and log."""
        self.services.append(service)

    def service_named(self, name, make):
        """The service of that name; one made by make() and started when there is none yet."""
        with self.services_lock:
            for service in self.services:
                if getattr(service, "name", "") == name:
                    return service
            service = make()
            service.start(self)
            self.services.append(service)
            return service

    def ports(self):
        ports = {l.name: l.port for l in self.listeners}
        for s in self.services:
            ports.update(s.ports() if hasattr(s, "ports") else {s.name: s.port})
        return ports

    def start(self):
        for service in self.services:
            service.start(self)
        for listener in self.listeners:
            t = threading.Thread(target=self.accept_loop, args=(listener,), daemon=True)
            t.start()
            self.threads.append(t)

    def stop(self):
        self.stop_event.set()
        for service in self.services:
            service.stop()
        for t in self.threads:
            t.join(2.0)
        for listener in self.listeners:
            listener.sock.close()
        with self.conns_lock:
            for conn in list(self.conns):
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                conn.close()
        self.log.close()

    def accept_loop(self, listener):
        while not self.stop_event.is_set():
            try:
                conn, peer = listener.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn, peer, listener),
                             daemon=True).start()

    # --- one connection -------------------------------------------------------
    def serve(self, conn, peer, listener):
        raw = conn
        with self.conns_lock:
            self.conns.add(conn)
        try:
            conn.settimeout(HANDSHAKE_TIMEOUT)
            tls = listener.tls_context is not None
            if tls and (self.handshake_misbehaves(conn, peer, listener)
                        or self.plain_text_on_tls(conn, peer, listener)):
                return
            if tls:
                try:
                    conn = listener.tls_context.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError) as exc:
                    self.log.write({"time": time.time(), "event": "tls_handshake_failed",
                                    "listener": listener.name, "peer": "%s:%d" % peer[:2],
                                    "error": str(exc)})
                    return
                with self.conns_lock:
                    self.conns.add(conn)
            conn.settimeout(READ_TIMEOUT)
            self.serve_request(conn, peer, listener, tls)
        except (OSError, ssl.SSLError):
            pass
        finally:
            with self.conns_lock:
                self.conns.discard(raw)
                self.conns.discard(conn)
            try:
                conn.close()
            except OSError:
                pass

    def handshake_misbehaves(self, conn, peer, listener):
        """A scripted TLS peer that never completes a handshake; True when it took over."""
        mis = self.misbehaviours.take("*", behaviours.HANDSHAKE, exact=True)
        if mis is None:
            return False
        self.log.write({"time": time.time(), "event": "tls_handshake_misbehaviour",
                        "listener": listener.name, "peer": "%s:%d" % peer[:2],
                        "misbehaviour": mis})
        if mis.get("no_answer"):
            self.hold(conn, mis.get("hold_ms"))
        elif mis.get("reset"):
            # Reset inside the handshake: once the client's hello is here its
            # connect has completed, however late the client looks at it.
            try:
                conn.settimeout(5)
                conn.recv(1, socket.MSG_PEEK)
            except OSError:
                pass
            httpwire.reset(conn)
        return True

    def plain_text_on_tls(self, conn, peer, listener):
        """Plain HTTP sent to a TLS port: like a device that speaks only HTTPS, read the
        request and close the connection in order, without an answer. True when it did."""
        try:
            first = conn.recv(1, socket.MSG_PEEK)
        except OSError:
            return False
        if not first or first[0] == 0x16:   # a TLS handshake record, or nothing
            return False
        self.log.write({"time": time.time(), "event": "tls_handshake_failed",
                        "listener": listener.name, "peer": "%s:%d" % peer[:2],
                        "error": "plain text on a TLS port"})
        try:
            httpwire.read_request(conn)
        except (httpwire.BadRequest, OSError):
            pass
        return True

    def body_cut(self, method, target):
        """The body bytes to read before a close_in_body misbehaviour drops the request, or None."""
        mis = self.misbehaviours.take(method, target.split("?", 1)[0], reading=True)
        return int(mis["read_bytes"]) if mis else None

    def serve_request(self, conn, peer, listener, tls):
        started = time.time()
        try:
            request = httpwire.read_request(conn, self.body_cut)
        except httpwire.BodyCut as cut:
            self.log.write({"time": started, "event": "request_incomplete", "method": cut.method,
                            "path": cut.target, "length": cut.length, "read": cut.read,
                            "listener": listener.name, "peer": "%s:%d" % peer[:2]})
            raise ConnectionAbortedError("request body cut on purpose")
        except httpwire.BadRequest as exc:
            self.log.write({"time": started, "event": "bad_request", "error": str(exc),
                            "listener": listener.name, "peer": "%s:%d" % peer[:2]})
            conn.sendall(httpwire.Answer(400, b"").encode())
            return
        if request is None:
            return
        if request.path.startswith(CONTROL_PREFIX):
            conn.sendall(self.control(request).encode())
            return
        if listener.name == "control":
            conn.sendall(httpwire.Answer(404, b"").encode())
            return
        self.reload_script()
        env = envelope.parse(request.body)
        local = conn.getsockname()
        call = Call(self, request, env, auth.check(self.recorder, env), tls, local[0], local[1])
        misbehaviour = self.misbehaviours.take(request.method, request.path)
        error = None
        # A connection dropped before its answer is whole leaves the recorder as it was: the answer
        # whose bytes are cut is made, but nothing it would change is kept.
        kept = self.recorder.keep() if misbehaviour and misbehaviour.get("close_after") is not None else None
        try:
            answer = self.answer(call, misbehaviour)
        except Exception as exc:  # a broken answer entry must not take the recorder down
            error = "%s: %s" % (type(exc).__name__, exc)
            answer = httpwire.Answer(500, b"")
        if kept is not None:
            self.recorder.restore(kept)
        record = {
            "time": started, "listener": listener.name, "tls": tls,
            "peer": "%s:%d" % peer[:2], "request_line": self.log.target_text(request.request_line),
            "method": request.method, "path": self.log.target_text(request.target), "version": request.version,
            "headers": [[k, v if self.log.keep_secrets or k.lower() not in MASKED_HEADERS
                         else "***"] for k, v in request.headers],
            "length": len(request.body), "element": env.element_name,
            "auth": {k: v for k, v in call.auth.items() if v is not None},
            "answer": {"status": answer.status, "statuscode": getattr(answer, "statuscode", None)},
        }
        record.update(self.log.body_fields(request.body))
        if misbehaviour:
            record["misbehaviour"] = misbehaviour
        if error:
            record["error"] = error
        self.log.write(record)
        self.send(conn, answer, misbehaviour or {})

    # --- answers --------------------------------------------------------------
    def context(self, call):
        ctx = dict(self.recorder.data)
        ctx.update(request={"path": call.request.path, "query": call.request.query,
                            "element": call.envelope.element_name},
                   auth=call.auth, server={"ports": self.ports()}, now=int(time.time()))
        ctx.update(call.vars)
        return ctx

    def status_answer(self, call, code, children=None):
        call.vars.update(statuscode=code, status_children=[
            {"name": k, "value": v} for k, v in (children or {}).items()])
        answer = self.render(call, {"answer": "responsestatus"})
        answer.statuscode = code
        return answer

    def render(self, call, item):
        data = self.table.binary_body(item)
        if data is None:
            body = item.get("body")
            if "answer" in item:
                body = self.table.template(item["answer"])
            text = template.render(body, self.context(call)) if body is not None else ""
            data = text.encode("utf-8")
        headers = item.get("headers")
        if headers is None:
            headers = answers.XML_HEAD if data.lstrip().startswith(b"<") else []
        return httpwire.Answer(int(item.get("status", 200)), data,
                               [tuple(h) for h in headers], item.get("reason"))

    def answer(self, call, mis):
        if mis and "code" in mis:
            children = {k: mis[k] for k in ("retrytimes", "unlockTime") if k in mis}
            return self.status_answer(call, int(mis["code"]), children)
        if mis and "status" in mis:
            return httpwire.Answer(int(mis["status"]), mis.get("body", ""),
                                   [tuple(h) for h in mis.get("headers", [])], mis.get("reason"))
        if mis and "location" in mis:
            return httpwire.Answer(302, b"", [("Location", mis["location"])])
        answer = self.answer_from_table(call)
        if mis and mis.get("http10"):
            answer.version = "HTTP/1.0"
        return answer

    def answer_from_table(self, call):
        req = call.request
        entry = self.table.find(req.method, req.path, call.envelope.element_name,
                                self.recorder.data.get("device", {}).get("kind"))
        if entry is None:
            return httpwire.Answer(404, b"")
        item = entry.item
        if item.get("auth") == "session" and call.auth["result"] != "session":
            return self.status_answer(call, self.recorder.code("not_logged_in"))
        result = None
        if "handler" in item:
            if item["handler"] not in HANDLERS:
                raise KeyError("no answer handler %r" % item["handler"])
            call.entry = item  # lets one handler serve entries that configure it
            result = HANDLERS[item["handler"]](call)
        if isinstance(result, httpwire.Answer):
            return result
        if isinstance(result, Status):
            return self.status_answer(call, result.code, result.children)
        if isinstance(result, int) and not isinstance(result, bool):
            return self.status_answer(call, result)
        if isinstance(result, dict):
            call.vars.update(result)
        if "statuscode_from" in item:
            return self.status_answer(call, self.recorder.code(item["statuscode_from"]))
        if item.get("answer") == "responsestatus":
            return self.status_answer(call, int(item.get("statuscode", 0)))
        return self.render(call, item)

    def send(self, conn, answer, mis):
        if getattr(answer, "silent", False):
            httpwire.reset(conn)
            return
        if mis.get("delay_ms") and self.stop_event.wait(mis["delay_ms"] / 1000.0):
            return
        if mis.get("no_answer"):
            self.hold(conn, mis.get("hold_ms"))
            return
        if "raw" in mis:
            data = mis["raw"].encode("utf-8")
            head_len = data.find(b"\r\n\r\n") + 4
        else:
            data = answer.encode(chunked=bool(mis.get("chunked")))
            head_len = data.find(b"\r\n\r\n") + 4
        close_at = behaviours.close_offset(mis, data, head_len)
        if close_at is not None:
            data = data[:close_at]
        cuts = behaviours.wire_cuts(mis, data, head_len)
        pause_ms = mis.get("pause_ms", 100)
        if not cuts and getattr(answer, "body_cuts", None):
            # An answer that goes out in pieces of its own (a download).
            cuts = [head_len + c for c in answer.body_cuts]
            pause_ms = mis.get("pause_ms", getattr(answer, "pause_ms", 100))
        httpwire.send_pieces(conn, data, cuts, pause_ms / 1000.0, self.stop_event)
        if mis.get("reset"):
            httpwire.reset(conn)

    def hold(self, conn, hold_ms):
        """Keeps the connection open without answering until the peer leaves, the hold
        time ends or the recorder stops."""
        deadline = time.time() + hold_ms / 1000.0 if hold_ms else None
        conn.settimeout(0.2)
        while not self.stop_event.is_set() and (deadline is None or time.time() < deadline):
            try:
                if not conn.recv(4096):
                    return
            except socket.timeout:
                continue
            except OSError:
                return

    # --- script file ------------------------------------------------------------
    def reload_script(self):
        """Re-reads the script file when it changed: misbehaviours, answers and state."""
        if not self.script:
            return
        try:
            mtime = os.stat(self.script).st_mtime_ns
        except FileNotFoundError:
            mtime = None
        if mtime == self.script_mtime:
            return
        self.script_mtime = mtime
        self.misbehaviours.clear(source="script")
        self.table.remove_source("script")
        if mtime is None:
            return
        with open(self.script, encoding="utf-8") as f:
            data = json.load(f)
        for item in data.get("misbehave", []):
            self.misbehaviours.add(item, source="script")
        self.table.add(data.get("answers", []), source="script")
        if data.get("state"):
            self.recorder.update(data["state"])

    # --- control requests -----------------------------------------------------
    def control(self, request):
        try:
            body = json.loads(request.body.decode("utf-8")) if request.body.strip() else {}
            result = self.control_call(request.method.upper(), request.path[len(CONTROL_PREFIX):],
                                       body)
            status = 200 if result is not None else 404
            result = result if result is not None else {"error": "unknown control request"}
        except (ValueError, KeyError, TypeError) as exc:
            status, result = 400, {"error": str(exc)}
        return httpwire.Answer(status, json.dumps(result),
                               [("Content-Type", "application/json")])

    def control_call(self, method, what, body):
        if what == "ping":
            return {"ok": True, "pid": os.getpid(), "ports": self.ports()}
        if what == "misbehave" and method == "POST":
            items = body if isinstance(body, list) else [body]
            return {"ids": [self.misbehaviours.add(s) for s in items]}
        if what == "misbehave" and method == "GET":
            return {"misbehave": self.misbehaviours.list()}
        if what == "misbehave/clear":
            self.misbehaviours.clear(ident=body.get("id"))
            return {"ok": True}
        if what == "answer" and method == "POST":
            items = body if isinstance(body, list) else [body]
            for item in items:
                if "handler" in item and item["handler"] not in HANDLERS:
                    raise KeyError("no answer handler %r" % item["handler"])
            self.table.add(items)
            return {"ok": True}
        if what == "state" and method == "GET":
            return self.recorder.snapshot()
        if what == "state" and method == "POST":
            self.recorder.update(body)
            return {"ok": True}
        for service in self.services:
            if (what == service.name or what.startswith(service.name + "/")) and hasattr(service, "control"):
                return service.control(method, what[len(service.name) + 1:], body)
        if what == "reset":
            for service in self.services:
                if hasattr(service, "reset"):
                    service.reset()
            self.recorder.reset()
            self.misbehaviours.clear(source="control")
            self.table.remove_source("control")
            self.log.clear()
            self.script_mtime = None     # the script file applies again
            return {"ok": True}
        if what == "log/clear":
            self.log.clear()
            return {"ok": True}
        if what == "stop":
            self.stop_event.set()
            return {"ok": True}
        return None
