"""Each scripted misbehaviour, observed on the wire with a raw socket."""
import base64
import json
import os
import shutil
import socket
import tempfile
import unittest

from harness import Recsim, SharedRecsimTest, exchange, raw_request

CAP = "/nvrcgi/getcap?ChnNum=true"


def content_length(head):
    for line in head.split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.lower() == "content-length":
            return int(value)
    return None


class MisbehaviourTest(SharedRecsimTest):
    def misbehave(self, **item):
        item.setdefault("path", "/nvrcgi/getcap")
        return self.rec.control("misbehave", item)["ids"][0]

    def cap(self, **kw):
        return exchange(self.rec.port, raw_request("POST", CAP), **kw)

    def test_plain_answer_is_one_write_with_content_length(self):
        reply = self.cap()
        self.assertEqual(reply.status, 200)
        self.assertEqual(content_length(reply.head), len(reply.body))
        self.assertTrue(reply.head.startswith("HTTP/1.1 200 OK"))

    def test_split_into_writes_with_pauses(self):
        whole = self.cap()
        head_len = len(whole.head) + 4
        self.misbehave(kind="split", split_at=[10, head_len + 5], pause_ms=150)
        reply = self.cap()
        self.assertEqual([len(c) for _, c in reply.reads],
                         [10, head_len - 5, len(whole.body) - 5])
        # Counted from the send: a reader that falls behind on a busy machine
        # sees shorter gaps, but no part can arrive before its pauses are over.
        times = [t for t, _ in reply.reads]
        self.assertTrue(all(t >= 0.14 * i for i, t in enumerate(times)), times)
        self.assertEqual(reply.body, whole.body)

    def test_close_early(self):
        cases = [({}, "mid"), ({"close_after": "head"}, "head"), ({"close_after": 0}, "nothing")]
        for params, name in cases:
            with self.subTest(name):
                self.rec.control("misbehave/clear", {})
                self.misbehave(kind="close_early", **params)
                reply = self.cap()
                if name == "nothing":
                    self.assertEqual(reply.reads, [])
                else:
                    self.assertEqual(reply.status, 200)
                    self.assertLess(len(reply.body), content_length(reply.head))
                    self.assertEqual(len(reply.body) == 0, name == "head")

    def test_a_dropped_request_changes_nothing(self):
        from test_login import Client, envelope
        from test_time import GET_TIME, EX_MASK
        client = Client(self.rec.port)
        code, _, block = client.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        zone = lambda: client.post(GET_TIME, envelope(*block, EX_MASK))[1].split("<TimeZone>")[1][:6]
        before = zone()
        self.assertNotEqual(before, "-03:30")
        write = envelope(*block, "<SetSysTimeInfoReq><TimeParam><TimeZone>-03:30</TimeZone>"
                                "<Time>2024-02-29T23:59:58</Time></TimeParam></SetSysTimeInfoReq>")
        for params in ({"close_after": "head"}, {}, {"close_after": 0, "reset": True}):
            with self.subTest(params):
                self.rec.control("misbehave/clear", {})
                self.misbehave(kind="close_early", path="/nvrcgi/system/SetSysTimeInfo", times=1, **params)
                with self.assertRaises(Exception):
                    client.post("/nvrcgi/system/SetSysTimeInfo", write)
                self.assertEqual(zone(), before)
        # the same request whole is kept
        client.post("/nvrcgi/system/SetSysTimeInfo", write)
        self.assertEqual(zone(), "-03:30")

    def test_reset_instead_of_orderly_close(self):
        self.misbehave(kind="reset")
        self.assertTrue(self.cap().reset)

    def test_no_answer_keeps_the_connection_open(self):
        self.misbehave(kind="no_answer")
        sock = socket.create_connection(("127.0.0.1", self.rec.port), timeout=0.5)
        try:
            sock.sendall(raw_request("POST", CAP))
            with self.assertRaises(socket.timeout):
                sock.recv(100)
        finally:
            sock.close()
        entry = self.rec.wait_log(lambda r: r.get("path") == CAP and "misbehaviour" in r)[-1]
        self.assertEqual(entry["misbehaviour"]["no_answer"], True)

    def test_no_answer_with_a_hold_time_then_closes(self):
        self.misbehave(kind="no_answer", hold_ms=200)
        reply = self.cap()
        self.assertEqual(reply.reads, [])

    def test_chunked_answer_has_no_content_length(self):
        whole = self.cap().body
        self.misbehave(kind="chunked")
        reply = self.cap()
        self.assertIn("Transfer-Encoding: chunked", reply.head)
        self.assertIsNone(content_length(reply.head))
        # undo the framing: size line, data, CRLF ... 0 CRLF CRLF
        data, rest = b"", reply.body
        while True:
            size_line, _, rest = rest.partition(b"\r\n")
            size = int(size_line, 16)
            if size == 0:
                break
            data, rest = data + rest[:size], rest[size + 2:]
        self.assertEqual(data, whole)

    def test_redirect(self):
        self.misbehave(kind="redirect", location="https://[fe80::1]:8443/x")
        reply = self.cap()
        self.assertTrue(reply.head.startswith("HTTP/1.1 302 "))
        self.assertIn("\r\nLocation: https://[fe80::1]:8443/x", reply.head)
        self.assertEqual(content_length(reply.head), 0)

    def test_http10_status_line(self):
        self.misbehave(kind="http10")
        self.assertTrue(self.cap().head.startswith("HTTP/1.0 200 OK\r\n"))

    def test_statuscode_with_login_error_children(self):
        self.misbehave(path="/nvrcgi/system/Login", kind="statuscode", code=231,
                       retrytimes=0, unlockTime=120)
        reply = exchange(self.rec.port, raw_request("POST", "/nvrcgi/system/Login"))
        self.assertIn(b"<statuscode>231</statuscode>", reply.body)
        self.assertIn(b"<retrytimes>0</retrytimes>", reply.body)
        self.assertIn(b"<unlockTime>120</unlockTime>", reply.body)

    def test_binary_answer_split_into_reads(self):
        data = bytes(range(256)) * 4
        self.rec.control("answer", {"method": "GET", "path": "/download/pic.bin",
                                    "body_b64": base64.b64encode(data).decode(),
                                    "headers": [["Content-Type", "application/octet-stream"]]})
        request = raw_request("GET", "/download/pic.bin")
        self.assertEqual(exchange(self.rec.port, request).body, data)
        self.misbehave(path="/download/*", kind="split", pieces=3, pause_ms=100)
        reply = exchange(self.rec.port, request)
        # A reader that falls behind on a busy machine takes the pieces in fewer
        # reads; the two pauses still hold the last piece back from the send.
        self.assertGreaterEqual(reply.reads[-1][0], 0.19, [t for t, _ in reply.reads])
        self.assertEqual(reply.body, data)

    def test_http_status_and_raw_bytes(self):
        self.misbehave(kind="status", status=404, body="<html>gone</html>")
        reply = self.cap()
        self.assertEqual((reply.status, reply.body), (404, b"<html>gone</html>"))
        self.rec.control("misbehave/clear", {})
        raw = "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc"
        self.misbehave(kind="raw", raw=raw)
        self.assertEqual(b"".join(c for _, c in self.cap().reads), raw.encode())

    def test_times_method_and_clear(self):
        self.misbehave(kind="http10", times=2)
        self.misbehave(kind="statuscode", code=9, method="GET")
        versions = [self.cap().head[:8] for _ in range(3)]
        self.assertEqual(versions, ["HTTP/1.0", "HTTP/1.0", "HTTP/1.1"])
        self.assertIn(b"<statuscode>9</statuscode>",
                      exchange(self.rec.port, raw_request("GET", CAP)).body)
        self.rec.control("misbehave/clear", {})
        self.assertEqual(self.rec.control("misbehave")["misbehave"], [])
        self.assertNotIn(b"<statuscode>9<", exchange(self.rec.port, raw_request("GET", CAP)).body)

    def test_paths_match_with_doubled_slashes_and_wildcards(self):
        self.misbehave(path="/nvrcgi/system/*", kind="http10")
        reply = exchange(self.rec.port, raw_request("POST", "//nvrcgi//system//GetAuthenticationid"))
        self.assertTrue(reply.head.startswith("HTTP/1.0"))
        self.assertTrue(self.cap().head.startswith("HTTP/1.1"))

    def test_control_requests_stay_out_of_the_log(self):
        self.rec.control("log/clear", {})
        self.assertEqual(exchange(self.rec.port, raw_request("GET", "/recsim/ping")).status, 200)
        self.assertEqual(exchange(self.rec.ports["control"], raw_request("POST", CAP)).status, 404)
        self.assertEqual(self.cap().status, 200)
        self.assertEqual([r["path"] for r in self.rec.wait_log(lambda r: True)], [CAP])

    def test_bad_control_requests_are_refused(self):
        for item in ({"kind": "split"}, {"path": "/x", "kind": "nonsense"},
                     {"path": "/x", "kind": "redirect"}):
            with self.subTest(item=item), self.assertRaises(RuntimeError):
                self.rec.control("misbehave", item)


class ScriptFileTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.mkdtemp(prefix="recsim-script-")
        self.addCleanup(shutil.rmtree, tmp, True)
        self.script = os.path.join(tmp, "script.json")

    def write(self, data):
        # a new mtime even on file systems with coarse time stamps
        with open(self.script + ".tmp", "w") as f:
            json.dump(data, f)
        os.replace(self.script + ".tmp", self.script)
        st = os.stat(self.script)
        os.utime(self.script, ns=(st.st_atime_ns, st.st_mtime_ns + 1_000_000))

    def test_script_file_is_reread_when_it_changes(self):
        self.write({"misbehave": [{"path": "/nvrcgi/getcap", "kind": "http10"}]})
        rec = Recsim("--script", self.script)
        self.addCleanup(rec.stop)
        self.assertTrue(exchange(rec.port, raw_request("POST", CAP)).head.startswith("HTTP/1.0"))
        self.write({"answers": [{"path": "/nvrcgi/getcap", "body": "<capinfo><ChnNum>{{n}}</ChnNum></capinfo>",
                                 "handler": "system.capabilities"}]})
        reply = exchange(rec.port, raw_request("POST", CAP))
        self.assertTrue(reply.head.startswith("HTTP/1.1"))
        self.assertEqual(reply.body, b"<capinfo><ChnNum></ChnNum></capinfo>")
        os.unlink(self.script)
        self.assertIn(b"<ChnNum>16</ChnNum>", exchange(rec.port, raw_request("POST", CAP)).body)


if __name__ == "__main__":
    unittest.main()
