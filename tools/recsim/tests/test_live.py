"""The live channels of the RTSP service, with Debian's ffmpeg and ffprobe as independent clients:
addresses handed out play over TCP and UDP at their sizes, the pictures and tones are what the
README says, authentication follows the state, offline channels are refused, and the stream
faults (stall, resume, drop, stop and start) act on the wire."""
import base64
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import uuid
import wave
import xml.etree.ElementTree as ET

import numpy

from harness import Recsim
from test_camera import CAMERA_STATE, credential_doc
from test_login import Client, envelope, login_credential

SIZES = ["320x180", "192x108", "176x144"]
PASSWORD = "Demo@1234"
RULES_UUID = uuid.UUID("24d41fc9-20a8-4e35-a888-684c1c965b9e")
TONES = {1: 500, 2: 1000}
COLOURS = {1: (0xE0, 0x20, 0x20), 2: (0x20, 0x60, 0xE0)}
RULES = [{"width": 704, "height": 576, "shapes": [
    {"type": "rect", "points": [[10, 20], [300, 200]], "line": [255, 0, 0], "width": 2},
    {"type": "polygon", "points": [[0, 0], [256, 0], [256, 3]], "line": [0, 0, 3], "width": 1, "fill": [0, 0, 0]},
    {"type": "text", "at": [10, 10], "text": "Gate", "size": 12, "weight": 5, "color": [255, 255, 0]}]}]
STATE = {
    "live": {"sizes": SIZES},
    "channels": [
        {"id": 1, "name": "One", "online": True},
        {"id": 2, "name": "Two", "online": True, "dev": {"encnum": 3, "audenc": 2}},
        {"id": 3, "name": "Rules", "online": True, "rules": RULES},
        {"id": 4, "name": "Down", "online": False},
        {"id": 5, "name": "Empty", "empty": True},
    ],
}
TIMEOUT = 30


def run(cmd, timeout=TIMEOUT):
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)


def with_credential(url, user="admin", password=PASSWORD):
    return url.replace("rtsp://", "rtsp://%s:%s@" % (user, password.replace("@", "%40")), 1)


def probe(url, transport):
    out = run(["ffprobe", "-v", "error", "-rtsp_transport", transport, "-show_entries",
               "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate", "-of", "json", url])
    return json.loads(out.stdout or b"{}").get("streams", []), out.stderr.decode(errors="replace")


def describe(port, path, auth=None, host="127.0.0.1"):
    """The status of a plain DESCRIBE; auth is (scheme, user, password), Digest answered with
    the nonce of a first refusal on the same connection."""
    url = "rtsp://%s:%d%s" % (host, port, path)
    with socket.create_connection((host, port), timeout=10) as sock:
        def ask(cseq, extra=""):
            sock.sendall(("DESCRIBE %s RTSP/1.0\r\nCSeq: %d\r\nAccept: application/sdp\r\n%s\r\n"
                          % (url, cseq, extra)).encode())
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = sock.recv(4096)
                if not chunk:
                    break
                head += chunk
            text = head.decode("latin-1")
            length = re.search(r"(?im)^Content-Length:\s*(\d+)", text)
            rest = len(head.partition(b"\r\n\r\n")[2])
            if length:
                need = int(length.group(1)) - rest
                while need > 0:
                    chunk = sock.recv(need)
                    if not chunk:
                        break
                    need -= len(chunk)
            return int(text.split(" ", 2)[1]), text
        if auth is None:
            return ask(1)[0]
        scheme, user, password = auth
        if scheme == "basic":
            return ask(1, "Authorization: Basic %s\r\n" % base64.b64encode(
                ("%s:%s" % (user, password)).encode()).decode())[0]
        status, text = ask(1)
        m = re.search(r'(?im)^WWW-Authenticate: Digest realm="([^"]*)", nonce="([^"]*)"', text)
        if status != 401 or not m:
            return status
        realm, nonce = m.groups()
        ha1 = hashlib.md5(("%s:%s:%s" % (user, realm, password)).encode()).hexdigest()
        ha2 = hashlib.md5(("DESCRIBE:%s" % url).encode()).hexdigest()
        response = hashlib.md5(("%s:%s:%s" % (ha1, nonce, ha2)).encode()).hexdigest()
        return ask(2, 'Authorization: Digest username="%s", realm="%s", nonce="%s", uri="%s", response="%s"\r\n'
                   % (user, realm, nonce, url, response))[0]


def rgb_frames(source, size, count=None, transport=None):
    """Decoded pictures as arrays (ffmpeg writes raw RGB)."""
    w, h = (int(v) for v in size.split("x"))
    cmd = ["ffmpeg", "-v", "error"] + (["-rtsp_transport", transport] if transport else []) + ["-i", source]
    cmd += (["-frames:v", str(count)] if count else []) + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"]
    raw = run(cmd).stdout
    n = len(raw) // (w * h * 3)
    return numpy.frombuffer(raw[:n * w * h * 3], numpy.uint8).reshape(n, h, w, 3).astype(numpy.float64)


def psnr(a, b):
    mse = numpy.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse)


def unescape(nal):
    return re.sub(b"\x00\x00\x03", b"\x00\x00", nal)


def user_data(stream):
    """Per access unit of an Annex B stream: the payloads of its user-data-unregistered SEI."""
    units = []
    for nal in re.split(b"\x00\x00\x01", stream)[1:]:
        nal = nal.rstrip(b"\x00")
        kind = nal[0] & 0x1F if nal else None
        if kind == 9:
            units.append([])
        elif kind == 6 and units:
            body, pos = unescape(nal[1:]), 0
            ptype, size = 0, 0
            while body[pos] == 255:
                ptype += 255
                pos += 1
            ptype += body[pos]
            pos += 1
            while body[pos] == 255:
                size += 255
                pos += 1
            size += body[pos]
            pos += 1
            if ptype == 5:
                units[-1].append(body[pos:pos + size])
    return units


def read_rules(payload):
    """The rules' byte form as the README gives it, read independently."""
    assert payload[:16] == RULES_UUID.bytes and payload[16] == 1
    pos, rules = 18, []
    for _ in range(payload[17]):
        w, h, n = int.from_bytes(payload[pos:pos + 2], "big"), int.from_bytes(payload[pos + 2:pos + 4], "big"), payload[pos + 4]
        pos += 5
        shapes = []
        for _ in range(n):
            kind, length = payload[pos], payload[pos + 1]
            shapes.append((kind, payload[pos + 2:pos + 2 + length]))
            pos += 2 + length
        rules.append((w, h, shapes))
    assert pos == len(payload)
    return rules


class Ffmpeg:
    """An ffmpeg reading a stream to nowhere, in the background."""

    def __init__(self, url, transport="tcp", extra=()):
        self.proc = subprocess.Popen(["ffmpeg", "-v", "error", "-rtsp_transport", transport] + list(extra)
                                     + ["-i", url, "-f", "null", "-"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        self.proc.stderr.close()


class LiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="recsim-live-")
        state = os.path.join(cls.tmp, "state.json")
        with open(state, "w") as f:
            json.dump(STATE, f)
        # one recorder for the whole class, which outlasts the harness's usual lifetime on a
        # busy machine
        cls.rec = Recsim("--state", state, "--max-lifetime", "900")
        cls.port = cls.rec.ports["rtsp"]
        cls.c = Client(cls.rec.port)

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.rec.control("reset", {})
        code, _, (_, cred, authid) = self.c.login("admin", PASSWORD)
        self.assertEqual(code, 0)
        self.block = ("admin", cred, authid)

    def ffmpeg(self, *args, **kw):
        f = Ffmpeg(*args, **kw)
        self.addCleanup(f.stop)
        return f

    def post(self, path, request):
        status, text = self.c.post(path, envelope(*self.block, request))
        self.assertEqual(status, 200, text)
        return ET.fromstring(text)

    def live_url(self, chn, enc=1, audio=(), trans="tcp"):
        request = "<NvrChnID>%d</NvrChnID><TransType>%s</TransType><VideoList num=\"1\"><EncID>%d</EncID></VideoList>" \
                  % (chn, trans, enc)
        if audio:
            request += "<AudioList num=\"%d\">%s</AudioList>" % (len(audio), "".join("<SrcID>%d</SrcID>" % a for a in audio))
        root = self.post("/nvrcgi/chnmange/GetRtspUrlRealStream", "<GetRtspUrlRealStreamReq>%s</GetRtspUrlRealStreamReq>"
                         % request)
        self.assertEqual(root.tag, "GetRtspUrlRealStreamResp", ET.tostring(root))
        self.assertEqual(int(root.findtext("Port")), self.port)
        return root.findtext("RtspUrl")

    def replay_url(self):
        root = self.post("/nvrcgi/record/PlayTask/Create",
                         "<PlayTaskCreateReq><AddChnPlayCondType>more</AddChnPlayCondType></PlayTaskCreateReq>")
        task = int(root.findtext("TaskID"))
        root = self.post("/nvrcgi/record/GetRtspUrlReplay",
                         "<GetRtspUrlReplayReq><TaskID>%d</TaskID><NvrChnID>1</NvrChnID></GetRtspUrlReplayReq>" % task)
        return root.findtext("RtspUrl")

    def sessions(self):
        return self.rec.control("rtsp/sessions")["sessions"]

    def wait_for(self, predicate, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.2)
        return predicate()

    def playing(self, chn):
        """The sessions of a channel, once one of them took packets."""
        return self.wait_for(lambda: [s for s in self.sessions() if s["chn"] == chn and (s["packets"] or 0) > 0])

    # ---- streams ------------------------------------------------------------------------------
    def test_each_stream_of_two_channels_plays_over_tcp_and_udp(self):
        cases = [(chn, enc, trans) for chn, encs in ((1, (1, 2)), (2, (1, 2, 3))) for enc in encs
                 for trans in ("tcp", "udp")]
        audio = {1: [1], 2: [1, 2]}
        urls = {c: self.live_url(c[0], c[1], audio[c[0]], "tcp" if c[2] == "tcp" else "udp_unicast") for c in cases}
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            found = dict(zip(cases, pool.map(lambda c: probe(with_credential(urls[c]), c[2]), cases)))
        for (chn, enc, trans), (streams, err) in found.items():
            with self.subTest(chn=chn, enc=enc, transport=trans):
                self.assertTrue(urls[(chn, enc, trans)].endswith("/live/chn%d/enc%d/audio%s" % (
                    chn, enc, "_".join(str(a) for a in audio[chn]))))
                video = [s for s in streams if s["codec_type"] == "video"]
                sound = [s for s in streams if s["codec_type"] == "audio"]
                self.assertEqual(len(video), 1, err)
                self.assertEqual((video[0]["codec_name"], "%dx%d" % (video[0]["width"], video[0]["height"]),
                                  video[0]["r_frame_rate"]), ("h264", SIZES[enc - 1], "25/1"))
                self.assertEqual([(s["codec_name"], s["sample_rate"]) for s in sound],
                                 [("pcm_alaw", "8000")] * len(audio[chn]))

    def test_picture_shows_the_channel_block_and_a_running_frame_number(self):
        url = with_credential(self.live_url(2, 1))
        got = rgb_frames(url, SIZES[0], count=13, transport="tcp")
        self.assertEqual(len(got), 13)
        media = os.path.join(self.rec.dir, "media")
        loops = {c: rgb_frames(os.path.join(media, "live-v1-ch%d-s1-%s.h264" % (c, SIZES[0])), SIZES[0])
                 for c in (1, 2)}
        self.assertEqual(len(loops[2]), 100)
        w, h = (int(v) for v in SIZES[0].split("x"))
        at = []
        for grab in (got[0], got[12]):
            scores = [psnr(grab, frame) for frame in loops[2]]
            best = int(numpy.argmax(scores))
            at.append(best)
            self.assertGreater(scores[best], 30)
            # another channel's picture of the same moment differs in its block and its text
            self.assertLess(psnr(grab, loops[1][best]), scores[best] - 6)
            block = grab[int(h / 8) + 4:int(h / 8 + h / 5) - 4, int(w / 16) + 4:int(w / 16 + w / 6) - 4]
            self.assertTrue(numpy.allclose(block.mean(axis=(0, 1)), COLOURS[2], atol=12), block.mean(axis=(0, 1)))
        self.assertEqual((at[1] - at[0]) % 100, 12)
        # ImageMagick agrees with the match
        a, b = os.path.join(self.tmp, "grab.png"), os.path.join(self.tmp, "loop.png")
        for path, frame in ((a, got[12]), (b, loops[2][at[1]])):
            with open(path + ".rgb", "wb") as f:
                f.write(frame.astype(numpy.uint8).tobytes())
            run(["convert", "-size", SIZES[0], "-depth", "8", "rgb:%s.rgb" % path, path])
        out = run(["compare", "-metric", "PSNR", a, b, "null:"])
        self.assertGreater(float(out.stderr.split()[0]), 30, out.stderr)

    def test_second_audio_source_sounds_its_tone(self):
        url = with_credential(self.live_url(2, 2, [1, 2]))
        wav = os.path.join(self.tmp, "source2.wav")
        out = run(["ffmpeg", "-v", "error", "-y", "-rtsp_transport", "tcp", "-i", url, "-map", "0:a:1",
                   "-t", "1", wav])
        self.assertEqual(out.returncode, 0, out.stderr)
        with wave.open(wav) as w:
            self.assertEqual((w.getframerate(), w.getnchannels()), (8000, 1))
            samples = numpy.frombuffer(w.readframes(w.getnframes()), numpy.int16)
        self.assertGreater(len(samples), 4000)
        spectrum = numpy.abs(numpy.fft.rfft(samples * numpy.hanning(len(samples))))
        peak = numpy.fft.rfftfreq(len(samples), 1 / 8000)[int(numpy.argmax(spectrum))]
        self.assertAlmostEqual(peak, TONES[2], delta=10)

    def test_rules_ride_in_every_access_unit_of_their_channel_only(self):
        for chn, want in ((3, RULES), (1, None)):
            with self.subTest(chn=chn):
                url = with_credential(self.live_url(chn))
                out = run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-show_frames", "-select_streams", "v",
                           "-read_intervals", "%+#30", "-show_entries", "frame=side_data_list", "-of", "json", url])
                frames = json.loads(out.stdout)["frames"]
                self.assertGreaterEqual(len(frames), 25)
                sei = [any("User Data Unregistered" in d.get("side_data_type", "") for d in f.get("side_data_list", []))
                       for f in frames]
                self.assertEqual(sei, [want is not None] * len(frames))
                es = os.path.join(self.tmp, "chn%d.h264" % chn)
                run(["ffmpeg", "-v", "error", "-y", "-rtsp_transport", "tcp", "-i", url, "-map", "0:v", "-c", "copy",
                     "-frames:v", "30", "-f", "h264", es])
                with open(es, "rb") as f:
                    units = user_data(f.read())
                self.assertGreaterEqual(len(units), 25)
                ours = [[p for p in u if p[:16] == RULES_UUID.bytes] for u in units]
                if want is None:
                    self.assertEqual(ours, [[]] * len(units))
                    continue
                self.assertTrue(all(len(p) == 1 for p in ours), [len(p) for p in ours])
                (w, h, shapes), = read_rules(ours[0][0])
                self.assertEqual((w, h), (704, 576))
                self.assertEqual([k for k, _ in shapes], [1, 7, 5])
                rect, poly, text = (body for _, body in shapes)
                self.assertEqual(rect, bytes.fromhex("000a0014012c00c8") + bytes([255, 0, 0, 2, 0, 0, 0, 0]))
                # zero runs that need emulation prevention come back whole
                self.assertEqual(poly, bytes([3]) + bytes.fromhex("00000000" "01000000" "01000003")
                                 + bytes([0, 0, 3, 1, 1, 0, 0, 0]))
                self.assertEqual(text, bytes.fromhex("000a000a000c0005") + bytes([255, 255, 0]) + b"Gate")

    def test_camera_address_plays(self):
        cam = Recsim("--state", CAMERA_STATE)
        self.addCleanup(cam.stop)
        cam.control("state", {"live": {"sizes": SIZES}, "rtsp": {"advertised_host": "127.0.0.2"}})
        client = Client(cam.port)
        status, text = client.post("//vxsapi//link//authenticationid", "<contentroot><authenticationidreq version=\"1.0\">"
                                   "<keepalivesup>true</keepalivesup></authenticationidreq></contentroot>")
        authid = ET.fromstring(text).findtext("authenticationid")
        doc = credential_doc("admin", login_credential("admin", PASSWORD, authid, False), authid)
        self.assertEqual(client.statuscode("//vxsapi//security//login", doc)[0], 0)
        status, text = client.post("//vxsapi//video//1//rtspinfo//2", credential_doc(
            "admin", login_credential("admin", PASSWORD, authid, False), authid,
            "<videortspparam><transtype>rtp_tcp</transtype><audiolist><chnid>1</chnid></audiolist></videortspparam>"))
        url = ET.fromstring(text).findtext("url")
        self.assertEqual(url, "rtsp://127.0.0.2:%d/video1/2/audio1" % cam.ports["rtsp"])
        streams, err = probe(with_credential(url.replace("127.0.0.2", "127.0.0.1")), "tcp")
        self.assertEqual(sorted((s["codec_name"], s.get("width")) for s in streams),
                         [("h264", 192), ("pcm_alaw", None)], err)

    def test_advertised_host_names_live_and_playback_addresses(self):
        self.rec.control("state", {"rtsp": {"advertised_host": "127.0.0.2"}})
        for url in (self.live_url(1), self.replay_url()):
            self.assertRegex(url, r"^rtsp://127\.0\.0\.2:%d/" % self.port)
        self.rec.control("reset", {})
        self.setUp()
        self.assertTrue(self.live_url(1).startswith("rtsp://127.0.0.1:%d/" % self.port))

    # ---- authentication ------------------------------------------------------------------------
    def test_authentication_follows_the_method_and_the_users(self):
        live, replay = "/live/chn1/enc1", self.replay_url().split("%d" % self.port, 1)[1]
        right, wrong = ("admin", PASSWORD), ("admin", "Wrong@1234")
        #        method          credential     Basic  Digest
        table = [("none",         right,         200, 200),
                 ("none",         wrong,         200, 200),
                 ("none",         None,          200, 200),
                 ("basic/digest", right,         200, 200),
                 ("basic/digest", wrong,         401, 401),
                 ("basic/digest", None,          401, 401),
                 ("digest",       right,         401, 200),
                 ("digest",       wrong,         401, 401),
                 ("digest",       None,          401, 401)]
        for method, cred, basic, digest in table:
            self.rec.control("state", {"security": {"rtsp": {"method": method}}})
            for path in (live, replay):
                for scheme, want in (("basic", basic), ("digest", digest)):
                    with self.subTest(method=method, cred=cred and cred[1], path=path, scheme=scheme):
                        auth = (scheme,) + cred if cred else None
                        self.assertEqual(describe(self.port, path, auth), want)
        # a user the state adds plays; one it disables does not
        self.rec.control("state", {"security": {"rtsp": {"method": "basic/digest"}}, "users": [
            {"name": "admin", "password": PASSWORD, "role": "administrator"},
            {"name": "guest", "password": "Guest@1234", "role": "viewer"},
            {"name": "old", "password": "Old@12345", "role": "viewer", "disable": True}]})
        self.assertEqual(describe(self.port, live, ("digest", "guest", "Guest@1234")), 200)
        self.assertEqual(describe(self.port, live, ("digest", "old", "Old@12345")), 401)
        with open(self.rec.log_path, encoding="utf-8") as f:
            text = f.read()
        for secret in (PASSWORD, "Wrong@1234", "Guest@1234"):
            self.assertNotIn(secret, text)
        refused = [e for e in map(json.loads, text.splitlines()) if e.get("event") == "rtsp_auth"
                   and e["result"] == "refused" and e.get("scheme") == "basic"]
        self.assertTrue(refused and all(e["user"] == "admin" for e in refused))

    def test_offline_empty_and_unknown_channels_are_refused(self):
        cred = ("digest", "admin", PASSWORD)
        for path, want in (("/live/chn4/enc1", 503), ("/live/chn5/enc1", 503), ("/live/chn99/enc1", 404),
                           ("/live/chn1/enc3", 404), ("/live/chn1/enc1/audio2", 404), ("/video1/1", 404)):
            with self.subTest(path=path):
                self.assertEqual(describe(self.port, path, cred), want)
        self.assertEqual(describe(self.port, "/live/chn1/enc1", cred), 200)

    def test_an_address_plays_again_at_once_after_its_reader_left(self):
        # a client restarting a stream asks while the last media still winds down
        cred = ("digest", "admin", PASSWORD)
        self.assertEqual([describe(self.port, "/live/chn1/enc1", cred) for _ in range(40)], [200] * 40)

    # ---- faults --------------------------------------------------------------------------------
    def test_stall_stops_packets_and_resume_restarts_them(self):
        url = with_credential(self.live_url(1))
        steady = self.ffmpeg(url, extra=["-timeout", "20000000"])
        self.assertTrue(self.playing(1), steady.proc.stderr)
        self.rec.control("rtsp/stall", {"chn": 1})

        def settled():
            # what was queued before the stall may still go out
            first = self.sessions()[0]["packets"]
            time.sleep(1.0)
            return first if self.sessions()[0]["packets"] == first else None
        before = self.wait_for(settled)
        self.assertIsNotNone(before)
        time.sleep(1.5)
        self.assertEqual(self.sessions()[0]["packets"], before)
        self.assertTrue(self.sessions()[0]["stalled"])
        # a reader with a short read time-out gives up; the session stays for the others
        short = self.ffmpeg(url, extra=["-timeout", "1500000"])
        self.assertIsNotNone(short.wait(TIMEOUT), "ffmpeg's read time-out did not fire")
        self.assertNotEqual(short.proc.returncode, 0)
        self.rec.control("rtsp/resume", {"chn": 1})
        self.assertTrue(self.wait_for(lambda: self.sessions()[0]["packets"] > before + 10))
        self.assertIsNone(steady.proc.poll())
        # a stall for a time ends by itself
        self.rec.control("rtsp/stall", {"chn": 1, "ms": 1000})
        time.sleep(0.3)
        paused = self.sessions()[0]["packets"]
        self.assertTrue(self.wait_for(lambda: self.sessions()[0]["packets"] > paused + 10))

    def test_drop_ends_the_channel_sessions_only(self):
        one = self.ffmpeg(with_credential(self.live_url(1)))
        two = self.ffmpeg(with_credential(self.live_url(2)))
        self.assertTrue(self.playing(1) and self.playing(2))
        dropped = self.rec.control("rtsp/drop", {"chn": 1})["dropped"]
        self.assertEqual(len(dropped), 1)
        self.assertIsNotNone(one.wait(TIMEOUT), "the dropped reader goes on")
        self.assertIsNone(two.proc.poll())
        self.assertEqual([s["chn"] for s in self.sessions()], [2])
        ends = self.rec.wait_log(lambda e: e.get("event") == "rtsp_session_end" and e.get("how") == "drop")
        self.assertEqual([e["session"] for e in ends], dropped)
        self.assertGreater(ends[0]["packets"], 0)
        # a reset ends the rest
        self.rec.control("reset", {})
        self.assertIsNotNone(two.wait(TIMEOUT))
        self.assertEqual(self.sessions(), [])

    def test_stop_refuses_the_port_and_start_plays_again(self):
        url = with_credential(self.live_url(1))
        reader = self.ffmpeg(url)
        self.assertTrue(self.playing(1))
        self.rec.control("rtsp/stop", {})
        self.assertIsNotNone(reader.wait(TIMEOUT))
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", self.port), timeout=5).close()
        self.assertEqual(self.rec.control("rtsp/start", {})["port"], self.port)
        streams, err = probe(url, "tcp")
        self.assertEqual([s["codec_name"] for s in streams], ["h264"], err)

    def test_udp_session_lists_the_client_ports_asked_for(self):
        self.ffmpeg(with_credential(self.live_url(2, 1, [1, 2], "udp_unicast")), "udp",
                    ["-min_port", "41000", "-max_port", "41100"])
        (session,) = self.playing(2)
        self.assertEqual(session["transport"], "udp")
        self.assertEqual(session["user"], "admin")
        self.assertEqual(len(session["client_ports"]), 3)
        for low, high in session["client_ports"]:
            self.assertTrue(41000 <= low < high <= 41100 and high == low + 1, session)
        start = self.rec.wait_log(lambda e: e.get("event") == "rtsp_session")
        self.assertEqual(start[0]["client_ports"], session["client_ports"])


if __name__ == "__main__":
    unittest.main()
