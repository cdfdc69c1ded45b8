"""The recorder's toll setting and mobile illegal parking ("/nvrcgi/ais/...") and its real-time network status
("/nvrcgi/network/GetNetRealTimeStatus"). State "toll" over DEFAULT below; the SIM cards of the status come from
the wireless state, so a mobile setting shows in both. Writes are checked element by element (names, order,
words) and kept; what is wrong gets codes.bad_param and nothing changes.
"""
import copy

from . import handler
from .chnset import el, in_order, val
from .netservice import checked, flag, reply
from .time import BadRequest, number
from .wireless import settings as wireless_settings
from .. import state as state_mod

DIRECTS = ("cw", "acw")
EVENTS = ("none", "ill_park", "ill_traffic", "ill_combination", "all")
PLATE_COLORS = ("black", "white", "blue", "yellow", "green", "other", "yellow_green", "all")

DEFAULT = {
    "gps": True,
    "gb28181": [{"id": 1, "status": "reg_success"}, {"id": 2, "status": "reg_failed"}],
    "pubsec": [{"id": 1, "status": "reg_success"}],
    "toll": {"enable": False, "num": "TOLL-0001", "direct": "cw"},
    "parking": {"1": {"enable": True, "place": "Gate 1 lay-by"}},
    "upload": None,
}


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("toll", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("toll", {})[part] = copy.deepcopy(value)


def word(text, words):
    if text not in words:
        raise BadRequest(text)
    return text


@handler("toll.realtime")
def realtime(call):
    s = settings(call.recorder)
    w = wireless_settings(call.recorder)
    sims = "".join(el("SimCard", el("SimStatus", c["sim"]) + el("NetModeType", c["net"]) + el("Signal", c["signal"]),
                      id=sim) for sim, c in sorted(w["mobile"].items()))
    gbs = "".join(el("GB28181", el("Status", p["status"]), id=p["id"]) for p in s["gb28181"])
    pubs = "".join(el("PubSec", el("Status", p["status"]), id=p["id"]) for p in s["pubsec"])
    return reply("GetNetRealTimeStatusResp", el("GPS", val(s["gps"])) + el("WifiProbe", val(w["ap"]["probe"])) +
                 el("SimCardList", sims, num=len(w["mobile"])) + el("GB28181List", gbs, num=len(s["gb28181"])) +
                 el("PubSecList", pubs, num=len(s["pubsec"])))


@handler("toll.toll_get")
def toll_get(call):
    t = settings(call.recorder)["toll"]
    return reply("GetTollCfgResp", el("Enable", val(t["enable"])) + el("TollNum", val(t["num"])) +
                 el("TollDirect", t["direct"]))


@handler("toll.toll_set")
@checked
def toll_set(call, rec, element):
    in_order(element, ["Enable", "TollNum", "TollDirect"], optional=("TollDirect",))
    t = settings(rec)["toll"]
    t.update(enable=flag(element.findtext("Enable")), num=element.findtext("TollNum") or "")
    if element.find("TollDirect") is not None:
        t["direct"] = word(element.findtext("TollDirect"), DIRECTS)
    keep(rec, "toll", t)
    return 0


def channel(element):
    chn = number(element.findtext("NvrChnID"))
    if chn < 1:
        raise BadRequest("NvrChnID")
    return str(chn)


@handler("toll.park_get")
def park_get(call):
    try:
        in_order(call.envelope.element, ["NvrChnID"])
        chn = channel(call.envelope.element)
    except (BadRequest, ValueError, TypeError, AttributeError):
        return call.recorder.code("bad_param")
    p = settings(call.recorder)["parking"].get(chn)
    if p is None:
        return reply("GetMobIllegalParkCfgResp", el("Enable", "false"))
    return reply("GetMobIllegalParkCfgResp", el("Enable", val(p["enable"])) + el("ParkingPlace", val(p["place"])))


@handler("toll.park_set")
@checked
def park_set(call, rec, element):
    in_order(element, ["NvrChnID", "Enable", "ParkingPlace"])
    parking = settings(rec)["parking"]
    parking[channel(element)] = {"enable": flag(element.findtext("Enable")),
                                 "place": element.findtext("ParkingPlace") or ""}
    keep(rec, "parking", parking)
    return 0


@handler("toll.upload_choose")
@checked
def upload_choose(call, rec, element):
    in_order(element, ["FileUrl", "Modify", "ParkingPlace", "CarNumber", "UpdEnable", "EventType", "PlateColor"],
             optional=("EventType", "PlateColor"))
    choice = {"url": element.findtext("FileUrl") or "", "modify": flag(element.findtext("Modify")),
              "place": element.findtext("ParkingPlace") or "", "plate": element.findtext("CarNumber") or "",
              "upd": flag(element.findtext("UpdEnable"))}
    if element.find("EventType") is not None:
        choice["event"] = word(element.findtext("EventType"), EVENTS)
    if element.find("PlateColor") is not None:
        choice["color"] = word(element.findtext("PlateColor"), PLATE_COLORS)
    keep(rec, "upload", choice)
    return 0
