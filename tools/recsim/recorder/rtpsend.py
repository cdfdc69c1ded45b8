"""The camera's playback by RTP: a play started by recstartplay sends its section from source
ports of its own (two loopback pairs, RTCP = RTP + 1, named in the answer) to the destination
ports of the request once the client asks for the stream (startstream), in real time at 1x or
faster or slower after a rate control, holding on pause.

Media: the live loop files (livemedia.py) of channel 1, packed by GStreamer's payloaders as the
RTSP service packs them (H.264 as payload 96 with its parameter sets before every key frame,
G.711 A-law as payload 8); RTCP sender reports once a second from the RTCP ports and a BYE at
the section's end or at stop, after which nothing is sent. A play whose destination is off
loopback sends nothing at all.
"""
import ipaddress
import socket
import struct
import subprocess
import threading
import time

from . import livemedia
from .talk import open_pair

NAME = "rtpplay"
TICK = 1.0 / livemedia.FPS
AUDIO_CHUNK = livemedia.AUDIO_RATE // livemedia.FPS
VIDEO_CLOCK, AUDIO_CLOCK = 90000, livemedia.AUDIO_RATE
NTP_EPOCH = 2208988800
END_SETTLE_S = 0.2
LATE_S = 0.2
# playback rate words of the camera's rate control
RATES = {"rate1": 1.0, "rate_1": None, "rate2": 2.0, "rate4": 4.0, "rate8": 8.0, "rate16": 16.0,
         "rate1_2": 0.5, "rate1_4": 0.25, "rate1_8": 0.125}


def loopback_destination(text):
    """The destination address when it is on loopback, else None."""
    try:
        return str(ipaddress.ip_address(text)) if ipaddress.ip_address(text).is_loopback else None
    except ValueError:
        return None


def sender_report(ssrc, ntp_time, rtp_ts, packets, octets):
    secs = ntp_time + NTP_EPOCH
    whole = int(secs)
    return struct.pack("!BBHIIIIII", 0x80, 200, 6, ssrc, whole & 0xFFFFFFFF,
                       int((secs - whole) * (1 << 32)) & 0xFFFFFFFF, rtp_ts & 0xFFFFFFFF, packets & 0xFFFFFFFF,
                       octets & 0xFFFFFFFF)


def source_description(ssrc, cname=b"recsim@127.0.0.1"):
    item = bytes([1, len(cname)]) + cname + b"\x00"       # CNAME, then the end of the list
    item += b"\x00" * (-(len(item)) % 4)
    return struct.pack("!BBHI", 0x81, 202, 1 + len(item) // 4, ssrc) + item


def goodbye(ssrc):
    return struct.pack("!BBHI", 0x81, 203, 1, ssrc)


class Stream:
    """One RTP stream: its payloader's output and its two sockets."""

    def __init__(self, kind, appsrc, appsink, clock):
        self.kind, self.appsrc, self.appsink, self.clock = kind, appsrc, appsink, clock
        self.rtp, self.rtcp = None, None
        self.dst = None
        self.ssrc, self.last_ts, self.last_sent = None, 0, 0.0
        self.packets, self.octets = 0, 0

    def send_rtp(self, packet):
        try:
            self.rtp.sendto(packet, self.dst[0])
        except OSError:           # nobody listens there (yet): a camera sends on regardless
            pass
        self.ssrc = struct.unpack("!I", packet[8:12])[0]
        self.last_ts = struct.unpack("!I", packet[4:8])[0]
        self.last_sent = time.time()
        self.packets += 1
        self.octets += len(packet) - 12

    def send_rtcp(self, bye=False):
        if self.ssrc is None:
            return
        data = sender_report(self.ssrc, self.last_sent or time.time(), self.last_ts, self.packets, self.octets)
        data += source_description(self.ssrc)
        if bye:
            data += goodbye(self.ssrc)
        try:
            self.rtcp.sendto(data, self.dst[1])
        except OSError:
            pass


class Play:
    """One play: its sockets, where it stands and its sending thread."""

    def __init__(self, service, play_id, host, dest, ports, start, length_s, size):
        from gi.repository import Gst
        self.Gst = Gst
        self.service, self.play_id = service, play_id
        self.length = max(0, int(length_s * livemedia.FPS))      # ticks in the section
        livemedia.parse_size(size)
        self.size = size
        self.video = self.audio = None      # loaded by the sending thread: a first loop takes ffmpeg seconds
        # async=false: each sink runs without waiting for the other stream's first buffer, so the
        # first picture goes out at once
        self.pipeline = Gst.parse_launch(
            "appsrc name=v is-live=true format=time do-timestamp=false "
            "caps=video/x-h264,stream-format=byte-stream,alignment=au "
            "! rtph264pay pt=96 config-interval=-1 ! appsink name=vs sync=false async=false "
            "appsrc name=a is-live=true format=time do-timestamp=false caps=audio/x-alaw,rate=%d,channels=1 "
            "! rtppcmapay pt=8 ! appsink name=as sync=false async=false" % livemedia.AUDIO_RATE)
        self.streams = [Stream("video", self.pipeline.get_by_name("v"), self.pipeline.get_by_name("vs"), VIDEO_CLOCK),
                        Stream("audio", self.pipeline.get_by_name("a"), self.pipeline.get_by_name("as"), AUDIO_CLOCK)]
        opened = []
        try:
            for stream in self.streams:
                stream.rtp, stream.rtcp = open_pair(host)
                opened.append(stream)
        except OSError:
            for stream in opened:
                stream.rtp.close()
                stream.rtcp.close()
            raise
        for stream, (rtp, rtcp) in zip(self.streams, ports):
            stream.dst = ((dest, rtp), (dest, rtcp))
        self.source_ports = [(s.rtp.getsockname()[1], s.rtcp.getsockname()[1]) for s in self.streams]
        self.pos = 0                  # the next tick of the section to send
        self.start = start            # section start, Unix seconds (for the position)
        self.rate = 1.0
        self.paused = False
        self.rebase = False           # a control changed the pace: count from now
        self.started = False
        self.done = False
        self.cond = threading.Condition()
        self.thread = None
        self.sent = {"video": 0, "audio": 0}

    # ---- what the controls ask -------------------------------------------------------------------
    def begin(self):
        with self.cond:
            if self.started or self.done or self.streams[0].dst[0][0] is None:
                return
            self.started = True
            self.pipeline.set_state(self.Gst.State.PLAYING)
            self.thread = threading.Thread(target=self.run, daemon=True)
            self.thread.start()
        self.service.log_event("rtp_play_start", playid=self.play_id, ticks=self.length)

    def control(self, what, rate=None, seek_to=None):
        with self.cond:
            if what == "pause":
                self.paused = True
            elif what in ("continue", "rate"):
                self.paused = False
                if RATES.get(rate):
                    self.rate = RATES[rate]
            elif what == "pos" and seek_to is not None:
                # from the key frame before, so the decoder can start there
                tick = max(0, min(self.length, int((seek_to - self.start) * livemedia.FPS)))
                self.pos = tick // livemedia.FPS * livemedia.FPS
            self.rebase = True
            self.cond.notify_all()

    def stop(self):
        """Ends the play: a BYE when it sent anything, then nothing more."""
        with self.cond:
            running = self.thread
            self.done = True
            self.cond.notify_all()
        if running is not None and running is not threading.current_thread():
            running.join(5)
        self.finish()

    # ---- sending ---------------------------------------------------------------------------------
    def run(self):
        try:
            folder = self.service.media_folder()
            self.video = self.service.loops.video(folder, 1, 1, self.size)
            self.audio = self.service.loops.audio(folder, 1)
        except (OSError, ValueError, subprocess.SubprocessError) as exc:
            self.service.log_event("rtp_play_failed", playid=self.play_id, error=str(exc))
            self.finish()
            return
        base_wall = base_pos = base_rate = None
        next_report = 0.0
        while True:
            with self.cond:
                while self.paused and not self.done:
                    self.cond.wait()
                    base_wall = None
                if self.done or self.pos >= self.length:
                    break
                if base_wall is None or self.rebase:
                    base_wall, base_pos, base_rate, self.rebase = time.monotonic(), self.pos, self.rate, False
                wait = base_wall + (self.pos - base_pos) * TICK / base_rate - time.monotonic()
                if wait < -LATE_S:
                    # behind (a busy machine, the first picture's wait): go on from now, never in a burst
                    self.rebase = True
                    continue
                if wait > 0:
                    self.cond.wait(wait)
                    continue
                pos = self.pos
                self.pos += 1
            self.send_tick(pos)
            now = time.monotonic()
            if now >= next_report:
                for stream in self.streams:
                    stream.send_rtcp()
                next_report = now + 1.0
        with self.cond:
            ended = not self.done
        if ended:
            # a receiver that ends at the BYE reads the last packets first
            time.sleep(END_SETTLE_S)
        self.finish()

    def send_tick(self, pos):
        Gst = self.Gst
        video, audio = self.streams
        unit = self.video[pos % len(self.video)]
        off = pos * AUDIO_CHUNK % len(self.audio)
        pts = pos * TICK * Gst.SECOND
        # a picture ends at its packet with the marker; a piece of audio is one packet
        for stream, data, marker_ends in ((video, unit.bytes(), True), (audio, self.audio[off:off + AUDIO_CHUNK], False)):
            buf = Gst.Buffer.new_wrapped(data)
            buf.pts, buf.duration = int(pts), int(TICK * Gst.SECOND)
            if stream.appsrc.emit("push-buffer", buf) != Gst.FlowReturn.OK:
                continue
            timeout = Gst.SECOND
            while True:
                sample = stream.appsink.emit("try-pull-sample", timeout)
                if sample is None:
                    break
                got = sample.get_buffer()
                ok, info = got.map(Gst.MapFlags.READ)
                packet = bytes(info.data) if ok else b""
                if ok:
                    got.unmap(info)
                if len(packet) < 12:
                    continue
                stream.send_rtp(packet)
                self.sent[stream.kind] += 1
                if not marker_ends or packet[1] & 0x80:
                    break

    def finish(self):
        with self.cond:
            if self.pipeline is None:
                return
            pipeline, self.pipeline = self.pipeline, None
            self.done = True
        for stream in self.streams:
            try:
                stream.send_rtcp(bye=True)
            except OSError:
                pass
            stream.rtp.close()
            stream.rtcp.close()
        pipeline.set_state(self.Gst.State.NULL)
        self.service.log_event("rtp_play_end", playid=self.play_id, sent=dict(self.sent), at=self.pos,
                               ticks=self.length)


class PlayService:
    """The running plays by play id; a reset stops them all."""

    name = NAME

    def __init__(self):
        self.lock = threading.Lock()
        self.plays = {}
        self.server = None
        self.loops = livemedia.Loops()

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

    def open(self, play_id, host, dest, ports, start, length_s, size):
        play = Play(self, play_id, host, dest, ports, start, length_s, size)
        with self.lock:
            self.plays[play_id] = play
        self.log_event("rtp_play_open", playid=play_id, dest=dest, dest_ports=list(ports),
                       source_ports=play.source_ports, seconds=length_s)
        return play

    def get(self, play_id):
        with self.lock:
            return self.plays.get(play_id)

    def close(self, play_id):
        with self.lock:
            play = self.plays.pop(play_id, None)
        if play is not None:
            play.stop()

    def reset(self):
        with self.lock:
            plays = list(self.plays.values())
            self.plays.clear()
        for play in plays:
            play.stop()


def service(server):
    """The server's play service, added the first time it is needed."""
    return server.service_named(NAME, PlayService)
