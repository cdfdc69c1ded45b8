"""The recorder's HTTPS service and its server certificate, under "/nvrcgi/network/".

GetHttpsConCfg needs no credential and, while the state's https.redirect is true, answers a request that came
over plain HTTP with a 302 to the same path on the HTTPS listener. A certificate is installed by import (the PEM
certificate, with its key when one is sent; both must be what they claim) or created from subject fields; its
details come from the certificate itself, or from the fields it was created with. State "https" over DEFAULT.
"""
import copy
import os
import ssl
import tempfile
import time

from . import handler
from .chnset import el, val
from .time import BadRequest, number
from .. import state as state_mod
from ..httpwire import Answer

SUBJECT = [("CountryName", "countryName"), ("ProvinceName", "stateOrProvinceName"),
           ("LocalityName", "localityName"), ("OrgName", "organizationName"),
           ("UnitName", "organizationalUnitName"), ("CommonName", "commonName"), ("EmailAddress", "emailAddress")]
CREATE_ORDER = ["CountryName", "LocalityName", "ProvinceName", "OrgName", "CommonName", "UnitName", "EmailAddress",
                "ValidDays", "Password"]
IMPORT_ORDER = ["CrtData", "CrtDataLen", "KeyData", "KeyDataLen"]
LIMITS = ["CountryName", "ProvinceName", "LocalityName", "OrgName", "UnitName", "CommonName", "EmailAddress",
          "ValidDays", "Password"]
FACTORY = {"CountryName": "CN", "ProvinceName": "", "LocalityName": "", "OrgName": "Demo Recorder",
           "UnitName": "", "CommonName": "192.0.2.1", "EmailAddress": ""}
DEFAULT = {
    "enable": True,
    "redirect": False,
    "port": None,                       # None: the HTTPS listener's port
    "install_modes": "private,signed,CSR",
    "limits": {"CountryName": [2, 2], "ProvinceName": [0, 64], "LocalityName": [0, 64], "OrgName": [0, 64],
               "UnitName": [0, 64], "CommonName": [1, 64], "EmailAddress": [0, 64], "ValidDays": [1, 5000],
               "Password": [0, 32]},
    "crt": {"source": "factory", "issuer": FACTORY, "subject": FACTORY, "from": "2026-01-01 00:00:00",
            "to": "2036-01-01 00:00:00"},
}
TIME_FORMAT = "%Y-%m-%d %H:%M:%S"


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("https", {}))


def keep(rec, **values):
    with rec.lock:
        part = rec.data.setdefault("https", {})
        for key, value in values.items():
            part[key] = copy.deepcopy(value)


def tags(node):
    return [c.tag for c in node] if node is not None else []


def xml_answer(root, body):
    return {"xml": el(root, body)}


@handler("https.con_cfg")
def con_cfg(call):
    s = settings(call.recorder)
    https_port = call.server.ports().get("https")
    if s["redirect"] and not call.tls and https_port is not None:
        host = call.local_host if ":" not in call.local_host else "[%s]" % call.local_host
        return Answer(302, headers=[("Location", "https://%s:%d%s" % (host, https_port, call.request.path))])
    port = s["port"] if s["port"] is not None else https_port or 443
    return xml_answer("GetHttpsConCfgResp", el("Enable", val(s["enable"])) + el("HttpsPort", port))


@handler("https.cfg_get")
def cfg_get(call):
    s = settings(call.recorder)
    caps = el("InstallMode", opt=s["install_modes"]) + "".join(
        el(name, min=s["limits"][name][0], max=s["limits"][name][1]) for name in LIMITS)
    return xml_answer("GetHttpsCfgResp", el("Enable", val(s["enable"])) + el("CrtExist", val(s["crt"] is not None)) +
                      el("CapList", caps))


@handler("https.cfg_set")
def cfg_set(call):
    element = call.envelope.element
    if tags(element) != ["Enable"] or element.findtext("Enable") not in ("true", "false"):
        return call.recorder.code("bad_param")
    keep(call.recorder, enable=element.findtext("Enable") == "true")
    return 0


def subject_xml(fields):
    return "".join(el(name, val(fields.get(name, ""))) for name, _ in SUBJECT)


@handler("https.details")
def details(call):
    crt = settings(call.recorder)["crt"]
    if crt is None:
        return call.recorder.code("bad_param")
    body = (el("IssuerInfo", subject_xml(crt["issuer"])) + el("IssueToInfo", subject_xml(crt["subject"])) +
            el("ValidityFrom", val(crt["from"])) + el("ValidityTo", val(crt["to"])))
    return xml_answer("GetHttpsCrtDetailsResp", body)


@handler("https.delete")
def delete(call):
    if settings(call.recorder)["crt"] is None:
        return call.recorder.code("bad_param")
    keep(call.recorder, crt=None)
    return 0


def gmt(text):
    """A certificate's "Jan 16 17:58:23 2027 GMT" as the recorder writes times."""
    return time.strftime(TIME_FORMAT, time.gmtime(ssl.cert_time_to_seconds(text)))


def names(rdns):
    found = {attr: value for rdn in rdns for attr, value in rdn}
    return {name: found.get(attr, "") for name, attr in SUBJECT}


def describe(pem, key):
    """What the certificate says, checked against its key when one came; BadRequest when either is not usable."""
    with tempfile.TemporaryDirectory() as tmp:
        crt_path, key_path = os.path.join(tmp, "crt.pem"), os.path.join(tmp, "key.pem")
        with open(crt_path, "w", encoding="utf-8") as f:
            f.write(pem)
        try:
            decoded = ssl._ssl._test_decode_cert(crt_path)  # pylint: disable=protected-access
            if key is not None:
                with open(key_path, "w", encoding="utf-8") as f:
                    f.write(key)
                ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER).load_cert_chain(crt_path, key_path, password=b"")
        except (ssl.SSLError, ValueError, OSError) as e:
            raise BadRequest(str(e))
    return {"issuer": names(decoded["issuer"]), "subject": names(decoded["subject"]),
            "from": gmt(decoded["notBefore"]), "to": gmt(decoded["notAfter"])}


@handler("https.import")
def import_crt(call):
    element = call.envelope.element
    got = tags(element)
    try:
        if got != [t for t in IMPORT_ORDER if t in got] or "CrtData" not in got:
            raise BadRequest(str(got))
        for text, length in (("CrtData", "CrtDataLen"), ("KeyData", "KeyDataLen")):
            if (text in got) != (length in got):
                raise BadRequest(text)
            if length in got:
                number(element.findtext(length))
        crt = describe(element.findtext("CrtData") or "",
                       element.findtext("KeyData") if "KeyData" in got else None)
    except BadRequest:
        return call.recorder.code("bad_param")
    crt.update(source="imported", pem=element.findtext("CrtData"), with_key="KeyData" in got)
    keep(call.recorder, crt=crt)
    return 0


@handler("https.create")
def create(call):
    rec, element = call.recorder, call.envelope.element
    limits = settings(rec)["limits"]
    try:
        if tags(element) != CREATE_ORDER:
            raise BadRequest(str(tags(element)))
        days = number(element.findtext("ValidDays"))
        if not limits["ValidDays"][0] <= days <= limits["ValidDays"][1]:
            raise BadRequest("ValidDays")
        fields = {name: element.findtext(name) or "" for name, _ in SUBJECT}
        for name in list(fields) + ["Password"]:
            if len(element.findtext(name) or "") > limits[name][1]:
                raise BadRequest(name)
    except BadRequest:
        return rec.code("bad_param")
    now = time.time()
    keep(rec, crt={"source": "created", "issuer": fields, "subject": fields,
                   "from": time.strftime(TIME_FORMAT, time.gmtime(now)),
                   "to": time.strftime(TIME_FORMAT, time.gmtime(now + days * 86400))})
    return 0

