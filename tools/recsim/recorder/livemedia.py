"""What the live channels send: loop files made once by ffmpeg, cut into access units, and the
rule records carried in them.

Each video stream of a channel has its loop file (LOOP_SECONDS of H.264, 25 fps, a key frame
each second with its parameter sets, an access unit delimiter before every picture) showing a
test pattern with the channel, stream and frame number drawn in and a block of the channel's
colour at a fixed place; each audio source its own tone as G.711 A-law at 8 kHz. Files are named
after what they show, so one made for an earlier run (the same media folder) is used again.

Rules travel in every access unit as an SEI user-data-unregistered message under RULES_UUID;
the byte form is in tools/recsim/README.md ("Rules in the stream").
"""
import os
import struct
import subprocess
import tempfile
import threading
import uuid

FPS = 25
LOOP_SECONDS = 4
LOOP_FRAMES = FPS * LOOP_SECONDS
AUDIO_RATE = 8000
FORMAT_VERSION = 1          # part of the file names: a change of the picture makes new files
DEFAULT_SIZES = ("1920x1080", "640x360", "352x288")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"

# One colour per channel, (id - 1) mod 16; the block sits at BLOCK (fractions of the picture).
CHANNEL_COLOURS = (
    (0xE0, 0x20, 0x20), (0x20, 0x60, 0xE0), (0x20, 0xA0, 0x40), (0xE0, 0xA0, 0x00),
    (0x90, 0x30, 0xC0), (0x00, 0xA0, 0xA0), (0xE0, 0x60, 0xA0), (0x60, 0x40, 0x20),
    (0x80, 0x80, 0x80), (0xA0, 0xE0, 0x20), (0x20, 0x20, 0x80), (0xE0, 0x70, 0x30),
    (0x30, 0x80, 0x80), (0x80, 0x00, 0x40), (0xC0, 0xC0, 0x60), (0x40, 0xC0, 0xE0),
)
BLOCK = (1 / 16, 1 / 8, 1 / 6, 1 / 5)            # x, y, width, height
# Audio source N sounds TONES[N - 1] Hz: whole cycles in a loop, so it joins without a click.
TONES = (500, 1000, 1500, 2000)

RULES_UUID = uuid.UUID("24d41fc9-20a8-4e35-a888-684c1c965b9e")
SHAPE_TYPES = {"rect": 1, "ellipse": 2, "line": 4, "text": 5, "polygon": 7}
MAX_RULES, MAX_SHAPES, MAX_POINTS, MAX_TEXT = 16, 8, 16, 71

_locks_lock = threading.Lock()
_locks = {}


def _lock_for(path):
    """One lock per file: streams of other channels are made side by side."""
    with _locks_lock:
        return _locks.setdefault(path, threading.Lock())


def colour(chn):
    return CHANNEL_COLOURS[(int(chn) - 1) % len(CHANNEL_COLOURS)]


def tone(src):
    return TONES[(int(src) - 1) % len(TONES)]


def parse_size(text):
    w, h = (int(v) for v in str(text).lower().split("x"))
    if not (16 <= w <= 4096 and 16 <= h <= 4096) or w % 2 or h % 2:
        raise ValueError("picture size %s" % text)
    return w, h


def _ffmpeg(target, args):
    """Runs ffmpeg into a temporary file beside target and renames it into place."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(target), suffix=".part")
    os.close(fd)
    try:
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + args + [tmp],
                       check=True, stdin=subprocess.DEVNULL, timeout=300)
        os.replace(tmp, target)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)


def video_file(folder, chn, stream, size):
    w, h = parse_size(size)
    path = os.path.join(folder, "live-v%d-ch%d-s%d-%dx%d.h264" % (FORMAT_VERSION, chn, stream, w, h))
    with _lock_for(path):
        if not os.path.exists(path):
            bx, by, bw, bh = BLOCK
            text = "CH %d  S %d  F %%{eif\\:n\\:d\\:3}" % (chn, stream)
            draw = ("drawbox=x=%d:y=%d:w=%d:h=%d:color=0x%02X%02X%02X:t=fill,"
                    "drawtext=fontfile=%s:text='%s':x=w/16:y=h*3/4:fontsize=h/12:fontcolor=white:"
                    "box=1:boxcolor=black" % ((int(w * bx), int(h * by), int(w * bw), int(h * bh))
                                              + colour(chn) + (FONT, text)))
            _ffmpeg(path, ["-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=%d" % (w, h, FPS),
                           "-frames:v", str(LOOP_FRAMES), "-vf", draw,
                           "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "main",
                           "-pix_fmt", "yuv420p", "-g", str(FPS), "-keyint_min", str(FPS),
                           "-sc_threshold", "0", "-bf", "0", "-crf", "30",
                           "-x264-params", "aud=1:repeat-headers=1", "-f", "h264"])
    return path


def audio_file(folder, src):
    path = os.path.join(folder, "live-a%d-%dhz.alaw" % (FORMAT_VERSION, tone(src)))
    with _lock_for(path):
        if not os.path.exists(path):
            _ffmpeg(path, ["-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=%d:duration=%d"
                           % (tone(src), AUDIO_RATE, LOOP_SECONDS), "-ac", "1", "-c:a", "pcm_alaw", "-f", "alaw"])
    return path


def nal_units(data):
    """The NAL units of an Annex B byte stream, without their start codes."""
    units, pos = [], data.find(b"\x00\x00\x01")
    while pos >= 0:
        start = pos + 3
        nxt = data.find(b"\x00\x00\x01", start)
        end = len(data) if nxt < 0 else nxt
        unit = data[start:end]
        if nxt >= 0 and unit.endswith(b"\x00"):     # the first zero of a four-byte start code
            unit = unit.rstrip(b"\x00")
        if unit:
            units.append(unit)
        pos = nxt
    return units


class AccessUnit:
    __slots__ = ("head", "body", "key")

    def __init__(self, head, body, key):
        self.head = head    # delimiter and parameter sets: what goes before an SEI
        self.body = body    # the picture's slices
        self.key = key

    def bytes(self, sei=None):
        return self.head + (sei or b"") + self.body


def access_units(data):
    """Cuts a loop file into its pictures at the access unit delimiters. The encoder's own SEI
    (its version text) is left out, so the only user data a stream carries is the rules'."""
    units, cur = [], None
    for nal in nal_units(data):
        kind = nal[0] & 0x1F
        if kind == 9:
            cur = {"head": [], "body": [], "key": False}
            units.append(cur)
        if cur is None or kind == 6:
            continue
        if kind in (1, 5):
            cur["body"].append(nal)
            cur["key"] = cur["key"] or kind == 5
        elif not cur["body"]:
            cur["head"].append(nal)
    sc = b"\x00\x00\x00\x01"
    return [AccessUnit(b"".join(sc + n for n in u["head"]), b"".join(sc + n for n in u["body"]), u["key"])
            for u in units if u["body"]]


class Loops:
    """Loop files cut once per process and shared by every media that sends them."""

    def __init__(self):
        self.lock = threading.Lock()
        self.cache = {}

    def video(self, folder, chn, stream, size):
        key = ("v", folder, chn, stream, size)
        with self.lock:
            if key in self.cache:
                return self.cache[key]
        with open(video_file(folder, chn, stream, size), "rb") as f:
            units = access_units(f.read())
        if not units or not units[0].key:
            raise ValueError("loop of channel %d stream %d has no key frame first" % (chn, stream))
        with self.lock:
            return self.cache.setdefault(key, units)

    def audio(self, folder, src):
        key = ("a", folder, src)
        with self.lock:
            if key in self.cache:
                return self.cache[key]
        with open(audio_file(folder, src), "rb") as f:
            data = f.read()
        with self.lock:
            return self.cache.setdefault(key, data)


# ---- rules ----------------------------------------------------------------------------------------

def _rgb(value, what):
    if not isinstance(value, (list, tuple)) or len(value) != 3 or any(not 0 <= int(v) <= 255 for v in value):
        raise ValueError("%s: three values 0..255" % what)
    return bytes(int(v) for v in value)


def _u16(value, what):
    v = int(value)
    if not 0 <= v <= 0xFFFF:
        raise ValueError("%s out of range" % what)
    return struct.pack(">H", v)


def _shape(shape):
    kind = SHAPE_TYPES.get(shape.get("type"))
    if kind is None:
        raise ValueError("shape type %r" % shape.get("type"))
    fill = shape.get("fill")
    paint = (_rgb(shape.get("line", (255, 255, 255)), "line") + bytes([min(255, int(shape.get("width", 1)))])
             + bytes([0 if fill is None else 1]) + (b"\x00\x00\x00" if fill is None else _rgb(fill, "fill")))
    if kind == 5:
        text = str(shape.get("text", "")).encode("latin-1", "replace")[:MAX_TEXT]
        x, y = shape.get("at", (0, 0))
        body = (_u16(x, "x") + _u16(y, "y") + _u16(shape.get("size", 12), "size") + _u16(shape.get("weight", 5), "weight")
                + _rgb(shape.get("color", (255, 255, 255)), "color") + text)
    elif kind == 7:
        points = shape.get("points", [])[:MAX_POINTS]
        body = bytes([len(points)]) + b"".join(_u16(x, "x") + _u16(y, "y") for x, y in points) + paint
    else:
        (x1, y1), (x2, y2) = shape["points"][:2]
        body = _u16(x1, "x1") + _u16(y1, "y1") + _u16(x2, "x2") + _u16(y2, "y2") + paint
    return bytes([kind, len(body)]) + body


def rules_payload(rules):
    """The byte form of a channel's rules (README, "Rules in the stream"), UUID first."""
    rules = list(rules or [])[:MAX_RULES]
    out = [RULES_UUID.bytes, bytes([1, len(rules)])]
    for rule in rules:
        shapes = list(rule.get("shapes", []))[:MAX_SHAPES]
        out.append(_u16(rule.get("width", 704), "width") + _u16(rule.get("height", 576), "height") + bytes([len(shapes)]))
        out.extend(_shape(s) for s in shapes)
    return b"".join(out)


def escape_emulation(rbsp):
    """Inserts the emulation prevention bytes a NAL unit payload needs."""
    out, zeros = bytearray(), 0
    for b in rbsp:
        if zeros >= 2 and b <= 3:
            out.append(3)
            zeros = 0
        out.append(b)
        zeros = zeros + 1 if b == 0 else 0
    return bytes(out)


def sei_nal(payload):
    """An SEI NAL unit (with its start code) holding one user-data-unregistered message."""
    size, head = len(payload), bytearray([5])
    while size >= 255:
        head.append(255)
        size -= 255
    head.append(size)
    return b"\x00\x00\x00\x01\x06" + escape_emulation(bytes(head) + payload + b"\x80")
