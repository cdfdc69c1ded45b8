"""Image settings: the channel capability for "ISP" and the image-setting groups.

State "image" over the defaults below (and those of image_groups): "cap" gives the supported groups,
"groups" one section per group word, each an ordered list of [element, attributes, text] (a text
that is a list holds the children of a nested element, [name, text] or [name, attributes, text]
each, to any depth). A Get answers the groups its "NeedMask" names, each child of which must be a
known group word with the text "true". A Set carries "NvrChnID" and one known group whose children
come in the section's order, each known to it and, where the stored element offers words ("opt"),
one of them, at any depth; it replaces the texts and attributes it carries and keeps the others
(ranges, offers). In a nested element the children it sends of one name replace all stored ones of
that name (lists), and stored children of names it does not send stay; an element whose stored
attributes hold "_replace" (never sent) takes the sent children alone.
"""
import copy
from xml.etree import ElementTree as ET

from . import handler
from .. import state as state_mod
from .live import channel, refused
from .time import BadRequest
from .image_groups import MORE_CAP, MORE_GROUPS, SET_NAMES

GROUP_WORDS = ("ImageParam", "Gain", "Iris", "Focus", "Shutter", "FreqMode", "WhiteBalance", "DayNightSwitch",
               "Denoise2D", "Denoise3D", "DynamicRegulate", "ImageEnhance", "Stablizer", "CombinHdr",
               "DoubleLensMode", "ExpAllAuto", "ProExposure", "SceneMode", "FlipAndPlayBack", "Infrared", "Laser",
               "Ldc", "Demist")
SHUTTER_OPT = "1_1,1_10,1_25,1_50,1_100,1_1000,1_8000"
DEFAULTS = {
    "cap": {"sup": True, "groups": ["ImageParam", "Gain", "Iris", "Shutter", "FreqMode"]},
    "groups": {
        "ImageParam": [["Brightness", {}, "50"], ["Contrast", {}, "50"], ["Saturation", {}, "50"],
                       ["Sharpness", {}, "50"]],
        "Gain": [["Mode", {"opt": "manual,auto"}, "auto"], ["GainLevel", {}, "30"], ["GainMax", {}, "80"]],
        "Iris": [["Mode", {"opt": "dc_irisauto,dc_irismanual"}, "dc_irisauto"], ["IrisSize", {}, "10"],
                 ["IrisLevel", {}, "5"]],
        "Shutter": [["Mode", {"opt": "manual,auto"}, "auto"], ["ShutterMin", {"opt": SHUTTER_OPT}, "1_25"],
                    ["ShutterLevel", {"opt": SHUTTER_OPT}, "1_100"]],
        "FreqMode": [["Mode", {"opt": "auto,50hz,60hz"}, "50hz"]],
    },
}
DEFAULTS["cap"]["groups"] += MORE_CAP
DEFAULTS["groups"].update(MORE_GROUPS)


def image_state(rec):
    return state_mod.merge(copy.deepcopy(DEFAULTS), rec.data.get("image", {}))


def tags_of(node):
    return [c.tag for c in node]


# Capability queries of other areas by their "NeedMask" element (filled by those areas' modules).
OTHER_CAPS = {}


@handler("image.cap")
def cap(call):
    mask = call.envelope.element.find("NeedMask")
    others = [OTHER_CAPS[n.tag] for n in (mask if mask is not None else []) if n.tag in OTHER_CAPS]
    if others:
        return others[0](call)

    def run():
        by = {n.tag: n for n in call.envelope.element}
        if tags_of(call.envelope.element) != ["NvrChnIDs", "NeedMask"]:
            raise BadRequest(str(tags_of(call.envelope.element)))
        chn = channel(call.recorder, by["NvrChnIDs"].text)
        asks = {n.tag: n.text for n in by["NeedMask"]}
        if asks.get("ISP") != "true":
            raise BadRequest("no ISP in NeedMask")
        st = image_state(call.recorder)["cap"]
        isp = ET.Element("ISP", result="ok")
        ET.SubElement(isp, "Sup").text = "true" if st["sup"] else "false"
        for word in GROUP_WORDS:
            ET.SubElement(isp, word).text = "true" if word in st["groups"] else "false"
        return {"chnid": chn["id"], "isp": ET.tostring(isp, encoding="unicode")}
    return refused(call, run)


def entry_parts(entry):
    """[name, text] or [name, attributes, text] as (name, attributes, text)."""
    return (entry[0], {}, entry[1]) if len(entry) == 2 else tuple(entry)


def fill(node, text):
    if isinstance(text, list):
        for entry in text:
            name, attrs, sub = entry_parts(entry)
            fill(ET.SubElement(node, name, {k: v for k, v in attrs.items() if not k.startswith("_")}), sub)
    else:
        node.text = text


def group_element(word, section):
    group = ET.Element(word)
    fill(group, section)
    return group


def merged(entry, node):
    """The stored entry with what the sent node carries."""
    name, attrs, text = entry_parts(entry) if entry is not None else (node.tag, {}, "")
    opt = attrs.get("opt")
    if len(node) == 0 and opt is not None and node.text not in opt.split(","):
        raise BadRequest("%s %s" % (node.tag, node.text))
    attrs = dict(attrs, **node.attrib)
    if len(node) == 0:
        return [name, attrs, node.text or ""]
    stored = text if isinstance(text, list) and "_replace" not in attrs else []
    sent_tags = list(dict.fromkeys(c.tag for c in node))
    children, placed = [], set()

    def sent_of(tag):
        old = [e for e in stored if e[0] == tag]
        return [merged(old[k] if k < len(old) else None, c) for k, c in enumerate(n for n in node if n.tag == tag)]

    for e in stored:
        if e[0] not in sent_tags:
            children.append(e)
        elif e[0] not in placed:
            placed.add(e[0])
            children += sent_of(e[0])
    for tag in sent_tags:
        if tag not in placed:
            children += sent_of(tag)
    return [name, attrs, children]


@handler("image.get")
def get(call):
    def run():
        root = call.envelope.element
        if tags_of(root) != ["NvrChnID", "NeedMask"]:
            raise BadRequest(str(tags_of(root)))
        channel(call.recorder, root[0].text)
        groups = image_state(call.recorder)["groups"]
        words = tags_of(root[1])
        if not words or any(n.text != "true" or n.tag not in groups for n in root[1]):
            raise BadRequest("NeedMask %s" % words)
        return {"groups": "".join(ET.tostring(group_element(w, groups[w]), encoding="unicode") for w in words)}
    return refused(call, run)


@handler("image.set")
def set_(call):
    def run():
        root = call.envelope.element
        tags = tags_of(root)
        groups = image_state(call.recorder)["groups"]
        if len(tags) != 2 or tags[0] != "NvrChnID" or tags[1] not in groups:
            raise BadRequest(str(tags))
        channel(call.recorder, root[0].text)
        word = tags[1]
        for node in root[1]:
            node.tag = SET_NAMES.get(word, {}).get(node.tag, node.tag)
        section = groups[word]
        order = [entry[0] for entry in section]
        sent = tags_of(root[1])
        if len(set(sent)) != len(sent) or any(t not in order for t in sent) or sent != sorted(sent, key=order.index):
            raise BadRequest("%s children %s" % (word, sent))
        for node in root[1]:
            i = order.index(node.tag)
            section[i] = merged(section[i], node)
        with call.recorder.lock:
            call.recorder.data.setdefault("image", {}).setdefault("groups", {})[word] = section
        return 0
    return refused(call, run)
