"""The answer table and the body templates, without a server."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from harness import PYTHON, RECSIM  # noqa: E402
from recorder import answers, envelope, state, template  # noqa: E402


class TemplateTest(unittest.TestCase):
    def test_rendering(self):
        ctx = {"a": {"b": "x<y"}, "flag": True, "off": False, "list": [{"n": 1}, {"n": 2}],
               "words": ["english", "korean"]}
        cases = [
            ("{{a.b}}", "x&lt;y"),
            ("{{{a.b}}}", "x<y"),
            ("{{flag}}/{{off}}/{{missing}}", "true/false/"),
            ("{{words}}", "english,korean"),
            ("{{#each list}}<i{{index}}>{{item.n}}</i{{index}}>{{/each}}", "<i0>1</i0><i1>2</i1>"),
            ("{{#if flag}}yes{{/if}}{{#if off}}no{{/if}}{{#unless off}}!{{/unless}}", "yes!"),
            ("{{#each list}}{{#if item.n}}[{{item.n}}]{{/if}}{{/each}}", "[1][2]"),
            ("{{list.1.n}}", "2"),
        ]
        for text, want in cases:
            with self.subTest(text):
                self.assertEqual(template.render(text, ctx), want)

    def test_broken_templates_are_refused(self):
        for text in ("{{#each list}}", "{{/if}}", "{{#loop x}}{{/loop}}"):
            with self.subTest(text), self.assertRaises(template.TemplateError):
                template.render(text, {})


class TableTest(unittest.TestCase):
    def table(self, items):
        table = answers.Table(shipped=False)
        table.add(items)
        return table

    def test_most_specific_entry_wins(self):
        table = self.table([
            {"path": "*", "id": "any"},
            {"path": "/nvrcgi/*", "id": "nvrcgi"},
            {"method": "POST", "path": "/nvrcgi/system/Login", "id": "login"},
            {"method": "POST", "path": "/nvrcgi/system/Login", "element": "LoginReq", "id": "element"},
            {"method": "POST", "path": "/nvrcgi/x/Op", "id": "old"},
            {"method": "POST", "path": "/nvrcgi/x/Op", "id": "new"},
            {"path": "/vxsapi/*", "device": ["ipc"], "id": "camera"},
        ])
        cases = [
            ("POST", "//nvrcgi//system//Login ", None, "nvr", "login"),
            ("POST", "/nvrcgi/system/Login", "LoginReq", "nvr", "element"),
            ("GET", "/nvrcgi/system/Login", None, "nvr", "nvrcgi"),
            ("POST", "/nvrcgi/x/Op", None, "nvr", "new"),
            ("POST", "/vxsapi/getcap", None, "nvr", "any"),
            ("POST", "/vxsapi/getcap", None, "ipc", "camera"),
        ]
        for method, path, element, device, want in cases:
            with self.subTest(path=path, element=element, device=device):
                self.assertEqual(table.find(method, path, element, device).item["id"], want)

    def test_test_overrides_beat_shipped_device_entries(self):
        table = answers.Table(shipped=False)
        table.add([{"path": "/nvrcgi/network/GetTcpIp", "device": ["nvr"], "id": "shipped"}], "network.json")
        table.add([{"path": "/nvrcgi/network/GetTcpIp", "id": "override"}])
        self.assertEqual(table.find("POST", "/nvrcgi/network/GetTcpIp", None, "nvr").item["id"], "override")
        table.remove_source("control")
        self.assertEqual(table.find("POST", "/nvrcgi/network/GetTcpIp", None, "nvr").item["id"], "shipped")

    def test_shipped_files_load(self):
        table = answers.Table()
        self.assertIn("responsestatus", table.templates)
        for path in ("/nvrcgi/system/Login", "/nvrcgi/system/Logout", "/nvrcgi/getcap",
                     "/nvrcgi/system/GetCurLang", "/nvrcgi/system/GetAuthenticationid"):
            self.assertIsNotNone(table.find("POST", path, None, "nvr"), path)


class EnvelopeAndStateTest(unittest.TestCase):
    def test_envelope_parts(self):
        env = envelope.parse(b'<contentroot><authenticationinfo type="7.0"><username>u</username>'
                             b'<password>c</password><authenticationid>a</authenticationid>'
                             b'</authenticationinfo><GetSummerInfoReq><Year>2026</Year>'
                             b'</GetSummerInfoReq></contentroot>')
        self.assertEqual(env.auth, {"type": "7.0", "username": "u", "password": "c",
                                    "authenticationid": "a"})
        self.assertEqual((env.element_name, env.text("Year")), ("GetSummerInfoReq", "2026"))
        camera = envelope.parse(b'<contentroot><authenticationidreq  version="1.0" '
                                b'xmlns="urn:example"><keepalivesup>true</keepalivesup>'
                                b'</authenticationidreq></contentroot>')
        self.assertEqual(camera.element_name, "authenticationidreq")
        for body in (b"", b"not xml", b"<contentroot>"):
            self.assertIsNone(envelope.parse(body).element_name)

    def test_merge_keeps_what_the_extra_does_not_name(self):
        data = state.merge({"a": {"b": 1, "c": 2}, "l": [1, 2]}, {"a": {"c": 3}, "l": [9]})
        self.assertEqual(data, {"a": {"b": 1, "c": 3}, "l": [9]})


class CommandLineTest(unittest.TestCase):
    def test_binds_to_loopback_only(self):
        for host in ("0.0.0.0", "::", "192.0.2.1"):
            with self.subTest(host):
                run = subprocess.run([PYTHON, "-B", RECSIM, "--host", host, "--max-lifetime", "5"],
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 2)
                self.assertIn("loopback only", run.stderr)


if __name__ == "__main__":
    unittest.main()
