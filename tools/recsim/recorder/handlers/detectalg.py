"""Per-channel detection algorithms, kept in the state's "detectalg" section:
  "intell_chns"  the analysis channel list ([{"chn", "dev", "src", "alias", "ip", "normal", "status"}]; by default
                 one entry per channel of "channels")
  "params"       {"<chn>": {"<face|car|person>": "<ParamSet and ProcessParam as XML text>"}}: what
                 SetChnDetectAlgParam sent, as sent (by default face on channel 1 and car on channel 2)
  "defaults"     the children of GetChnDetectAlgDefParamResp as XML text (a face, car and person default, the
                 person one with a schedule and a linkage, by default)
Requests are checked element by element in the SDK's order (words from their tables, "true"/"false" flags,
decimal numbers, counts that match their entries); anything else, or a channel the recorder does not have:
codes.bad_param, and nothing changes. The algorithm list answers each channel's stored algorithms.
"""
import copy
import xml.etree.ElementTree as ET

from . import handler
from .channels import BadRequest, number

SECTION = "detectalg"
ALG = ("face", "car", "person")
MODE = ("local", "remote")
RMREPEAT = ("h_score", "first_ok")
QUALITY = ("high", "midium", "low")
UPLOAD_TYPE = ("pubsec1", "pubsec2", "pad", "ftp")
UPLOAD_PIC = ("all", "small", "body", "background", "small_background", "small_thumbnail", "small_gps")
# ParamSet's children in order; the word elements may be left out (a value without a word).
PARAM_SET = ("Enable", "AlgType", "DetectMode", "EngineName", "RectRegion", "Sensitivity", "RmRepeatMode",
             "OnlyDetectPic", "DetectInterval", "SnapPicQuailty", "CarDefProvince", "ReplaceScore")
OPTIONAL = ("AlgType", "DetectMode", "RmRepeatMode", "SnapPicQuailty")
RECT = ("StartX", "StartY", "Width", "Height")


def _param(alg, mode, engine):
    return ("<ParamSet><Enable>true</Enable><AlgType>%s</AlgType><DetectMode>%s</DetectMode>"
            "<EngineName>%s</EngineName><RectRegion><StartX>0</StartX><StartY>0</StartY><Width>1920</Width>"
            "<Height>1080</Height></RectRegion><Sensitivity>50</Sensitivity><RmRepeatMode>h_score</RmRepeatMode>"
            "<OnlyDetectPic>false</OnlyDetectPic><DetectInterval>5</DetectInterval>"
            "<SnapPicQuailty>high</SnapPicQuailty><CarDefProvince></CarDefProvince><ReplaceScore>60</ReplaceScore>"
            "</ParamSet><ProcessParam><AlgType>%s</AlgType><UploadList num=\"1\"><Upload><Type>pubsec1</Type>"
            "<Enable>true</Enable><Mode>all</Mode></Upload></UploadList><NotUseMobileNet>false</NotUseMobileNet>"
            "</ProcessParam>" % (alg, mode, engine, alg))


PARAMS = {"1": {"face": _param("face", "local", "face_v3")}, "2": {"car": _param("car", "remote", "car_v2")}}


def _default(alg, extra=""):
    body = _param(alg, "local", alg + "_std")
    if alg != "car":  # only the car defaults carry the plate fields
        body = body.replace("<CarDefProvince></CarDefProvince><ReplaceScore>60</ReplaceScore>", "")
    return "<%s>%s%s</%s>" % (alg.capitalize(), body, extra, alg.capitalize())


DEFAULTS = (_default("face") + _default("car").replace("<CarDefProvince></CarDefProvince>",
                                                        "<CarDefProvince>ZJ</CarDefProvince>") +
            _default("person",
                     '<TimeList num="1"><Time num="1" week="Mon"><Seg><Beg>08:30:15</Beg><End>23:59:59</End></Seg>'
                     '</Time></TimeList><Regular><AudAlm>true</AudAlm><Mail>false</Mail><Center>true</Center>'
                     '<CloudSrv>false</CloudSrv><Osd>false</Osd><HDMI>1,2</HDMI><VGA></VGA>'
                     '<UploadList num="1"><Upload><Enable>true</Enable><Mode>pubsec2</Mode><PicMode>all</PicMode>'
                     '<PicType>face_background</PicType></Upload></UploadList><AlarmSound><Beep>true</Beep>'
                     '<SoundOut>false</SoundOut><SoundSelect>tts</SoundSelect><Text>intruder</Text>'
                     '<AlarmTimes>2</AlarmTimes></AlarmSound></Regular><OutList><Out id="1">gate</Out></OutList>'
                     '<Rec>1</Rec><Snap>1,2</Snap><PtzList><Ptz id="3"><Type>preset</Type><Num>4</Num></Ptz>'
                     '</PtzList>'))


def _check(cond, what):
    if not cond:
        raise BadRequest(what)


def _names(element):
    return [c.tag for c in element]


def _flag(text):
    _check(text in ("true", "false"), text)


def _word(text, table):
    _check(text in table, text)


def _section(rec):
    sec = rec.data.setdefault(SECTION, {})
    if "params" not in sec:
        sec["params"] = copy.deepcopy(PARAMS)
    if "intell_chns" not in sec:
        sec["intell_chns"] = [{"chn": c["id"], "dev": c.get("dev_id", c["id"]), "src": c.get("dev_src", 1),
                               "alias": c.get("name", ""),
                               "ip": c.get("dev", {}).get("ip", "192.0.2.%d" % (10 + c["id"])),
                               "normal": True, "status": bool(c.get("online", True))}
                              for c in rec.data.get("channels", [])]
    return sec


def _channel(rec, text):
    chn = number(text)
    _check(chn in [c.get("id") for c in rec.data.get("channels", [])], chn)
    return chn


def _esc(text):
    return (text or "").replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _tostring(elements):
    out = []
    for e in elements:
        e = copy.deepcopy(e)
        e.tail = None
        out.append(ET.tostring(e, encoding="unicode"))
    return "".join(out)


@handler("detectalg.get_intell_chns")
def get_intell_chns(call):
    rec, element = call.recorder, call.envelope.element
    try:
        _check(element is not None and _names(element) == ["ChnIDStart", "MaxNum"], element)
        start, most = number(element[0].text), number(element[1].text)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        chns = [c for c in _section(rec)["intell_chns"] if c["chn"] >= start][:max(most, 0)]
    items = "".join(
        "<DevParam><NormalAdd>%s</NormalAdd><IpAddr>%s</IpAddr><ChnInfo><ChnID>%d</ChnID><DevId>%d</DevId>"
        "<DevSrcID>%d</DevSrcID><ChnAlias>%s</ChnAlias></ChnInfo><Status>%s</Status></DevParam>"
        % ("true" if c["normal"] else "false", _esc(c["ip"]), c["chn"], c["dev"], c["src"], _esc(c["alias"]),
           "true" if c["status"] else "false") for c in chns)
    return {"body": '<DevParamList num="%d">%s</DevParamList>' % (len(chns), items)}


@handler("detectalg.set_intell_chns")
def set_intell_chns(call):
    rec, element = call.recorder, call.envelope.element
    try:
        _check(element is not None and _names(element) == ["DevParamList"] and not element[0].attrib, element)
        new = []
        for dev in element[0]:
            _check(dev.tag == "DevParam" and _names(dev) == ["IpAddr", "ChnInfo"], _names(dev))
            info = dev[1]
            _check(_names(info) == ["ChnID", "DevId", "DevSrcID", "ChnAlias"], _names(info))
            alias = info[3].text or ""
            _check(len(alias) <= 96, alias)
            new.append({"chn": _channel(rec, info[0].text), "dev": number(info[1].text),
                        "src": number(info[2].text), "alias": alias, "ip": dev[0].text or ""})
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        old = {c["chn"]: c for c in _section(rec)["intell_chns"]}
        for c in new:
            c["normal"] = True
            c["status"] = old.get(c["chn"], {}).get("status", True)
        _section(rec)["intell_chns"] = new
    return 0


@handler("detectalg.alg_list")
def alg_list(call):
    rec = call.recorder
    if call.envelope.element is not None:
        return rec.code("bad_param")
    with rec.lock:
        params = copy.deepcopy(_section(rec)["params"])
    chns = []
    for chn in sorted((k for k in params if params[k]), key=int):
        algs = []
        for alg in ALG:
            if alg in params[chn]:
                pset = ET.fromstring("<x>%s</x>" % params[chn][alg]).find("ParamSet")
                algs.append("<DetectAlgParam><Enable>%s</Enable><AlgType>%s</AlgType><DetectMode>%s</DetectMode>"
                            "</DetectAlgParam>" % (pset.findtext("Enable", "false"), alg,
                                                   pset.findtext("DetectMode", "local")))
        chns.append('<AiChn chnid="%s" num="%d">%s</AiChn>' % (chn, len(algs), "".join(algs)))
    return {"body": '<DetectChnAlgList num="%d">%s</DetectChnAlgList>' % (len(chns), "".join(chns))}


def _chn_alg(call, need_alg):
    """ChnId and AlgType of a deletion or a read: (channel, word or None)."""
    element = call.envelope.element
    _check(element is not None, element)
    names = _names(element)
    _check(names == ["ChnId", "AlgType"] or (not need_alg and names == ["ChnId"]), names)
    chn = _channel(call.recorder, element[0].text)
    alg = element[1].text if len(names) == 2 else None
    if alg is not None:
        _word(alg, ALG)
    return str(chn), alg


@handler("detectalg.delete")
def delete(call):
    rec = call.recorder
    try:
        chn, alg = _chn_alg(call, False)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        algs = _section(rec)["params"].get(chn, {})
        if alg is None:
            algs.clear()
        elif alg in algs:
            del algs[alg]
        else:
            return rec.code("bad_param")
    return 0


@handler("detectalg.get_param")
def get_param(call):
    rec = call.recorder
    try:
        chn, alg = _chn_alg(call, True)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        body = _section(rec)["params"].get(chn, {}).get(alg)
    return rec.code("bad_param") if body is None else {"body": body}


def _check_param(pset, process):
    names = _names(pset)
    _check(names == [n for n in PARAM_SET if n in names] and all(n in names for n in PARAM_SET if n not in OPTIONAL),
           names)
    _flag(pset.findtext("Enable"))
    _flag(pset.findtext("OnlyDetectPic"))
    for name, table in (("AlgType", ALG), ("DetectMode", MODE), ("RmRepeatMode", RMREPEAT),
                        ("SnapPicQuailty", QUALITY)):
        if pset.find(name) is not None:
            _word(pset.findtext(name), table)
    rect = pset.find("RectRegion")
    _check(_names(rect) == list(RECT), _names(rect))
    for part in rect:
        number(part.text)
    for name in ("Sensitivity", "DetectInterval", "ReplaceScore"):
        number(pset.findtext(name))
    _check(len(pset.findtext("EngineName") or "") <= 64, "EngineName")
    _check(len(pset.findtext("CarDefProvince") or "") <= 48, "CarDefProvince")
    names = _names(process)
    _check(names in (["AlgType", "UploadList", "NotUseMobileNet"], ["UploadList", "NotUseMobileNet"]), names)
    if process.find("AlgType") is not None:
        _word(process.findtext("AlgType"), ALG)
    _flag(process.findtext("NotUseMobileNet"))
    uploads = process.find("UploadList")
    _check(list(uploads.attrib) == ["num"] and number(uploads.get("num")) == len(uploads) <= 16, uploads.attrib)
    for up in uploads:
        names = _names(up)
        _check(up.tag == "Upload" and "Enable" in names and names == [n for n in ("Type", "Enable", "Mode")
                                                                       if n in names], names)
        _flag(up.findtext("Enable"))
        if up.find("Type") is not None:
            _word(up.findtext("Type"), UPLOAD_TYPE)
        if up.find("Mode") is not None:
            _word(up.findtext("Mode"), UPLOAD_PIC)


@handler("detectalg.set_param")
def set_param(call):
    rec, element = call.recorder, call.envelope.element
    try:
        _check(element is not None and _names(element) == ["ChnId", "ParamSet", "ProcessParam"], element)
        chn = str(_channel(rec, element[0].text))
        _check_param(element[1], element[2])
        alg = element[1].findtext("AlgType")
        _check(alg is not None, "AlgType")
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        _section(rec)["params"].setdefault(chn, {})[alg] = _tostring([element[1], element[2]])
    return 0


@handler("detectalg.defaults")
def defaults(call):
    rec = call.recorder
    if call.envelope.element is not None:
        return rec.code("bad_param")
    with rec.lock:
        return {"body": rec.data.get(SECTION, {}).get("defaults", DEFAULTS)}
