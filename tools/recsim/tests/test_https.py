"""HTTPS with the test certificates: the CA's server certificate is accepted, the others are not."""
import http.client
import os
import shutil
import ssl
import subprocess
import tempfile
import unittest

from harness import MAKE_CERTS, Recsim, exchange, raw_request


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

    def test_login_answer_over_https_with_the_test_ca(self):
        rec = self.start("server")
        conn = http.client.HTTPSConnection("127.0.0.1", rec.port, timeout=5,
                                           context=client_context(self.cert("ca")[0]))
        conn.request("POST", "//nvrcgi//system//GetAuthenticationid", body=b"")
        resp = conn.getresponse()
        self.assertEqual(resp.status, 200)
        self.assertIn(b"<Authenticationid>", resp.read())
        conn.close()
        entry = rec.log()[-1]
        self.assertTrue(entry["tls"])
        self.assertEqual(entry["listener"], "https")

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

    def test_plain_and_tls_listeners_share_one_recorder(self):
        cert, key = self.cert("server")
        rec = Recsim("--https-port", "0", "--cert", cert, "--key", key)
        self.addCleanup(rec.stop)
        self.assertNotEqual(rec.ports["http"], rec.ports["https"])
        ctx = client_context(self.cert("ca")[0])
        reply = exchange(
            rec.ports["https"], raw_request("POST", "//nvrcgi//system//GetAuthenticationid"),
            wrap=lambda s: ctx.wrap_socket(s, server_hostname="127.0.0.1"))
        self.assertEqual(reply.status, 200)
        # plain HTTP to the TLS port gets no answer; the recorder logs the failed handshake
        self.assertIsNone(exchange(rec.ports["https"], raw_request("POST", "/nvrcgi/getcap")).status)
        rec.wait_log(lambda r: r.get("event") == "tls_handshake_failed")
        self.assertEqual([r.get("listener") for r in rec.log()], ["https", "https"])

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
