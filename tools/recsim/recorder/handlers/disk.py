"""The recorder's disk manager: its capabilities, its disks with their partitions, and what each
partition stores.

The model lives in the state's "disk" section ("cap" and "disks"); a recorder whose state has
none starts from DEFAULT_DISKS below, copied into the state on first use so that later calls
(initialisation, attributes, network disks, groups) change the same disks. A disk is
{"id", "capacity", "free", "status", "attr", "modify", "type", "group", "smart", "using",
"max_parts", "parts": [{"id", "size", "free", "use"}], "net_name", "net_addr"}; a disk without
"parts" (offline, say) is answered without a partition list. Unknown disk ids are refused
with codes.disk_id (1801).
"""
import copy
import re

from . import handler

CODES = {"disk_id": 1801}

DEFAULT_CAP = {
    "net_disk_opt": "IPSAN,NAS",
    "raid_sup": True,
    "raid_opt": "RAID0,RAID1,RAID5,RAID10",
    "smart_check_opt": "internal,eSATA,USB",
    "bad_sect_check_opt": "internal,eSATA",
    "disk_cust_sup": True,
    "smart_storage": False,
    "usb_disk_init": True,
}

DEFAULT_DISKS = [
    {"id": 1, "capacity": 1907729, "free": 1203344, "status": "normal", "attr": "rw", "modify": True,
     "type": "internal", "group": 1, "smart": "health", "using": "normal", "max_parts": 4,
     "parts": [{"id": 1, "size": 1500000, "free": 900000, "use": "rec"},
               {"id": 2, "size": 407729, "free": 303344, "use": "img"}]},
    {"id": 2, "capacity": 3815447, "free": 0, "status": "normal", "attr": "ro", "modify": True,
     "type": "internal", "group": 2, "smart": "bad", "using": "smart", "max_parts": 4,
     "parts": [{"id": 1, "size": 3815447, "free": 0, "use": "rec"}]},
    {"id": 3, "capacity": 29819, "free": 28100, "status": "normal", "attr": "rw", "modify": False,
     "type": "USB", "group": 0, "smart": "not_support", "using": "normal", "max_parts": 1,
     "parts": [{"id": 1, "size": 29819, "free": 28100, "use": "img"}]},
    {"id": 4, "capacity": 953869, "free": 500000, "status": "normal", "attr": "rw", "modify": True,
     "type": "NAS", "group": 1, "smart": "not_support", "using": "normal", "max_parts": 1,
     "parts": [{"id": 1, "size": 953869, "free": 500000, "use": "rec"}],
     "net_name": "archive-nas", "net_addr": "192.168.10.40"},
    {"id": 5, "capacity": 0, "free": 0, "status": "offline", "attr": "unknow", "modify": False,
     "type": "eSATA", "group": 0, "smart": "para_err", "using": "normal"},
]


class NotADisk(Exception):
    pass


def code(rec, name):
    return int(rec.data.get("codes", {}).get(name, CODES[name]))


def disk_state(rec):
    """The state's disk model, made from the defaults on first use (call with rec.lock held)."""
    st = rec.data.setdefault("disk", {})
    st["cap"] = dict(DEFAULT_CAP, **st.get("cap", {}))
    st.setdefault("disks", copy.deepcopy(DEFAULT_DISKS))
    return st


def find_disk(st, disk_id):
    for disk in st["disks"]:
        if int(disk["id"]) == disk_id:
            return disk
    raise NotADisk(disk_id)


def bare_request(call):
    """The list and capability requests carry the session's block alone."""
    return call.envelope.element is None


@handler("disk.cap")
def cap(call):
    rec = call.recorder
    if not bare_request(call):
        return rec.code("bad_param")
    with rec.lock:
        return {"cap": copy.deepcopy(disk_state(rec)["cap"])}


def disk_view(disk):
    view = dict(disk)
    view["has_parts"] = "parts" in disk
    view["parts"] = disk.get("parts", [])
    view["part_num"] = len(view["parts"])
    view["max_parts"] = disk.get("max_parts", 4)
    view["has_net"] = bool(disk.get("net_name") or disk.get("net_addr"))
    return view


@handler("disk.list")
def disks(call):
    rec = call.recorder
    if not bare_request(call):
        return rec.code("bad_param")
    with rec.lock:
        views = [disk_view(d) for d in disk_state(rec)["disks"]]
    return {"disks": views, "count": len(views)}


IDS = re.compile(r"^(all|\d{1,3}(,\d{1,3})*|)$")


@handler("disk.usage")
def usage(call):
    rec, env = call.recorder, call.envelope
    ids = env.text("DiskIDs")
    if ids is None or not IDS.match(ids):
        return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        try:
            chosen = st["disks"] if ids == "all" else [find_disk(st, int(i)) for i in ids.split(",") if i]
        except NotADisk:
            return code(rec, "disk_id")
        views = [disk_view(d) for d in chosen]
    return {"disks": views, "count": len(views)}
