"""Diagnostics of the recorder's network ("/nvrcgi/network/..."): its interfaces, a packet capture that runs
until stopped and then names its file, ping tasks and the bandwidth figures.
A ping task ("Ping/Start") gets the next TaskID; each poll of "Ping/Result/<id>" adds one reply (a
destination in 192.0.2.0/24 never answers: "Request Timeout") until "Times" replies are there, then says
"Finished" true; "Ping/Stop/<id>" ends it. An unknown or ended task gets codes.bad_param.
State "netdiag" over DEFAULT below; the tasks and the capture live there too.
"""
import copy
import ipaddress

from . import handler
from .chnset import el, val
from .netservice import reply
from .time import BadRequest, number
from .. import state as state_mod

DEFAULT = {
    "interfaces": [{"name": "eth0", "alias": "LAN1"}, {"name": "eth1", "alias": "LAN2"}, {"name": "lo", "alias": "Loopback"}],
    "band": [{"id": 1, "link": 51200, "remain": 204800, "post": 12000, "post_remain": 88000}],
    "capture": {"running": False, "file": None, "count": 0, "params": None},
    "pings": {},
    "next_ping": 1,
}
FILTERS = ("NoFilter", "TCP", "UDP")


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("netdiag", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("netdiag", {})[part] = copy.deepcopy(value)


@handler("netdiag.interfaces")
def interfaces(call):
    items = settings(call.recorder)["interfaces"]
    body = "".join(el("InterFace", "<Name alias=\"%s\">%s</Name>" % (val(i["alias"]), val(i["name"]))) for i in items)
    return reply("GetAllInterFaceParamResp", el("InterFaceList", body, num=len(items)))


@handler("netdiag.band")
def band(call):
    items = settings(call.recorder)["band"]
    body = "".join(el("Info", el("ChnLinkBand", b["link"]) + el("ChnRemainBand", b["remain"]) +
                      el("CurNetPost", b["post"]) + el("RemainNetPostCap", b["post_remain"]), id=b["id"])
                   for b in items)
    return reply("GetNetBandInfoResp", el("InfoList", body, num=len(items)))


@handler("netdiag.capture_start")
def capture_start(call):
    rec, element = call.recorder, call.envelope.element
    cap = settings(rec)["capture"]
    try:
        tags = [c.tag for c in element]
        wanted = ["NetAdapterIDs", "InterFaceList"] + [t for t in ("Filter", "Ip", "Port", "GUI") if t in tags]
        if tags != wanted or cap["running"]:
            raise BadRequest(str(tags))
        faces = element.find("InterFaceList")
        if number(faces.get("num")) != len(faces) or any([c.tag for c in f] != ["Name"] for f in faces):
            raise BadRequest("InterFaceList")
        if "Filter" in tags and element.findtext("Filter") not in FILTERS:
            raise BadRequest("Filter")
        gui = element.find("GUI")
        if gui is not None and [c.tag for c in gui] != ["FilePath"]:
            raise BadRequest("GUI")
    except (BadRequest, TypeError):
        return rec.code("bad_param")
    cap.update(running=True, count=cap["count"] + 1, params={
        "ids": element.findtext("NetAdapterIDs") or "", "names": [f.findtext("Name") or "" for f in faces],
        "filter": element.findtext("Filter") or "NoFilter", "ip": element.findtext("Ip") or "",
        "port": element.findtext("Port") or "", "path": element.findtext("GUI/FilePath") or "/mnt/capture"})
    keep(rec, "capture", cap)
    return 0


@handler("netdiag.capture_state")
def capture_state(call):
    cap = settings(call.recorder)["capture"]
    p = cap["params"] or {"ids": "", "names": [], "filter": "NoFilter", "ip": "", "port": "", "path": ""}
    faces = "".join(el("InterFace", el("Name", val(n))) for n in p["names"])
    return reply("CaptureStateResp", el("Capture", val(cap["running"])) + el("FileExist", val(cap["file"] is not None)) +
                 el("NetAdapterIDs", val(p["ids"])) + el("InterFaceList", faces, num=len(p["names"])) +
                 el("Filter", p["filter"]) + el("Ip", val(p["ip"])) + el("Port", val(p["port"])) +
                 el("GUI", el("FilePath", val(p["path"]))))


@handler("netdiag.capture_stop")
def capture_stop(call):
    rec = call.recorder
    cap = settings(rec)["capture"]
    if not cap["running"]:
        return rec.code("bad_param")
    cap.update(running=False, file="capture_%d.pcap" % cap["count"])
    keep(rec, "capture", cap)
    return reply("CaptureStopResp", el("FileName", cap["file"], type=1))


@handler("netdiag.ping_start")
def ping_start(call):
    rec, element = call.recorder, call.envelope.element
    diag = settings(rec)
    try:
        tags = [c.tag for c in element]
        if tags not in (["DestIP", "Mtu", "Times", "TimeOut"], ["NvrChnID", "Mtu", "Times", "TimeOut"]):
            raise BadRequest(str(tags))
        dest = element.findtext("DestIP") or "192.0.2.%d" % (10 + number(element.findtext("NvrChnID")))
        times = number(element.findtext("Times"))
        mtu = number(element.findtext("Mtu"))
        if not 1 <= times <= 100 or mtu <= 0 or number(element.findtext("TimeOut")) <= 0:
            raise BadRequest("numbers")
        silent = ipaddress.ip_address(dest) in ipaddress.ip_network("192.0.2.0/24")
    except (BadRequest, ValueError, TypeError):
        return rec.code("bad_param")
    task = diag["next_ping"]
    with rec.lock:
        net = rec.data.setdefault("netdiag", {})
        net["next_ping"] = task + 1
        net.setdefault("pings", {})[str(task)] = {"times": times, "sent": 0, "mtu": mtu, "silent": silent}
    return reply("PingStartResp", el("TaskID", task))


def task_of(call):
    try:
        return str(int(call.request.path.rstrip("/").rsplit("/", 1)[-1]))
    except ValueError:
        return None


@handler("netdiag.ping_result")
def ping_result(call):
    rec = call.recorder
    with rec.lock:
        task = rec.data.get("netdiag", {}).get("pings", {}).get(task_of(call) or "")
        if task is None:
            return rec.code("bad_param")
        new = []
        if task["sent"] < task["times"]:
            task["sent"] += 1
            if task["silent"]:
                new.append(el("Result", el("Reply", "Request Timeout")))
            else:
                new.append(el("Result", el("Reply", "Reply from host") + el("TTL", 64) + el("Package", task["mtu"]) +
                              el("Delay", task["sent"])))
        finished = task["sent"] >= task["times"]
    return reply("PingResultResp", el("Finished", val(finished)) + el("ResultList", "".join(new)))


@handler("netdiag.ping_stop")
def ping_stop(call):
    rec = call.recorder
    with rec.lock:
        pings = rec.data.get("netdiag", {}).get("pings", {})
        if pings.pop(task_of(call) or "", None) is None:
            return rec.code("bad_param")
    return 0
