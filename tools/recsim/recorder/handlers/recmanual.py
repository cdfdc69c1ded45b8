"""Manual recording per channel and the analysis unit's uploads.

State "recmanual" over the defaults below:
  "errcode"   the ErrCode of every answer (0: done);
  "manual"    the channels recording by hand (kept as the calls switch them);
  "uploads"   the upload requests received, each a list of {chn, files: [{type, url}]};
  "unit"      the upload unit number.
Malformed requests get codes.bad_param.
"""
import copy
from xml.etree import ElementTree as ET

from . import handler
from .live import refused
from .time import BadRequest, number

DEFAULTS = {"errcode": 0, "manual": [], "uploads": [], "unit": ""}


def settings(rec):
    out = copy.deepcopy(DEFAULTS)
    with rec.lock:
        out.update(copy.deepcopy(rec.data.get("recmanual", {})))
    return out


def keep(rec, **values):
    with rec.lock:
        rec.data.setdefault("recmanual", {}).update(copy.deepcopy(values))


def answer(name, code, **children):
    out = ET.Element(name)
    ET.SubElement(out, "ErrCode").text = str(code)
    for key, value in children.items():
        ET.SubElement(out, key).text = value
    return {"xml": ET.tostring(out, encoding="unicode")}


def switch(call, on):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["ChnId"]:
            raise BadRequest(str([c.tag for c in root]))
        chn = number(root[0].text)
        sec = settings(call.recorder)
        if sec["errcode"] == 0:
            manual = [c for c in sec["manual"] if c != chn] + ([chn] if on else [])
            keep(call.recorder, manual=sorted(manual))
        return answer("ManualRecStartResp" if on else "ManualRecStopResp", sec["errcode"])
    return refused(call, run)


@handler("recmanual.start")
def start(call):
    return switch(call, True)


@handler("recmanual.stop")
def stop(call):
    return switch(call, False)


@handler("recmanual.upload")
def upload(call):
    def run():
        root = call.envelope.element
        chns = []
        if len(root):
            if [c.tag for c in root] != ["ChnList"]:
                raise BadRequest(str([c.tag for c in root]))
            number(root[0].get("num"))
            for chn in root[0]:
                if chn.tag != "Chn":
                    raise BadRequest(chn.tag)
                files = []
                for item in chn:
                    names = [c.tag for c in item]
                    if item.tag != "Type" or names not in (["Url"], ["FileType", "Url"]):
                        raise BadRequest(str(names))
                    number(item.get("num"))
                    kind = item.find("FileType")
                    if kind is not None and kind.text != "smallvideo":
                        raise BadRequest(kind.text)
                    files.append({"type": kind.text if kind is not None else "", "url": item.find("Url").text or ""})
                chns.append({"chn": number(chn.get("chnid")), "files": files})
        sec = settings(call.recorder)
        keep(call.recorder, uploads=sec["uploads"] + [chns])
        return answer("ManualUploadFileResp", sec["errcode"])
    return refused(call, run)


@handler("recmanual.get_unit")
def get_unit(call):
    def run():
        if call.envelope.element is not None:
            raise BadRequest(call.envelope.element.tag)
        sec = settings(call.recorder)
        return answer("GetUpdPubsecInfoResp", sec["errcode"], UintNo=sec["unit"])
    return refused(call, run)


@handler("recmanual.set_unit")
def set_unit(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["UintNo"]:
            raise BadRequest(str([c.tag for c in root]))
        sec = settings(call.recorder)
        if sec["errcode"] == 0:
            keep(call.recorder, unit=root[0].text or "")
        return answer("SetUpdPubsecInfoResp", sec["errcode"])
    return refused(call, run)
