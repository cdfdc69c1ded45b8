"""HTTPS with the test certificates: the CA's server certificate is accepted, the others are not."""
import http.client
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from harness import MAKE_CERTS, Recsim, exchange, raw_request
from test_login import envelope, login_credential


def client_context(cafile):
    ctx = ssl.create_default_context(cafile=cafile)
    ctx.check_hostname = True
    return ctx


class HttpsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = tempfile.mkdtemp(prefix="recsim-certs-")
        subprocess.run([MAKE_CERTS, cls.certs], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.certs, ignore_errors=True)

    def cert(self, name):
        return os.path.join(self.certs, name + ".pem"), os.path.join(self.certs, name + ".key")

    def start(self, name, *extra):
        cert, key = self.cert(name)
        rec = Recsim("--https", "--cert", cert, "--key", key, *extra)
        self.addCleanup(rec.stop)
        return rec

    def test_certificates_the_client_must_refuse(self):
        for name in ("wrongname", "selfsigned"):
            with self.subTest(name):
                rec = self.start(name)
                ctx = client_context(self.cert("ca")[0])
                with self.assertRaises(ssl.SSLCertVerificationError):
                    exchange(rec.port, raw_request("POST", "/nvrcgi/getcap?ChnNum=true"),
                             wrap=lambda s: ctx.wrap_socket(s, server_hostname="127.0.0.1"))
                events = rec.wait_log(lambda r: r.get("event") == "tls_handshake_failed")
                self.assertEqual(len(events), 1)

    def test_https_with_the_test_ca_beside_plain_http(self):
        cert, key = self.cert("server")
        rec = Recsim("--https-port", "0", "--cert", cert, "--key", key)
        self.addCleanup(rec.stop)
        self.assertNotEqual(rec.ports["http"], rec.ports["https"])
        conn = http.client.HTTPSConnection("127.0.0.1", rec.ports["https"], timeout=5,
                                           context=client_context(self.cert("ca")[0]))
        conn.request("POST", "//nvrcgi//system//GetAuthenticationid", body=b"")
        resp = conn.getresponse()
        self.assertEqual(resp.status, 200)
        authid = ET.fromstring(resp.read()).findtext("Authenticationid")
        conn.close()
        # one recorder behind both listeners: the id from HTTPS logs in over HTTP
        login = envelope("admin", login_credential("admin", "Demo@1234", authid, True), authid,
                         "<LoginReq/>")
        plain = exchange(rec.ports["http"], raw_request("POST", "/nvrcgi/system/Login", login))
        self.assertIn(b"<statuscode>0</statuscode>", plain.body)
        # plain HTTP to the TLS port gets no answer; the recorder logs the failed handshake
        self.assertIsNone(exchange(rec.ports["https"], raw_request("POST", "/nvrcgi/getcap")).status)
        rec.wait_log(lambda r: r.get("event") == "tls_handshake_failed")
        self.assertEqual([(r.get("listener"), r.get("tls")) for r in rec.log()],
                         [("https", True), ("http", False), ("https", None)])

    def test_handshake_that_never_completes_or_is_cut(self):
        rec = self.start("server")
        rec.control("misbehave", {"path": "@tls-handshake", "kind": "no_answer", "times": 1})
        rec.control("misbehave", {"path": "*", "kind": "http10"})   # not a handshake rule
        ctx = client_context(self.cert("ca")[0])
        raw = socket.create_connection(("127.0.0.1", rec.port), timeout=0.5)
        with self.assertRaises(socket.timeout):
            ctx.wrap_socket(raw, server_hostname="127.0.0.1")
        raw.close()
        rec.control("misbehave", {"path": "@tls-handshake", "kind": "reset", "times": 1})
        with self.assertRaises((ssl.SSLError, ConnectionResetError)):
            exchange(rec.port, b"", wrap=lambda s: ctx.wrap_socket(s, server_hostname="127.0.0.1"))
        # the next connection completes its handshake and meets the path rule
        reply = exchange(rec.port, raw_request("POST", "/nvrcgi/getcap"),
                         wrap=lambda s: ctx.wrap_socket(s, server_hostname="127.0.0.1"))
        self.assertTrue(reply.head.startswith("HTTP/1.0 200"))
        events = rec.wait_log(lambda r: r.get("event") == "tls_handshake_misbehaviour")
        self.assertEqual(len(events), 2)

    def test_recorder_makes_its_own_certificates_when_none_are_given(self):
        rec = Recsim("--https")
        self.addCleanup(rec.stop)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        ctx.check_hostname, ctx.verify_mode = False, ssl.CERT_NONE
        reply = exchange(rec.port, raw_request("POST", "/nvrcgi/getcap?ChnNum=true"),
                         wrap=lambda s: ctx.wrap_socket(s))
        self.assertEqual(reply.status, 200)


if __name__ == "__main__":
    unittest.main()
