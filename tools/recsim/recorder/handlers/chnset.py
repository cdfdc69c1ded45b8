"""Settings the recorder keeps for the camera behind a channel: its on-screen display (OSD) with
label pictures, its video encoders, its audio encoders and its audio decoder.

State "chnset": {"<channel>": {"osd": {...}, "videnc": [...], "audenc": {...}, "auddec": {...},
"pictures": [...]}} over the defaults below, for every channel of "channels" (another channel:
codes.bad_param). A write is checked as the camera would check it: every element in its place
and order, words from their tables, numbers and flags that read as such, an OSD text in CDATA,
an encoder or source the camera has; anything else is refused with codes.bad_param and nothing
is kept. What a write sets comes back in the next read.
"""
import base64
import binascii
import copy
import re
from xml.sax.saxutils import escape, quoteattr

from . import handler
from .time import BadRequest, child, flag, known_channel, number, word

RESOLUTIONS = ("r1080", "r720", "rd1", "rcif", "r2048_1520", "r2560_1440", "r2592_1520", "r3072_1728",
               "r2816_2112", "r3840_2160", "r4096_2160", "r3840_1800", "r4096_1800", "r704_200", "r2048_600",
               "r4096_1200", "r5640_1800", "r5640_1920")
COLOURS = ("black", "white", "red", "green", "blue", "aqua", "fuchsia", "gray", "lime", "maroon", "navy", "olive",
           "purple", "silver", "teal", "yellow")
FONTS = ("song", "black", "CourierNew")
SIZES = ("12", "16", "20", "24", "32", "40", "48", "64", "72", "80", "96", "108", "116")
DATES = ("MM-DD-YYYY", "YYYY-MM-DD", "DD-MM-YYYY")
PICTURES = ("bmp", "jpg")
KINDS = ("user", "label", "time", "alarm", "ptz", "3g", "record", "gps", "seriesid", "ptpoint", "speed")
CONTENTS = ("txt", "pic", "dev", "zm", "bat", "gps", "static", "edit", "dynamic")
CODECS = ("H264", "H265", "MPEG4", "MJPEG", "SVAC")
RC_MODES = ("VBR", "CBR")
QUALITIES = ("lowest", "lower", "low", "mid", "better", "best")
PROFILES = ("baseline", "main", "high", "sp", "asp", "low", "middle")
INPUTS = ("linein", "micin")
AUDIO_CODECS = ("G711", "PCMA", "PCMU", "G7221C", "ADPCM", "G722", "AACLC", "G726", "OPUS", "G728")
RATES = ("8k", "16k", "32k", "44k", "48k", "64k")

OSD_DEFAULT = {
    "multiline": True, "cgi_set": False, "pic_gen": True, "pic_gen_sup": True, "pic_gen_changeable": True,
    "width": 1920, "height": 1080, "res_type": "r1080", "config": "",
    "gauge_opt": "0,1,2,3,4", "gauge": {"Left": 1, "Top": 1, "Right": 1, "Bottom": 1},
    "num": "osdnum", "pic_type": "bmp", "pic_type_opt": "bmp,jpg", "pic_bits": 24, "area": None,
    "format": "YYYY-MM-DD", "format_opt": "MM-DD-YYYY,YYYY-MM-DD,DD-MM-YYYY", "single_row": True,
    "font": "song", "color": "white", "color_opt": "black,white,red,yellow", "bk_color": "black",
    "bk_color_opt": "black,white,gray", "transparent": True, "edge": True,
    "sizes": [{"res": "r1080", "size": "32", "opt": "16,24,32,48,64,116"},
              {"res": "r720", "size": "24", "opt": "16,24,32"}],
    "items": [
        {"type": "time", "visible": True, "sn": 1, "x": 16, "y": 16, "w": 400, "h": 40,
         "content_type": "dynamic", "content_opt": "dynamic", "content": "", "max": 0, "line": ""},
        {"type": "label", "visible": True, "sn": 2, "x": 16, "y": 1000, "w": 300, "h": 40,
         "content_type": "txt", "content_opt": "txt,pic", "content": "", "max": 64, "line": ""},
        {"type": "tf", "visible": False, "sn": 3, "x": 1500, "y": 1000, "w": 200, "h": 40,
         "content_type": "dynamic", "content_opt": "dynamic", "content": "", "max": 0, "line": "L1"},
    ],
    "cap": {"move_free": True, "font_types": "chs,en", "font_caps": {"name": True, "size": True, "color": True,
            "bkclr": False, "transparent": True, "edge": True},
            "osd_caps": {"user": True, "label": True, "time": True, "tf": True, "gps": False},
            "user_max": 8, "user_area": 4, "num2_area": 2},
}

RES_1080 = {"res": "1920*1080", "min": 1, "max": 30}
VIDEO_CAPS = [
    {"type": "H264", "res": [RES_1080, {"res": "1280*720", "min": 1, "max": 60}, {"res": "704*576", "min": 1, "max": 25}],
     "rc_opt": "VBR,CBR", "rc": [{"type": "VBR", "opt": "lowest,low,mid,best"}, {"type": "CBR", "opt": "mid"}],
     "quality_opt": "lowest,low,mid,best", "key": [1, 250], "bitrate": [64, 16384], "smart": True,
     "smooth": [1, 9], "profiles": {"H264": "baseline,main,high"}},
    {"type": "H265", "res": [RES_1080], "rc_opt": "VBR,CBR", "rc": [{"type": "CBR", "opt": "better,best"}],
     "quality_opt": "better,best", "key": [1, 250], "bitrate": [64, 8192], "smart": True, "smooth": [1, 9],
     "profiles": {"H265": "main"}},
    {"type": "MJPEG", "res": [{"res": "704*576", "min": 1, "max": 15}], "rc_opt": None, "rc": [],
     "quality_opt": None, "key": [1, 1], "bitrate": [256, 4096], "smart": False, "smooth": None,
     "profiles": {"MJPEG": ""}},
]
VIDEO_DEFAULT = [
    {"id": 1, "enc": "H265", "rc": "CBR", "fps": 25, "res": "1920*1080", "bitrate": 4096, "key": 50, "smart": True,
     "smooth": 3, "quality": "better", "profile": "main"},
    {"id": 2, "enc": "H264", "rc": "VBR", "fps": 25, "res": "704*576", "bitrate": 512, "key": 50, "smart": False,
     "smooth": 1, "quality": "mid", "profile": "baseline"},
]
AUDIO_CAPS = [{"type": "G711", "rates": "8k", "vol": [0, 100], "aec": False},
              {"type": "G7221C", "rates": "16k,32k", "vol": [0, 100], "aec": True},
              {"type": "AACLC", "rates": "16k,32k,48k", "vol": [10, 90], "aec": True}]
AUDIO_DEFAULT = {"input": "linein", "input_opt": "linein,micin",
                 "sources": [{"id": 1, "input": "linein", "enc": "G711", "rate": "8k", "vol": 80, "aec": False}]}
DECODER_DEFAULT = {"mix_sup": True, "mix": False, "vol": 50, "min": 0, "max": 100}

_CONTENT = re.compile(rb"<Content\s*(/>|>(.*?)</Content>)", re.S)
_CDATA = re.compile(rb"<!\[CDATA\[(.*?)\]\]>", re.S)


def settings(rec, chn, part, default):
    kept = rec.data.get("chnset", {}).get(str(chn), {}).get(part)
    value = copy.deepcopy(default)
    if isinstance(value, dict) and isinstance(kept, dict):
        value.update(copy.deepcopy(kept))
    elif kept is not None:
        value = copy.deepcopy(kept)
    return value


def keep(rec, chn, part, value):
    rec.update({"chnset": {str(chn): {part: value}}})


def el(name, text=None, **attrs):
    head = name + "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs.items() if v is not None)
    if text is None:
        return "<%s/>" % head
    return "<%s>%s</%s>" % (head, text, name)


def val(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    return escape(str(value))


def cdata(text):
    return "<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>") + "]]>"


def in_order(node, names, optional=()):
    """The children of node, by name: exactly the names given, in that order, the optional ones may be absent."""
    tags = [c.tag for c in node]
    wanted = [n for n in names if n in tags or n not in optional]
    if tags != wanted:
        raise BadRequest("%s: %s" % (node.tag, tags))
    return {c.tag: c for c in node}


def channel_of(call, list_form):
    """The channel a request names: "NvrChnID", or "ChnList" num="1" > "Chn" chnid; None when unknown."""
    env = call.envelope
    if not list_form:
        return known_channel(call.recorder, env.text("NvrChnID")), None
    chn_list = env.element.find("ChnList") if env.element is not None else None
    if chn_list is None or chn_list.get("num") != "1" or len(chn_list) != 1 or chn_list[0].tag != "Chn":
        return None, None
    return known_channel(call.recorder, chn_list[0].get("chnid")), chn_list[0]


# ---- on-screen display ----

def osd_answer(o):
    gauge = "".join(el(k, o["gauge"][k]) for k in ("Top", "Left", "Right", "Bottom"))
    area = ""
    if o["area"] is not None:
        area = el("OnlyArea", "".join(el(k, v) for k, v in zip(("X", "Y", "Width", "Height"), o["area"])))
    sizes = "".join(el("Res", el("Size", s["size"], opt=s.get("opt")), type=s["res"]) for s in o["sizes"])
    items = "".join(el("OsdParam", "".join((
        el("Visiable", val(i["visible"])), el("SN", i["sn"]), el("X", i["x"]), el("Y", i["y"]), el("Width", i["w"]),
        el("Height", i["h"]), el("ContentType", val(i["content_type"]), opt=i["content_opt"]),
        el("Content", cdata(i["content"]), max=i["max"]), el("DevLineId", val(i["line"])))), type=i["type"])
        for i in o["items"])
    cfg = "".join((
        el("MultiLine", val(o["multiline"])), el("CgiSetEnable", val(o["cgi_set"])),
        el("PicGenByPic", val(o["pic_gen"]), support=val(o["pic_gen_sup"]), changeable=val(o["pic_gen_changeable"])),
        el("ResolutionWidth", o["width"]), el("ResolutionHeight", o["height"]), el("ResolutionType", o["res_type"]),
        el("config", val(o["config"])), el("Gauge", gauge, opt=o["gauge_opt"]),
        el("OsdPic", el("num", o["num"]) + el("PicType", o["pic_type"], opt=o["pic_type_opt"]) +
           el("PicBits", o["pic_bits"]) + area),
        el("Time", el("Format", o["format"], opt=o["format_opt"]) + el("SingleRow", val(o["single_row"]))),
        el("Font", el("Name", val(o["font"])) + el("Color", o["color"], opt=o["color_opt"]) +
           el("BkColor", o["bk_color"], opt=o["bk_color_opt"]) + el("Transparent", val(o["transparent"])) +
           el("Edge", val(o["edge"])) + el("FontSizes", sizes)),
        el("OsdParamList", items, num=len(o["items"]))))
    c = o["cap"]
    cap = "".join((
        el("OsdMoveFreeCap", val(c["move_free"])), el("FontTypeSup", c["font_types"]),
        el("FontCaps", "".join(el("Cap", val(v), type=k) for k, v in c["font_caps"].items())),
        el("OsdCaps", "".join(el("Cap", val(v), type=k) for k, v in c["osd_caps"].items())),
        el("UserMaxNum", c["user_max"]), el("UserMaxArea", c["user_area"]), el("OsdNum2MaxArea", c["num2_area"])))
    return el("GetDevOsdCfgResp", el("Cfg", cfg) + el("Cap", cap))


def sent_contents(body):
    """The texts of the request's "Content" elements, each one CDATA sections and nothing else."""
    texts = []
    for found in _CONTENT.finditer(body or b""):
        inner = found.group(2) or b""
        sections = _CDATA.findall(inner)
        if not sections or _CDATA.sub(b"", inner).strip():
            raise BadRequest("Content")
        try:
            texts.append(b"".join(sections).decode("utf-8"))
        except UnicodeDecodeError:
            raise BadRequest("Content")
    return texts


def osd_update(o, cfg, contents):
    parts = in_order(cfg, ("MultiLine", "CgiSetEnable", "PicGenByPic", "ResolutionWidth", "ResolutionHeight",
                           "ResolutionType", "config", "Gauge", "OsdPic", "Time", "Font", "OsdParamList"),
                     optional=("ResolutionType",))
    o["multiline"] = flag(parts["MultiLine"].text)
    o["cgi_set"] = flag(parts["CgiSetEnable"].text)
    o["pic_gen"] = flag(parts["PicGenByPic"].text)
    o["width"] = number(parts["ResolutionWidth"].text)
    o["height"] = number(parts["ResolutionHeight"].text)
    if "ResolutionType" in parts:
        o["res_type"] = word(parts["ResolutionType"].text, RESOLUTIONS)
    o["config"] = parts["config"].text or ""
    gauge = in_order(parts["Gauge"], ("Left", "Top", "Right", "Bottom"), optional=("Left", "Top", "Right", "Bottom"))
    for name, node in gauge.items():
        o["gauge"][name] = int(word(node.text, ("0", "1", "2", "3", "4")))
    pic = in_order(parts["OsdPic"], ("num", "PicType", "PicBits", "OnlyArea"), optional=("PicType", "OnlyArea"))
    o["num"] = word(pic["num"].text, ("one", "osdnum"))
    if ("OnlyArea" in pic) != (o["num"] == "one"):
        raise BadRequest("OnlyArea")
    if "PicType" in pic:
        o["pic_type"] = word(pic["PicType"].text, PICTURES)
    o["pic_bits"] = number(pic["PicBits"].text)
    if "OnlyArea" in pic:
        area = in_order(pic["OnlyArea"], ("X", "Y", "Width", "Height"))
        o["area"] = [number(area[k].text) for k in ("X", "Y", "Width", "Height")]
    time_part = in_order(parts["Time"], ("Format", "SingleRow"), optional=("Format",))
    if "Format" in time_part:
        o["format"] = word(time_part["Format"].text, DATES)
    o["single_row"] = flag(time_part["SingleRow"].text)
    font = in_order(parts["Font"], ("Name", "Color", "BkColor", "Transparent", "Edge", "FontSizes"),
                    optional=("Name", "Color", "BkColor"))
    if ("Name" in font) != o["pic_gen"]:
        raise BadRequest("Name")
    if "Name" in font:
        o["font"] = font["Name"].text or ""
    for name, key in (("Color", "color"), ("BkColor", "bk_color")):
        if name in font:
            o[key] = word(font[name].text, COLOURS)
    o["transparent"] = flag(font["Transparent"].text)
    o["edge"] = flag(font["Edge"].text)
    sizes = []
    for res in font["FontSizes"]:
        if res.tag != "Res":
            raise BadRequest(res.tag)
        size = in_order(res, ("Size",))["Size"]
        number(size.text)
        old = next((s for s in o["sizes"] if s["res"] == res.get("type")), {})
        sizes.append({"res": word(res.get("type"), RESOLUTIONS), "size": size.text, "opt": old.get("opt")})
    o["sizes"] = sizes
    items_node = parts["OsdParamList"]
    if number(items_node.get("num")) != len(items_node) or len(contents) != len(items_node):
        raise BadRequest("OsdParamList")
    items = []
    for index, (node, content) in enumerate(zip(items_node, contents)):
        if node.tag != "OsdParam":
            raise BadRequest(node.tag)
        kind = word(node.get("type"), KINDS)
        item = in_order(node, ("Visiable", "SN", "X", "Y", "Width", "Height", "ContentType", "Content", "DevLineId"),
                        optional=("ContentType",))
        # Items keep their place; the camera itself calls the speed item "tf".
        old = dict(o["items"][index]) if index < len(o["items"]) else {
            "content_type": "txt", "content_opt": "txt", "max": 64}
        if not (kind == "speed" and old.get("type") == "tf"):
            old["type"] = kind
        old.update({"visible": flag(item["Visiable"].text), "sn": number(item["SN"].text),
                    "x": number(item["X"].text), "y": number(item["Y"].text), "w": number(item["Width"].text),
                    "h": number(item["Height"].text), "content": content, "line": item["DevLineId"].text or ""})
        if "ContentType" in item:
            old["content_type"] = word(item["ContentType"].text, CONTENTS)
        items.append(old)
    o["items"] = items


@handler("chnset.osd_get")
def osd_get(call):
    rec = call.recorder
    chn, _ = channel_of(call, False)
    if chn is None:
        return rec.code("bad_param")
    return {"xml": osd_answer(settings(rec, chn, "osd", OSD_DEFAULT))}


@handler("chnset.osd_set")
def osd_set(call):
    rec = call.recorder
    chn, _ = channel_of(call, False)
    try:
        if chn is None:
            raise BadRequest("NvrChnID")
        in_order(call.envelope.element, ("NvrChnID", "Cfg"))
        osd = settings(rec, chn, "osd", OSD_DEFAULT)
        osd_update(osd, child(call.envelope.element, "Cfg"), sent_contents(call.request.body))
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, chn, "osd", osd)
    return 0


@handler("chnset.osd_upload")
def osd_upload(call):
    rec = call.recorder
    chn, _ = channel_of(call, False)
    pictures = []
    try:
        if chn is None:
            raise BadRequest("NvrChnID")
        in_order(call.envelope.element, ("NvrChnID", "PicList"))
        for pic in child(call.envelope.element, "PicList"):
            parts = in_order(pic, ("OsdType", "Size", "Data"), optional=("OsdType",))
            if pic.tag != "Pic" or ("OsdType" in parts and parts["OsdType"].text != "label"):
                raise BadRequest(pic.tag)
            try:
                data = base64.b64decode(parts["Data"].text or "", validate=True)
            except (binascii.Error, ValueError):
                raise BadRequest("Data")
            if len(data) != number(parts["Size"].text):
                raise BadRequest("Size")
            pictures.append({"label": "OsdType" in parts, "size": len(data)})
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, chn, "pictures", pictures)
    return 0


# ---- video encoders ----

def video_cap(c):
    res = "".join(el("Res", el("FrameRate", minrate=r["min"], maxrate=r["max"]), value=r["res"]) for r in c["res"])
    rc = ""
    if c["rc_opt"] is not None:
        rc = el("RcModeList", "".join(el("RcMode", el("ImgQuality", opt=m["opt"]), type=m["type"]) for m in c["rc"]),
                opt=c["rc_opt"])
    quality = el("ImgQuality", opt=c["quality_opt"]) if c["quality_opt"] is not None else ""
    smooth = ""
    if c["smooth"] is not None:
        smooth = el("SmoothSup", "true", min=c["smooth"][0], max=c["smooth"][1])
    profiles = "".join(el(codec, opt=opt) for codec, opt in c["profiles"].items())
    return el("Cap", el("ResList", res) + rc + quality + el("MaxKeyRate", min=c["key"][0], max=c["key"][1]) +
              el("BitRate", min=c["bitrate"][0], max=c["bitrate"][1]) + el("SmartSup", val(c["smart"])) + smooth +
              el("Profile", profiles), type=c["type"])


def video_answer(chn, encoders):
    caps = "".join(video_cap(c) for c in VIDEO_CAPS)
    entries = "".join(el("VidEnc", "".join((
        el("EncType", e["enc"]), el("RcMode", e["rc"]), el("FrameRate", e["fps"]), el("Res", e["res"]),
        el("BitRate", e["bitrate"]), el("MaxKeyRate", e["key"]), el("Smart", val(e["smart"])),
        el("SmoothLevel", e["smooth"]), el("ImgQuality", e["quality"]), el("Profile", el(e["enc"], e["profile"])),
        el("CapList", caps, opt=",".join(c["type"] for c in VIDEO_CAPS)))), encid=e["id"]) for e in encoders)
    return el("GetDevCfgVidEncResp", el("ChnList", el("Chn", entries, chnid=chn), num=1))


def video_update(encoders, chn_node):
    for node in chn_node:
        enc = next((e for e in encoders if str(e["id"]) == node.get("encid")), None)
        if node.tag != "VidEnc" or enc is None:
            raise BadRequest(node.tag)
        parts = in_order(node, ("EncType", "RcMode", "FrameRate", "Res", "BitRate", "MaxKeyRate", "Smart",
                                "SmoothLevel", "ImgQuality", "Profile"), optional=("EncType", "RcMode", "ImgQuality"))
        if "EncType" in parts:
            enc["enc"] = word(parts["EncType"].text, CODECS)
        if "RcMode" in parts:
            enc["rc"] = word(parts["RcMode"].text, RC_MODES)
        if "ImgQuality" in parts:
            enc["quality"] = word(parts["ImgQuality"].text, QUALITIES)
        if not re.fullmatch(r"\d{1,5}\*\d{1,5}", parts["Res"].text or ""):
            raise BadRequest("Res")
        enc["res"] = parts["Res"].text
        for name, key in (("FrameRate", "fps"), ("BitRate", "bitrate"), ("MaxKeyRate", "key"),
                          ("SmoothLevel", "smooth")):
            enc[key] = number(parts[name].text)
        enc["smart"] = flag(parts["Smart"].text)
        # The profile sits under the codec's name; a codec outside the table leaves it empty.
        profile = list(parts["Profile"])
        codec = parts["EncType"].text if "EncType" in parts else None
        if len(profile) > 1 or (profile and profile[0].tag != codec):
            raise BadRequest("Profile")
        if profile:
            enc["profile"] = word(profile[0].text, PROFILES)


@handler("chnset.video_get")
def video_get(call):
    rec = call.recorder
    chn, chn_node = channel_of(call, True)
    if chn is None or len(chn_node):
        return rec.code("bad_param")
    return {"xml": video_answer(chn, settings(rec, chn, "videnc", VIDEO_DEFAULT))}


@handler("chnset.video_set")
def video_set(call):
    rec = call.recorder
    chn, chn_node = channel_of(call, True)
    if chn is None:
        return rec.code("bad_param")
    encoders = settings(rec, chn, "videnc", VIDEO_DEFAULT)
    try:
        video_update(encoders, chn_node)
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, chn, "videnc", encoders)
    return 0


# ---- audio ----

def audio_answer(chn, a):
    caps = "".join(el("Cap", el("SampleRate", opt=c["rates"]) + el("EncVol", min=c["vol"][0], max=c["vol"][1]) +
                      el("AecEnable", support=val(c["aec"])), type=c["type"]) for c in AUDIO_CAPS)
    sources = "".join(el("AudSrc", "".join((
        el("AudInType", s["input"]), el("EncType", s["enc"]), el("SampleRate", s["rate"]), el("EncVol", s["vol"]),
        el("AecEnable", val(s["aec"])), el("CapList", caps, opt=",".join(c["type"] for c in AUDIO_CAPS)))),
        srcid=s["id"]) for s in a["sources"])
    return el("GetDevCfgAudEncResp", el("ChnList", el("Chn", el("AudInType", a["input"], opt=a["input_opt"]) + sources,
                                                       chnid=chn), num=1))


def audio_update(a, chn_node):
    if len(chn_node) == 0 or chn_node[0].tag != "AudInType":
        raise BadRequest("AudInType")
    a["input"] = word(chn_node[0].text, INPUTS)
    for node in list(chn_node)[1:]:
        src = next((s for s in a["sources"] if str(s["id"]) == node.get("srcid")), None)
        if node.tag != "AudSrc" or src is None:
            raise BadRequest(node.tag)
        parts = in_order(node, ("AudInType", "EncType", "EncVol", "SampleRate", "AecEnable"),
                         optional=("AudInType", "EncType", "SampleRate"))
        if "AudInType" in parts:
            src["input"] = word(parts["AudInType"].text, INPUTS)
        if "EncType" in parts:
            src["enc"] = word(parts["EncType"].text, AUDIO_CODECS)
        if "SampleRate" in parts:
            src["rate"] = word(parts["SampleRate"].text, RATES)
        src["vol"] = number(parts["EncVol"].text)
        src["aec"] = flag(parts["AecEnable"].text)


@handler("chnset.audio_get")
def audio_get(call):
    rec = call.recorder
    chn, chn_node = channel_of(call, True)
    if chn is None or len(chn_node):
        return rec.code("bad_param")
    return {"xml": audio_answer(chn, settings(rec, chn, "audenc", AUDIO_DEFAULT))}


@handler("chnset.audio_set")
def audio_set(call):
    rec = call.recorder
    chn, chn_node = channel_of(call, True)
    if chn is None:
        return rec.code("bad_param")
    audio = settings(rec, chn, "audenc", AUDIO_DEFAULT)
    try:
        audio_update(audio, chn_node)
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, chn, "audenc", audio)
    return 0


@handler("chnset.decoder_get")
def decoder_get(call):
    rec = call.recorder
    chn, chn_node = channel_of(call, True)
    if chn is None or len(chn_node):
        return rec.code("bad_param")
    d = settings(rec, chn, "auddec", DECODER_DEFAULT)
    inner = el("AudMixRec", val(d["mix"]), support=val(d["mix_sup"])) + el("AudDecVol", d["vol"], min=d["min"],
                                                                           max=d["max"])
    return {"xml": el("GetDevCfgAudDecResp", el("ChnList", el("Chn", inner, chnid=chn), num=1))}


@handler("chnset.decoder_set")
def decoder_set(call):
    rec = call.recorder
    chn, chn_node = channel_of(call, True)
    if chn is None:
        return rec.code("bad_param")
    d = settings(rec, chn, "auddec", DECODER_DEFAULT)
    try:
        parts = in_order(chn_node, ("AudMixRec", "AudDecVol"))
        d["mix"] = flag(parts["AudMixRec"].text)
        d["vol"] = number(parts["AudDecVol"].text)
        if not d["min"] <= d["vol"] <= d["max"]:
            raise BadRequest("AudDecVol")
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, chn, "auddec", d)
    return 0
