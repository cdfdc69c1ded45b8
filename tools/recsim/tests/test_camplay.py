"""The camera's playback by RTP: a play sends its section from the source ports its answer names
to the request's destination ports once the stream is asked for; ffmpeg receives it by an SDP."""
import json
import os
import select
import socket
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import test_camera
from harness import Recsim
from test_login import Client
from test_talk import udp_ports

REC = "//vxsapi//rec//1//"


def free_pairs(count):
    """count UDP port pairs (RTP even, RTCP above) free on loopback now."""
    pairs, held = [], []
    while len(pairs) < count:
        a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        a.bind(("127.0.0.1", 0))
        port = a.getsockname()[1]
        held.append(a)
        if port % 2 or port > 65000:
            continue
        b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            b.bind(("127.0.0.1", port + 1))
        except OSError:
            b.close()
            continue
        held.append(b)
        pairs.append((port, port + 1))
    for s in held:
        s.close()
    return pairs


def sdp(video, audio):
    """What the client's decoder is told: the parameter sets come in band."""
    return ("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=camera playback\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
            "m=video %d RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n"
            "m=audio %d RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n" % (video, audio))


class CameraRtpPlayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rec = Recsim("--state", test_camera.CAMERA_STATE)
        cls.cam = test_camera.CameraTest("run")
        cls.cam.rec, cls.cam.c = cls.rec, Client(cls.rec.port)

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()

    def setUp(self):
        self.rec.control("reset", {})
        self.doc = self.cam.session()

    def post(self, path, inner):
        status, text = self.cam.c.post(path, self.doc.replace("</contentroot>", inner + "</contentroot>"))
        self.assertEqual(status, 200, text)
        return ET.fromstring(text)

    def start(self, video, audio, begin="2014-08-08T09:51:12", end="2014-08-08T09:51:22", dest="127.0.0.1"):
        root = self.post(REC + "recstartplay",
                         "<recplayparam><desip>%s</desip><rtpvideoport>%d</rtpvideoport><rtcpvideoport>%d</rtcpvideoport>"
                         "<rtpaudioport>%d</rtpaudioport><rtcpaudioport>%d</rtcpaudioport><starttime>%s</starttime>"
                         "<endtime>%s</endtime><playtime>%s</playtime><id>31</id><isstartstream>false</isstartstream>"
                         "</recplayparam>" % ((dest,) + video + audio + (begin, end, begin)))
        return root

    def ctrl(self, play, what, rate="rate1"):
        root = self.post(REC + "recplayctrl", "<recplayctrlparam><playid>%s</playid><ctrltype>%s</ctrltype>"
                         "<rate>%s</rate></recplayctrlparam>" % (play, what, rate))
        self.assertEqual(root.findtext("statuscode"), "0")

    def stream(self, play):
        self.assertEqual(self.post("//vxsapi//video//keyframequr", "<keyframequrparam><id>1</id></keyframequrparam>")
                         .findtext("statuscode"), "0")
        root = self.post("//vxsapi//rec//startstream", "<startstreamparam><playid>%s</playid></startstreamparam>" % play)
        self.assertEqual(root.findtext("statuscode"), "0")

    def test_ffmpeg_receives_the_section_until_the_bye(self):
        video, audio = free_pairs(2)
        root = self.start(video, audio, end="2014-08-08T09:51:15")
        play = root.findtext("playid")
        src_video, src_audio = int(root.findtext("rtcpvideoport")), int(root.findtext("rtcpaudioport"))
        mine = udp_ports(self.rec.proc.pid)
        for port in (src_video - 1, src_video, src_audio - 1, src_audio):
            self.assertIn(("127.0.0.1", port), mine)
        self.assertTrue(all(host == "127.0.0.1" for host, _ in mine))
        with tempfile.TemporaryDirectory() as tmp:
            sdp_path, out = os.path.join(tmp, "play.sdp"), os.path.join(tmp, "play.mkv")
            with open(sdp_path, "w") as f:
                f.write(sdp(video[0], audio[0]))
            ff = subprocess.Popen(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                   "-protocol_whitelist", "file,udp,rtp", "-i", sdp_path, "-c", "copy", out],
                                  stderr=subprocess.PIPE)
            try:
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and ("127.0.0.1", audio[1]) not in udp_ports(ff.pid):
                    time.sleep(0.05)
                self.stream(play)
                ff.wait(30)         # the BYE on both streams ends it
            finally:
                if ff.poll() is None:
                    ff.kill()
                    ff.wait()
                errors = ff.stderr.read()
                ff.stderr.close()
            self.assertEqual(ff.returncode, 0, errors)
            probe = json.loads(subprocess.run(
                ["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", out],
                capture_output=True, text=True, timeout=30, check=True).stdout)
        streams = {s["codec_type"]: s for s in probe["streams"]}
        self.assertEqual((streams["video"]["codec_name"], streams["video"]["width"], streams["video"]["height"]),
                         ("h264", 352, 288))
        self.assertEqual((streams["audio"]["codec_name"], streams["audio"]["sample_rate"]), ("pcm_alaw", "8000"))
        self.assertAlmostEqual(float(probe["format"]["duration"]), 3.0, delta=0.3)

    def test_at_8x_a_10_s_section_takes_about_1_25_s(self):
        video, audio = free_pairs(2)
        socks = bind_all(video + audio)
        try:
            play = self.start(video, audio).findtext("playid")
            self.ctrl(play, "rate", "rate8")
            self.stream(play)
            got = drain(socks, 15.0, until_byes=2)
        finally:
            for s in socks:
                s.close()
        first = min(t for _, _, t in got[0] + got[2])
        byes = [t for d, _, t in got[1] + got[3] if 203 in rtcp_types(d)]
        self.assertEqual(len(byes), 2)
        took = max(byes) - first
        self.assertGreater(took, 1.0)
        self.assertLess(took, 3.0)          # 1x would be 10 s
        self.assertEqual(len(got[2]), 250)                                   # 40 ms of A-law a packet
        self.assertEqual(sum(1 for d, _, _ in got[0] if d[1] & 0x80), 250)  # pictures end with the marker
        # the state follows the sending: the section's end, and over
        state = self.post(REC + "recplaystate", "<recplaystateparam><playid>%s</playid></recplaystateparam>" % play)
        self.assertEqual(state.findtext("state"), "over")
        self.assertEqual(state.findtext("time"), "2014-08-08T09:51:22")

    def test_pause_holds_and_after_the_stop_nothing_arrives(self):
        video, audio = free_pairs(2)
        socks = bind_all(video + audio)

        def nothing(seconds):
            return drain(socks, seconds) == [[], [], [], []]
        try:
            root = self.start(video, audio, end="2014-08-08T10:01:12")
            play = root.findtext("playid")
            src = int(root.findtext("rtcpvideoport")) - 1

            self.assertTrue(nothing(0.5))         # nothing before the stream is asked for
            self.stream(play)
            got = drain(socks, 1.5)
            self.assertGreater(len(got[2]), 20)
            self.assertEqual({peer for _, peer, _ in got[0]}, {("127.0.0.1", src)})
            self.assertEqual({d[1] & 0x7F for d, _, _ in got[0]}, {96})
            self.assertEqual({d[1] & 0x7F for d, _, _ in got[2]}, {8})
            self.assertEqual({len(d) for d, _, _ in got[2]}, {12 + 320})
            nal_types = {d[12] & 0x1F for d, _, _ in got[0]}
            self.assertTrue({7, 8} <= nal_types or 24 in nal_types, nal_types)   # parameter sets in band
            self.assertTrue(any(d[1] == 200 for d, _, _ in got[1] + got[3]))      # sender reports
            self.ctrl(play, "pause")
            drain(socks, 0.2)
            self.assertTrue(nothing(1.0))
            self.ctrl(play, "continue", "rate_1")
            self.assertTrue(drain(socks, 1.0)[2])
            self.ctrl(play, "stop")
            last = drain(socks, 0.5)
            byes = [d for d, _, _ in last[1] + last[3] if 203 in rtcp_types(d)]
            self.assertEqual(len(byes), 2)
            self.assertTrue(nothing(2.0))
        finally:
            for s in socks:
                s.close()

    def test_a_destination_off_loopback_gets_nothing(self):
        video, audio = free_pairs(2)
        for dest, vid in (("192.168.1.10", video), ("0.0.0.0", video), ("127.0.0.1", (0, 0))):
            root = self.start(vid, audio, dest=dest)
            play = root.findtext("playid")
            self.assertGreater(int(root.findtext("rtcpvideoport")), 1)      # the play itself is answered
            self.stream(play)
            self.ctrl(play, "stop")
        refused = self.rec.wait_log(lambda r: r.get("event") == "rtp_play_refused")
        self.assertEqual([r["desip"] for r in refused], ["192.168.1.10", "0.0.0.0", "127.0.0.1"])
        self.assertFalse([r for r in self.rec.log() if r.get("event") == "rtp_play_start"])
        ended = [r for r in self.rec.log() if r.get("event") == "rtp_play_end"]
        self.assertEqual([r["sent"] for r in ended], [{"video": 0, "audio": 0}] * 3)


def bind_all(ports):
    socks = []
    for port in ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", port))
        socks.append(s)
    return socks


def drain(socks, seconds, until_byes=None):
    """What each socket received within seconds, as (datagram, sender, arrival), stopping early
    once until_byes RTCP BYEs came."""
    got = [[] for _ in socks]
    deadline, byes = time.monotonic() + seconds, 0
    while byes != until_byes:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select(socks, [], [], left)
        for s in ready:
            data, peer = s.recvfrom(65536)
            got[socks.index(s)].append((data, peer, time.monotonic()))
            byes += 203 in rtcp_types(data) if len(data) >= 4 and 200 <= data[1] <= 204 else 0
    return got


def rtcp_types(data):
    types, pos = [], 0
    while pos + 4 <= len(data):
        types.append(data[pos + 1])
        pos += 4 + 4 * struct.unpack("!H", data[pos + 2:pos + 4])[0]
    return types


if __name__ == "__main__":
    unittest.main()
