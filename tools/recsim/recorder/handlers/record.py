"""The recorder's recordings: its record-manager capabilities, a catalogue of recordings and
pictures, and the download service that hands a recording's bytes to a client.

Capabilities come from the state's "record.cap" over the defaults below; "rec_event" or
"snap_event" set to null leave RecEvent or SnapEvent out of the answer.

The catalogue ("record.recordings", "record.pictures") names each recording by channel, UTC
start second, duration and kind; its MP4 file (H.264) and each picture (JPEG) are made with
ffmpeg from a test pattern the first time they are needed (a picture's "res" and "pad_to", the exact
size that comment segments fill it to, shape it), in "record.media_dir" (default:
"media" beside the request log), each written whole and renamed into place. Sizes and
durations reported are the files' own.

The download service: Download/Start opens it on 127.0.0.1 at the asked port (0 picks a free
one; the recorder's own main port serves it there), GetCurDownLoadPort reports the port,
Download/Keeplive extends its life by "record.download_lapse_s", Download/Stop or a lapse closes
it. "GET /download/record?chnid=C&starttime=S&endtime=E&packsize=P&recordid=R" (S and E in the
client's time base: UTC seconds + 28800; R 0 for any) answers with the bytes of the recording of
channel C that covers S..E, 404 when none does. Requests go through the recorder's own pipeline,
so they are logged and misbehaviours apply.
"""
import calendar
import copy
import os
import socket
import subprocess
import tempfile
import threading
import time
import types
import urllib.parse

from . import handler
from .channels import BadRequest, number
from .. import httpwire

CLIENT_TIME_BASE = 28800
DOWNLOAD_PATH = "/download/record"


def _utc(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def _rec(rid, chn, start, duration, kind, locked=False):
    return {"id": rid, "chn": chn, "start": _utc(start), "duration": duration, "kind": kind, "locked": locked}


DEFAULTS = {
    "cap": {
        "rec_aud": True, "start_anr": False, "holiday": True, "holiday_num": 32,
        "mode_opt": "auto,start,stop", "mode": "auto", "stream_opt": "main_pri,2nd_pri", "stream": "main_pri",
        "thumbnail": True, "slow_recover": False, "max_cut_play": 4, "query_event": True,
        "rec_event": "motive,pin,trip_line,region_invasion,usrdef_1,usrdef_2",
        "snap_event": "manual,timer,md,pin,trip_line,shade",
    },
    "download_lapse_s": 60,
    # Two channels, days of July 2023 and the day summer time ends (29 October 2023, 01:00 UTC:
    # local 02:00-03:00 comes twice); times are UTC.
    "recordings": [
        _rec(1, 1, "2023-07-03 06:00:00", 12, "timer"),
        _rec(2, 1, "2023-07-03 06:10:00", 20, "motive", locked=True),
        _rec(3, 2, "2023-07-14 09:30:00", 15, "manual"),
        _rec(4, 2, "2023-07-21 18:00:00", 25, "trip_line"),
        _rec(5, 1, "2023-07-28 12:00:00", 10, "usrdef_3"),
        _rec(6, 1, "2023-10-29 00:30:00", 18, "timer"),     # local 02:30 in summer time: " DST"
        _rec(7, 1, "2023-10-29 01:30:00", 14, "motive"),    # local 02:30 again, standard time
    ],
    "pictures": [
        {"id": 1, "chn": 1, "time": _utc("2023-07-03 06:00:05"), "kind": "timer"},
        {"id": 2, "chn": 2, "time": _utc("2023-07-14 09:30:02"), "kind": "manual"},
    ],
}

_lock = threading.Lock()          # media making and the service's life
_service = {"obj": None}


def section(rec):
    """The state's "record" over the defaults (a copy); call under the recorder's lock."""
    out = copy.deepcopy(DEFAULTS)
    given = rec.data.get("record")
    if isinstance(given, dict):
        for key, value in given.items():
            if key == "cap" and isinstance(value, dict):
                out["cap"].update(copy.deepcopy(value))
            else:
                out[key] = copy.deepcopy(value)
    return out


def _tf(value):
    return "true" if value else "false"


# ---- capabilities -----------------------------------------------------------------------------

@handler("record.cap")
def cap(call):
    rec = call.recorder
    with rec.lock:
        c = section(rec)["cap"]
    return {"cap": {
        "rec_aud": _tf(c["rec_aud"]), "start_anr": _tf(c["start_anr"]), "holiday": _tf(c["holiday"]),
        "holiday_num": int(c["holiday_num"]), "mode_opt": c["mode_opt"], "mode": c["mode"],
        "stream_opt": c["stream_opt"], "stream": c["stream"], "thumbnail": _tf(c["thumbnail"]),
        "slow_recover": _tf(c["slow_recover"]), "max_cut_play": int(c["max_cut_play"]),
        "query_event": _tf(c["query_event"]),
        "has_rec_event": c["rec_event"] is not None, "rec_event": c["rec_event"] or "",
        "has_snap_event": c["snap_event"] is not None, "snap_event": c["snap_event"] or "",
    }}


# ---- the catalogue and its media ----------------------------------------------------------------

def summer_time(rec, utc):
    """Whether the recorder's summer time is in force at that UTC second (the state's rule, last-week rules)."""
    summer = rec.data.get("summer", {})
    if not summer.get("enable"):
        return False
    year = time.gmtime(utc).tm_year
    std = int(summer.get("utc_offset_minutes", 0)) * 60
    shift = int(summer.get("offset", 60)) * 60

    def last_sunday(month, hhmm):
        nxt = calendar.timegm((year + (month == 12), month % 12 + 1, 1, 0, 0, 0))
        day = nxt - 86400
        while time.gmtime(day).tm_wday != 6:
            day -= 86400
        h, m = (int(x) for x in hhmm.split(":"))
        return day + h * 3600 + m * 60

    begin = last_sunday(int(summer["begin"]["month"]), summer["begin"]["time"]) - std
    end = last_sunday(int(summer["end"]["month"]), summer["end"]["time"]) - std - shift
    return begin <= utc < end


def local_text(rec, utc):
    """The recorder's local time of a UTC second; " DST" marks summer time inside the repeated hour."""
    std = int(rec.data.get("summer", {}).get("utc_offset_minutes", 0)) * 60
    shift = int(rec.data.get("summer", {}).get("offset", 60)) * 60
    dst = summer_time(rec, utc)
    text = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(utc + std + (shift if dst else 0)))
    if dst and not summer_time(rec, utc + shift):
        text += " DST"
    return text


@handler("record.local2utc")
def local_to_utc(call):
    """SwitchSysTime local2utc: a local time text as UTC; in the repeated hour " DST" names the
    summer-time pass, a text without it the standard-time one."""
    rec, env = call.recorder, call.envelope
    text = (env.text("Time") or "").strip()
    if env.text("SwitchMode") != "local2utc":
        return rec.code("bad_param")
    dst_mark = text.endswith(" DST")
    base = text.replace(" DST", "").replace("T", " ").split(".")[0]
    try:
        naive = _utc(base)
    except ValueError:
        return rec.code("bad_param")
    with rec.lock:
        std = int(rec.data.get("summer", {}).get("utc_offset_minutes", 0)) * 60
        shift = int(rec.data.get("summer", {}).get("offset", 60)) * 60
        wanted = base + (" DST" if dst_mark else "")
        hits = [u for u in (naive - std - shift, naive - std) if local_text(rec, u) == wanted]
    utc = hits[0] if hits else naive - std
    return {"utc": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(utc)), "stamp": utc}


def media_dir(call, sec):
    if sec.get("media_dir"):
        return sec["media_dir"]
    log_path = getattr(call.server.log, "path", None)
    base = os.path.dirname(os.path.abspath(log_path)) if log_path else tempfile.gettempdir()
    return os.path.join(base, "media")


def server_media_dir(server):
    """The media folder for a service that has no call at hand."""
    with server.recorder.lock:
        sec = section(server.recorder)
    return media_dir(types.SimpleNamespace(server=server), sec)


def _make(target, args, finish=None):
    """Runs ffmpeg into a temporary file beside target (then finish on it) and renames it into place."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(target), suffix=os.path.splitext(target)[1])
    os.close(fd)
    try:
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + args + [tmp],
                       check=True, stdin=subprocess.DEVNULL, timeout=120)
        if finish is not None:
            finish(tmp)
        os.replace(tmp, target)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)


def recording_file(directory, item):
    path = os.path.join(directory, "rec-%d-ch%d.mp4" % (item["id"], item["chn"]))
    with _lock:
        if not os.path.exists(path):
            _make(path, ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", str(int(item["duration"])),
                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                         "-g", "25", "-movflags", "+faststart"])
    return path


def pad_jpeg(path, size):
    """Grows a JPEG to exactly size bytes with comment segments after its start marker."""
    with open(path, "rb") as f:
        data = f.read()
    need = size - len(data)
    if data[:2] != b"\xff\xd8" or need < 0 or 0 < need < 4:
        raise ValueError("cannot pad %d bytes to %d" % (len(data), size))
    segments = []
    while need > 0:
        take = min(need, 65537)            # marker, length and at most 65533 bytes
        if 0 < need - take < 4:
            take -= 4
        segments.append(b"\xff\xfe" + (take - 2).to_bytes(2, "big") + b"\x00" * (take - 4))
        need -= take
    with open(path, "wb") as f:
        f.write(data[:2] + b"".join(segments) + data[2:])


def picture_file(directory, item):
    """The picture's JPEG: item "res" ("640x360" by default), padded to "pad_to" bytes when given."""
    path = os.path.join(directory, "pic-%d-ch%d.jpg" % (item["id"], item["chn"]))
    pad = item.get("pad_to")
    with _lock:
        if not os.path.exists(path):
            _make(path, ["-f", "lavfi", "-i", "testsrc2=size=%s:rate=1" % item.get("res", "640x360"), "-frames:v", "1"],
                  (lambda tmp: pad_jpeg(tmp, int(pad))) if pad else None)
    return path


# ---- the download service ---------------------------------------------------------------------------

class DownloadService:
    """The download listener: requests go through the recorder's own pipeline."""
    name = "download"

    def __init__(self, server, port, lapse):
        self.server = server
        self.lapse = lapse
        self.port = port
        self.deadline = time.monotonic() + lapse
        self.stopped = threading.Event()
        self.listener = None
        if port != 0 and server.listeners and port == server.listeners[0].port:
            return                      # the main listener serves it
        self.listener = _Listener(port)
        self.port = self.listener.port
        threading.Thread(target=self._accept, daemon=True).start()

    def keep(self):
        self.deadline = time.monotonic() + self.lapse

    def alive(self):
        if not self.stopped.is_set() and time.monotonic() >= self.deadline:
            self.stop()
        return not self.stopped.is_set()

    def _accept(self):
        while not self.stopped.is_set() and not self.server.stop_event.is_set():
            if not self.alive():
                break
            try:
                conn, peer = self.listener.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            threading.Thread(target=self.server.serve, args=(conn, peer, self.listener), daemon=True).start()

    def stop(self):
        self.stopped.set()
        if self.listener is not None:
            try:
                self.listener.sock.close()
            except OSError:
                pass

    def reset(self):
        self.stop()


class _Listener:
    name = "download"
    tls_context = None

    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]


def running():
    svc = _service["obj"]
    return svc if svc is not None and svc.alive() else None


@handler("record.download_start")
def download_start(call):
    rec, env = call.recorder, call.envelope
    try:
        port = number(env.text("Port"))
        if not 0 <= port <= 65535:
            raise BadRequest(port)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        lapse = float(section(rec)["download_lapse_s"])
    with _lock:
        old = _service["obj"]
        if old is not None:
            old.stop()
        try:
            svc = DownloadService(call.server, port, lapse)
        except OSError:
            _service["obj"] = None
            return rec.code("bad_param")
        _service["obj"] = svc
        if svc not in call.server.services:
            call.server.services[:] = [s for s in call.server.services if getattr(s, "name", "") != "download"]
            call.server.services.append(svc)
    return 0


@handler("record.download_keep")
def download_keep(call):
    svc = running()
    if svc is None:
        return call.recorder.code("bad_param")
    svc.keep()
    return 0


@handler("record.download_stop")
def download_stop(call):
    svc = _service["obj"]
    if svc is not None:
        svc.stop()
    return 0


@handler("record.download_port")
def download_port(call):
    svc = running()
    return {"port": svc.port if svc is not None else 0}


@handler("record.fetch")
def fetch(call):
    if running() is None:
        return httpwire.Answer(404, b"")
    rec = call.recorder
    query = urllib.parse.parse_qs(call.request.query)
    try:
        chn = number(query.get("chnid", [None])[0])
        start = number(query.get("starttime", [None])[0]) - CLIENT_TIME_BASE
        end = number(query.get("endtime", [None])[0]) - CLIENT_TIME_BASE
        rid = number(query.get("recordid", ["0"])[0])
        if end < start:
            raise BadRequest("span")
    except BadRequest:
        return httpwire.Answer(400, b"")
    with rec.lock:
        sec = section(rec)
    found = next((r for r in sec["recordings"]
                  if r["chn"] == chn and (rid == 0 or r["id"] == rid)
                  and r["start"] <= start and end <= r["start"] + r["duration"]), None)
    if found is None:
        return httpwire.Answer(404, b"")
    with open(recording_file(media_dir(call, sec), found), "rb") as f:
        data = f.read()
    return httpwire.Answer(200, data, [("Content-Type", "video/mp4")])
