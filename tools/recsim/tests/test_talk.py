"""The talk receiver: a remote call's answer names a real UDP pair on loopback that takes the
caller's RTP (ffmpeg here), logs it and keeps its payload; the call's stop closes the pair."""
import http.client
import os
import socket
import subprocess
import tempfile
import time
import unittest
import wave
import xml.etree.ElementTree as ET

import numpy

from harness import Recsim, SharedRecsimTest
import test_camera
from test_login import Client, envelope

START = "/nvrcgi/chnmange/AudCall/Start"
STOP = "/nvrcgi/chnmange/AudCall/Stop"


def remote_part(rtp=50000):
    return ("<RemoteCallParam><EncType>PCMA</EncType><SampleRate>8k</SampleRate>"
            "<TransType>rtp_over_udp</TransType><PackType>ES</PackType><TCPConnType>listen</TCPConnType>"
            "<RemoteIP>127.0.0.1</RemoteIP><RemoteRtpPort>%d</RemoteRtpPort>"
            "<RemoteRtcpPort>%d</RemoteRtcpPort></RemoteCallParam>" % (rtp, rtp + 1))


def udp_ports(pid):
    """The UDP ports the process has bound, as (address, port), from ss."""
    out = subprocess.run(["ss", "-uanpH"], capture_output=True, text=True, timeout=10).stdout
    found = set()
    for line in out.splitlines():
        if "pid=%d," % pid in line:
            local = line.split()[3]
            host, port = local.rsplit(":", 1)
            found.add((host, int(port)))
    return found


def send_tone(port, seconds=1.0):
    """ffmpeg sends a 1 kHz tone as A-law RTP in real time to the port, 20 ms a packet."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                    "sine=frequency=1000:sample_rate=8000:samples_per_frame=160:duration=%g" % seconds, "-ac", "1", "-c:a", "pcm_alaw",
                    "-sdp_file", os.devnull, "-f", "rtp", "rtp://127.0.0.1:%d?localaddr=127.0.0.1&pkt_size=172" % port],
                   check=True, timeout=30, stdin=subprocess.DEVNULL)


def dominant_hz(alaw_path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "talk.wav")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "alaw", "-ar", "8000", "-ac", "1",
                        "-i", alaw_path, wav], check=True, timeout=30)
        with wave.open(wav) as w:
            samples = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
            rate = w.getframerate()
    spectrum = numpy.abs(numpy.fft.rfft(samples))
    return numpy.fft.rfftfreq(len(samples), 1.0 / rate)[int(numpy.argmax(spectrum))]


def wait_for(fn, timeout=5.0):
    deadline = time.monotonic() + timeout
    while True:
        got = fn()
        if got or time.monotonic() > deadline:
            return got
        time.sleep(0.05)


class RecorderTalkTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = ("admin", cred, authid)

    def start(self, chn, remote=True):
        body = "<AudCallStartReq><Local>false</Local><CallType>chn</CallType><NvrChnID>%s</NvrChnID>%s" \
               "</AudCallStartReq>" % (chn, remote_part() if remote else "")
        status, text = self.c.post(START, envelope(*self.block, body))
        self.assertEqual(status, 200, text)
        root = ET.fromstring(text)
        self.assertEqual(root.tag, "AudCallStartResp", text)
        return (int(root.findtext("CallID")), int(root.findtext("RemoteCallOutParam/RecvRtpPort") or 0),
                int(root.findtext("RemoteCallOutParam/RecvRtcpPort") or 0))

    def stop(self, call_id):
        status, text = self.c.post(STOP, envelope(*self.block, "<AudCallStopReq><CallID>%d</CallID></AudCallStopReq>"
                                                  % call_id))
        self.assertEqual(ET.fromstring(text).findtext("statuscode"), "0", text)

    def calls(self):
        return self.rec.control("talk")

    def test_a_tone_arrives_whole_and_the_stop_closes_the_ports(self):
        call_id, rtp, rtcp = self.start(1)
        self.assertEqual(rtcp, rtp + 1)
        bound = udp_ports(self.rec.proc.pid)
        self.assertIn(("127.0.0.1", rtp), bound)
        self.assertIn(("127.0.0.1", rtcp), bound)
        send_tone(rtp)
        listed = wait_for(lambda: [c for c in self.calls()["calls"] if c["packets"] >= 50])
        self.assertEqual(len(listed), 1, self.calls())
        info = listed[0]
        self.assertEqual((info["call_id"], info["rtp_port"], info["rtcp_port"]), (call_id, rtp, rtcp))
        self.assertEqual(info["gaps"], 0)
        self.assertEqual(info["remote"]["RemoteRtpPort"], "50000")       # recorded, never sent to
        self.assertLessEqual(info["first"], info["last"])
        log = [r for r in self.rec.log() if r.get("event") == "talk_rtp" and r["call_id"] == call_id]
        self.assertEqual({(r["version"], r["pt"], r["length"]) for r in log}, {(2, 8, 160)})
        seqs = [r["seq"] for r in log]
        self.assertEqual(seqs, [(seqs[0] + i) & 0xFFFF for i in range(len(seqs))])
        self.assertEqual(len({r["ssrc"] for r in log}), 1)
        self.assertEqual(os.path.getsize(info["payload_file"]), 160 * info["packets"])
        self.assertAlmostEqual(dominant_hz(info["payload_file"]), 1000, delta=10)

        self.stop(call_id)
        self.assertFalse({("127.0.0.1", rtp), ("127.0.0.1", rtcp)} & udp_ports(self.rec.proc.pid))
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(b"\x80\x08\x00\x01" + b"\x00" * 8 + b"\xd5" * 160, ("127.0.0.1", rtp))
        time.sleep(0.3)
        ended = self.calls()
        self.assertEqual(ended["calls"], [])
        self.assertEqual(ended["ended"][0]["packets"], info["packets"])

    def test_a_broadcast_and_a_channel_call_get_their_own_ports(self):
        one = self.start(2)
        everyone = self.start("all")
        self.assertNotEqual(one[0], everyone[0])
        self.assertFalse({one[1], one[2]} & {everyone[1], everyone[2]})
        listed = {c["call_id"]: c for c in self.calls()["calls"]}
        self.assertEqual((listed[one[0]]["chn"], listed[everyone[0]]["chn"]), (2, "all"))
        # every socket the recorder has is on loopback
        self.assertTrue(all(host == "127.0.0.1" for host, _ in udp_ports(self.rec.proc.pid)))
        # a sequence gap is counted: packets 1, 2 and 5
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            for seq in (1, 2, 5):
                s.sendto(bytes([0x80, 0x08, 0, seq]) + b"\x00" * 8 + b"\xd5" * 20, ("127.0.0.1", everyone[1]))
        got = wait_for(lambda: [c for c in self.calls()["calls"] if c["packets"] == 3])
        self.assertEqual((got[0]["call_id"], got[0]["gaps"], got[0]["lost"]), (everyone[0], 1, 2))
        # a reset closes them all
        self.rec.control("reset", {})
        self.assertEqual(self.calls()["calls"], [])
        self.assertFalse({one[1], everyone[1]} & {p for _, p in udp_ports(self.rec.proc.pid)})

    def test_refused_and_local_calls_open_nothing(self):
        before = udp_ports(self.rec.proc.pid)
        for body in ("<AudCallStartReq><Local>false</Local><NvrChnID>1</NvrChnID>%s</AudCallStartReq>"
                     % remote_part().replace("127.0.0.1", "127.0.0.999"),
                     "<AudCallStartReq><Local>false</Local><NvrChnID>77</NvrChnID>%s</AudCallStartReq>" % remote_part()):
            status, text = self.c.post(START, envelope(*self.block, body))
            self.assertEqual(ET.fromstring(text).tag, "responsestatus", text)
        call_id, rtp, _ = self.start(1, remote=False)
        self.assertGreater(call_id, 0)
        self.assertEqual(rtp, 0)
        self.assertEqual(self.calls()["calls"], [])
        self.assertEqual(udp_ports(self.rec.proc.pid), before)


class CameraTalkTest(unittest.TestCase):
    def test_a_prepared_camera_call_has_a_receiver_until_its_stop(self):
        rec = Recsim("--state", test_camera.CAMERA_STATE)
        self.addCleanup(rec.stop)
        cam = test_camera.CameraTest("run")
        cam.rec, cam.c = rec, Client(rec.port)
        doc = cam.session()
        answers = []
        for _ in range(2):
            conn = http.client.HTTPConnection("127.0.0.1", rec.port, timeout=5)
            conn.request("GET", "//vxsapi//video//call//prepare")
            answers.append(ET.fromstring(conn.getresponse().read()))
            conn.close()
        ids = [int(a.findtext("id")) for a in answers]
        ports = [(int(a.findtext("rtp")), int(a.findtext("rtcp"))) for a in answers]
        self.assertEqual(ids, [7, 8])
        self.assertNotEqual(ports[0], ports[1])
        self.assertEqual([p[1] - p[0] for p in ports], [1, 1])
        bound = udp_ports(rec.proc.pid)
        self.assertTrue({("127.0.0.1", p) for pair in ports for p in pair} <= bound)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(b"\x80\x08\x00\x01" + b"\x00" * 8 + b"\xd5" * 160, ("127.0.0.1", ports[0][0]))
        self.assertTrue(wait_for(lambda: [c for c in rec.control("talk")["calls"] if c["packets"] == 1]))
        stop = doc.replace("</contentroot>", "<callstopinfo><id>7</id></callstopinfo></contentroot>")
        self.assertEqual(cam.code("//vxsapi//video//call//stop", stop), 0)
        self.assertEqual([c["call_id"] for c in rec.control("talk")["calls"]], [8])
        self.assertNotIn(("127.0.0.1", ports[0][0]), udp_ports(rec.proc.pid))


if __name__ == "__main__":
    unittest.main()
