"""The recorder's talk receiver: every call it starts gets a UDP pair on loopback (RTP, and RTCP
one above) that takes the caller's audio. Each RTP datagram is logged ("talk_rtp") and its
payload kept in a file of the media folder; the call's stop closes both sockets.

The caller's own address and ports from its request are recorded, never sent to.
GET /recsim/talk lists the calls; a reset closes them all.
"""
import itertools
import os
import select
import socket
import struct
import threading
import time

from .server import check_loopback

NAME = "talk"
PAIR_TRIES = 64
# calls nobody stops (a camera's prepare needs no login) must not use up the machine's ports
MAX_CALLS = 128


def open_pair(host):
    """Two UDP sockets on free neighbouring ports (RTP, RTP + 1) of host."""
    check_loopback(host)
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    for _ in range(PAIR_TRIES):
        rtp = socket.socket(family, socket.SOCK_DGRAM)
        try:
            rtp.bind((host, 0))
            port = rtp.getsockname()[1]
            if port < 65535:
                rtcp = socket.socket(family, socket.SOCK_DGRAM)
                try:
                    rtcp.bind((host, port + 1))
                    return rtp, rtcp
                except OSError:
                    rtcp.close()
        except OSError:
            pass
        rtp.close()
    raise OSError("no free UDP port pair on %s" % host)


def rtp_header(data):
    """(version, payload type, marker, sequence, time stamp, SSRC, payload) or None when the
    datagram is no RTP packet."""
    if len(data) < 12:
        return None
    b0, b1, seq, ts, ssrc = struct.unpack("!BBHII", data[:12])
    start = 12 + 4 * (b0 & 0x0F)
    if b0 & 0x10:                          # a header extension
        if len(data) < start + 4:
            return None
        start += 4 + 4 * struct.unpack("!H", data[start + 2:start + 4])[0]
    end = len(data)
    if b0 & 0x20 and end > start:           # padding, its count in the last byte
        end -= data[-1]
    if end < start:
        return None
    return b0 >> 6, b1 & 0x7F, b1 >> 7, seq, ts, ssrc, data[start:end]


class Receiver:
    """One call's sockets and what arrived on them."""

    def __init__(self, service, call_id, kind, chn, remote, host, folder):
        self.service, self.call_id = service, call_id
        self.rtp, self.rtcp = open_pair(host)
        self.info = {"call_id": call_id, "kind": kind, "chn": chn, "remote": remote,
                     "host": host, "rtp_port": self.rtp.getsockname()[1],
                     "rtcp_port": self.rtcp.getsockname()[1], "packets": 0, "bytes": 0,
                     "rtcp_packets": 0, "gaps": 0, "lost": 0, "first": None, "last": None,
                     "payload_file": os.path.join(folder, "talk-%d-call%d.payload"
                                                  % (next(service.serial), call_id)),
                     "since": time.time()}
        try:
            os.makedirs(folder, exist_ok=True)
            self.file = open(self.info["payload_file"], "wb")
        except OSError:
            self.rtp.close()
            self.rtcp.close()
            raise
        self.last_seq = None
        self.stop_r, self.stop_w = os.pipe()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            while True:
                ready, _, _ = select.select([self.rtp, self.rtcp, self.stop_r], [], [])
                if self.stop_r in ready:
                    return
                for sock in ready:
                    data, peer = sock.recvfrom(65536)
                    self.take(sock is self.rtp, data, peer)
        finally:
            self.file.close()

    def take(self, is_rtp, data, peer):
        now = time.time()
        with self.service.lock:
            if not is_rtp:
                self.info["rtcp_packets"] += 1
                return
            head = rtp_header(data)
            if head is None:
                self.service.log_event("talk_bad_packet", call_id=self.call_id, length=len(data),
                                       peer="%s:%d" % peer[:2])
                return
            version, pt, marker, seq, ts, ssrc, payload = head
            if self.last_seq is not None and seq != (self.last_seq + 1) & 0xFFFF:
                self.info["gaps"] += 1
                self.info["lost"] += (seq - self.last_seq - 1) & 0xFFFF
            self.last_seq = seq
            self.info["packets"] += 1
            self.info["bytes"] += len(payload)
            self.info["first"] = self.info["first"] or now
            self.info["last"] = now
            self.file.write(payload)
            self.file.flush()
        self.service.log_event("talk_rtp", call_id=self.call_id, version=version, pt=pt, marker=marker,
                               seq=seq, ts=ts, ssrc=ssrc, length=len(payload), arrival=now,
                               peer="%s:%d" % peer[:2])

    def close(self):
        os.write(self.stop_w, b"x")
        self.thread.join(5)
        for fd in (self.stop_r, self.stop_w):
            os.close(fd)
        self.rtp.close()
        self.rtcp.close()
        self.info["closed"] = time.time()


class TalkService:
    """The receivers of the running calls, by call id (ids of the recorder's calls and the
    camera's prepared calls are distinct: "live:N" and "camera:N")."""

    name = NAME

    def __init__(self):
        self.lock = threading.Lock()
        self.calls = {}
        self.ended = []
        self.server = None
        self.serial = itertools.count(1)

    def ports(self):
        return {}

    def start(self, server):
        self.server = server

    def stop(self):
        self.reset()

    def log_event(self, event, **fields):
        if self.server is not None:
            self.server.log.write(dict({"time": time.time(), "event": event}, **fields))

    def media_folder(self):
        from .handlers import record
        return record.server_media_dir(self.server)

    def open(self, key, call_id, kind, chn, remote, host):
        """Opens a call's receiver; answers (RTP port, RTCP port). Raises OSError."""
        with self.lock:
            if len(self.calls) >= MAX_CALLS and key not in self.calls:
                raise OSError("%d talk receivers open" % MAX_CALLS)
        receiver = Receiver(self, call_id, kind, chn, remote, host, self.media_folder())
        with self.lock:
            old = self.calls.pop(key, None)
            self.calls[key] = receiver
        if old is not None:
            self.finish(old)
        self.log_event("talk_open", call_id=call_id, kind=kind, chn=chn, rtp_port=receiver.info["rtp_port"],
                       rtcp_port=receiver.info["rtcp_port"], remote=remote)
        return receiver.info["rtp_port"], receiver.info["rtcp_port"]

    def close(self, key):
        with self.lock:
            receiver = self.calls.pop(key, None)
        if receiver is not None:
            self.finish(receiver)
        return receiver is not None

    def finish(self, receiver):
        receiver.close()
        with self.lock:
            self.ended.append(receiver)
            info = dict(receiver.info)
        self.log_event("talk_close", call_id=info["call_id"], kind=info["kind"], packets=info["packets"],
                       gaps=info["gaps"])

    def reset(self):
        with self.lock:
            running = list(self.calls.values())
            self.calls.clear()
        for receiver in running:
            receiver.close()
        with self.lock:
            self.ended = []

    def listing(self):
        with self.lock:
            return {"calls": [dict(r.info, open=True) for r in self.calls.values()],
                    "ended": [dict(r.info, open=False) for r in self.ended]}

    def control(self, method, what, body):
        if what == "" and method == "GET":
            return self.listing()
        return None


def service(server):
    """The server's talk service, added the first time it is needed."""
    return server.service_named(NAME, TalkService)
