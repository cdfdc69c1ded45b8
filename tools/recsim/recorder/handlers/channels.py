"""Channels: the channel list (also read for aliases), composite-channel capabilities,
alias and group writes, and the look-up of a channel's text identifier.

What a channel is comes from the state's "channels" entries over the defaults below:
  {"id": 3, "name": "...", "online": true, "connect": "off_autherr", "empty": false,
   "rec": true, "alarm": {"md": true, "vidlst": false, "almin": false, "smart": false,
   "access_protect": false}, "dev_id": 3, "dev_src": 1, "str": "chn-3",
   "set_dev_osd": false, "set_dev_name": false,
   "dev": {"proto": "onvif", "ip": "192.0.2.13", "port": 80, ...}}
"empty" marks a channel without a device (its entry carries no state and no device).
Groups are the state's "channel_groups" ({"id", "name", "chns"}), composite channels
its "composite_channels" ({"id", "type", "display_first", "rec", "rename"}).
"""
from . import handler

DEFAULT_DEV = {"proto": "onvif", "port": 80, "ssl": False, "encnum": 2, "maxvirsrc": 1,
               "audenc": 1, "auddec": 1, "model": "SCN-C4 demo camera", "manufa": "demo",
               "type": "IPC", "ver": "1.0.0 demo"}
ALARMS = ("md", "vidlst", "almin", "smart", "access_protect")
NEED_NAMES = ("ChnAlias", "ChnState", "DevInfo", "DevSrcID", "DevCfg", "ChnDevCfg")


class BadRequest(Exception):
    pass


def number(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        raise BadRequest(text)


def flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def counted(node, name):
    """The entries of a list element whose "num" must match them."""
    if node is None:
        raise BadRequest(name)
    entries = list(node)
    if number(node.get("num")) != len(entries):
        raise BadRequest(name + " num")
    return entries


def channel_str(ch):
    return ch.get("str", "chn-%d" % int(ch["id"]))


def channel_view(ch):
    cid = int(ch["id"])
    connect = ch.get("connect") or ("online" if ch.get("online") else "off_unreach")
    dev = dict(DEFAULT_DEV, ip="192.0.2.%d" % (10 + cid % 240))
    dev.update(ch.get("dev", {}))
    alarm = ch.get("alarm", {})
    return {"id": cid, "dev_id": ch.get("dev_id", cid), "dev_src": ch.get("dev_src", 1),
            "name": ch.get("name", "Channel %d" % cid), "nostate": bool(ch.get("empty")),
            "connect": connect, "rec": bool(ch.get("rec", connect == "online")),
            "alarm": {k: bool(alarm.get(k)) for k in ALARMS}, "dev": dev,
            "set_dev_osd": bool(ch.get("set_dev_osd")), "set_dev_name": bool(ch.get("set_dev_name"))}


@handler("channels.list")
def chn_list(call):
    env, rec = call.envelope, call.recorder
    try:
        ids = env.text("NvrChnIDs")
        if ids:
            wanted = {number(x) for x in ids.split(",") if x.strip()}
        else:
            wanted = set(range(number(env.text("ChnIDStart")), number(env.text("ChnIDEnd")) + 1))
    except BadRequest:
        return rec.code("bad_param")
    need = {name: env.text("NeedMask", name) == "true" for name in NEED_NAMES}
    chns = []
    for ch in sorted(rec.snapshot().get("channels", []), key=lambda c: int(c["id"])):
        if int(ch["id"]) not in wanted:
            continue
        view = channel_view(ch)
        view.update(show_alias=need["ChnAlias"], show_src=need["DevSrcID"],
                    show_cfg=need["ChnDevCfg"],
                    show_state=need["ChnState"] and not view["nostate"],
                    show_dev=need["DevInfo"] and not view["nostate"])
        if need["DevCfg"]:
            from . import devices  # the device configuration lives with the device calls
            view["devcfg"] = devices.devcfg_of(rec, view["id"])
            view["show_devcfg"] = view["devcfg"] is not None
        chns.append(view)
    return {"chns": chns, "count": len(chns)}


@handler("channels.composite")
def composite(call):
    items = [{"id": int(c["id"]), "type": c.get("type", "composite"),
              "display_first": bool(c.get("display_first")), "rec": bool(c.get("rec", True)),
              "rename": bool(c.get("rename", True))}
             for c in call.recorder.snapshot().get("composite_channels", [])]
    return {"composite": items, "count": len(items)}


@handler("channels.set_alias")
def set_alias(call):
    """Names of several channels (with the device flags) or of one (without them)."""
    env, rec = call.envelope, call.recorder
    try:
        changes = []
        for info in counted(env.element.find("ChnList") if env.element is not None else None,
                            "ChnList"):
            if info.tag != "ChnInfo":
                raise BadRequest(info.tag)
            change = {"id": number(info.findtext("ChnID")), "name": info.findtext("ChnAlias")}
            if change["name"] is None:
                raise BadRequest("ChnAlias")
            for tag, key in (("SetDevOsd", "set_dev_osd"), ("SetDevName", "set_dev_name")):
                if info.find(tag) is not None:
                    change[key] = flag(info.findtext(tag))
            changes.append(change)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        by_id = {int(c["id"]): c for c in rec.data.get("channels", [])}
        if any(c["id"] not in by_id for c in changes):
            return rec.code("bad_param")
        for change in changes:
            by_id[change.pop("id")].update(change)
    return 0


@handler("channels.groups")
def groups(call):
    env, rec = call.envelope, call.recorder
    try:
        first, last = number(env.text("GroupIDStart")), number(env.text("GroupIDEnd"))
    except BadRequest:
        return rec.code("bad_param")
    items = [{"id": int(g["id"]), "name": g.get("name", ""), "chns": list(g.get("chns", [])),
              "count": len(g.get("chns", []))}
             for g in sorted(rec.snapshot().get("channel_groups", []), key=lambda g: int(g["id"]))
             if first <= int(g["id"]) <= last]
    return {"groups": items, "count": len(items)}


@handler("channels.set_groups")
def set_groups(call):
    env, rec = call.envelope, call.recorder
    try:
        new = []
        for group in counted(env.element.find("GroupList") if env.element is not None else None,
                             "GroupList"):
            if group.tag != "Group":
                raise BadRequest(group.tag)
            chns = [number(c.text) for c in counted(group.find("ChnIDList"), "ChnIDList")]
            new.append({"id": number(group.findtext("GroupID")),
                        "name": group.findtext("GroupAlias", default=""), "chns": chns})
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        kept = [g for g in rec.data.get("channel_groups", [])
                if int(g["id"]) not in {n["id"] for n in new}]
        rec.data["channel_groups"] = sorted(kept + new, key=lambda g: int(g["id"]))
    return 0


@handler("channels.str2id")
def str2id(call):
    rec, text = call.recorder, call.envelope.text("ChnStr")
    for ch in rec.snapshot().get("channels", []):
        if text is not None and channel_str(ch) == text:
            return {"chnid": int(ch["id"])}
    return rec.code("bad_param")
