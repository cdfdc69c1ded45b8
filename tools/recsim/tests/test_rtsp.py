"""The RTSP playback service: it listens on the port the state names (kept over a reset),
refuses an address that no playback task holds, and without GStreamer's bindings the recorder
still starts, saying the service is off."""
import os
import shutil
import socket
import tempfile
import unittest

from harness import Recsim, SharedRecsimTest


def rtsp_status(port, path):
    """The status of one DESCRIBE; the service answers it itself, without a task."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as sock:
        sock.sendall(("DESCRIBE rtsp://127.0.0.1:%d%s RTSP/1.0\r\nCSeq: 1\r\n"
                      "Accept: application/sdp\r\n\r\n" % (port, path)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = sock.recv(4096)
            if not chunk:
                break
            head += chunk
    first = head.split(b"\r\n", 1)[0].split(b" ")
    return int(first[1]) if len(first) > 1 and first[1].isdigit() else None


class RtspServiceTest(SharedRecsimTest):
    def test_port_named_in_the_state_and_kept_over_a_reset(self):
        port = self.rec.ports.get("rtsp")
        self.assertTrue(port, "service off: %s" % self.rec.log())
        self.assertEqual(port, self.rec.control("state")["playback"]["rtsp_port"])
        self.rec.control("reset", {})
        self.assertEqual(port, self.rec.control("state")["playback"]["rtsp_port"])

    def test_addresses_without_a_task_are_refused(self):
        port = self.rec.ports["rtsp"]
        for path in ("/replay/task999/chn1", "/replay/taskx/chn1", "/other"):
            with self.subTest(path=path):
                self.assertIn(rtsp_status(port, path), (404, 503))
        # the service still answers after refusing
        self.assertIn(rtsp_status(port, "/replay/task1/chn1"), (404, 503))


class WithoutBindingsTest(unittest.TestCase):
    def test_recorder_starts_with_the_service_off(self):
        fake = tempfile.mkdtemp(prefix="recsim-nogi-")
        self.addCleanup(shutil.rmtree, fake, ignore_errors=True)
        os.mkdir(os.path.join(fake, "gi"))
        with open(os.path.join(fake, "gi", "__init__.py"), "w") as f:
            f.write("raise ImportError('no gi here')\n")
        old = os.environ.get("PYTHONPATH")
        os.environ["PYTHONPATH"] = fake
        try:
            rec = Recsim()
        finally:
            if old is None:
                del os.environ["PYTHONPATH"]
            else:
                os.environ["PYTHONPATH"] = old
        self.addCleanup(rec.stop)
        self.assertNotIn("rtsp", rec.ports)
        rec.control("ping")
        off = rec.wait_log(lambda r: r.get("event") == "rtsp_off")
        self.assertTrue(off and "no gi here" in off[0]["error"])


if __name__ == "__main__":
    unittest.main()
