"""The push channel's access: the Url that a logged-in session connects its WebSocket to."""
import secrets

from . import handler

SERVICE_NAME = "ws"


@handler("websocket.access")
def access(call):
    """Url ws://HOST:PORT/websocket/TOKEN (wss:// with the TLS port when the request came
    over HTTPS, or as the state's websocket.scheme says); the token names the session."""
    service = next((s for s in call.server.services if s.name == SERVICE_NAME), None)
    if service is None:
        return call.recorder.code("url_not_supported")
    settings = call.recorder.data.get("websocket", {})
    scheme = settings.get("scheme", "auto")
    tls = call.tls if scheme == "auto" else scheme == "wss"
    port = service.url_port(tls)
    if port is None:        # no certificates, no TLS listener
        tls, port = False, service.url_port(False)
    rec = call.recorder
    with rec.lock:
        session = rec.session(call.auth["authid"])
        if session.ws_token is None:
            session.ws_token = secrets.token_hex(12)
        token = session.ws_token
    host = call.local_host
    if ":" in host:
        host = "[%s]" % host
    return {"ws": {"url": "%s://%s:%d/websocket/%s" % ("wss" if tls else "ws", host, port, token),
                   "proto": settings.get("proto_name", "tessel-cgi")}}
