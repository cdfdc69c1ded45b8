"""The recorder's quotas, disk groups and RAID array on the disk model of disk.py.

State (under "disk", defaults below):
- "quotas": {"<chn>": {"rec", "snap", "digest"}} for the channels of "channels". Used space comes
  from the channel's catalogue (record.py): each recording takes its duration times "quota_rate"
  (default 2), each picture 1. "DiskAllSize" is the capacity of the disks that are not offline, the
  free quota space that less every channel's quotas; a set or copy beyond it: codes.quota_over (1816).
- "group_chns": {"<group>": [channels]}; "GroupList" lists groups 1..groups (default 4). A disk
  joins a group through its "group"; a disk that is absent (1801) or offline (1811) is refused and
  listed, the others are taken.
- "raid": the one array, null when none: {"name", "type", "status", "disks": [{"id", "hot"}],
  "left"}. A create starts "initing"; each GetCreateResult answers 1818 and moves the build one
  step until "raid_steps" (default 2) are done, then "clean" and 0. Delete starts "deling" the
  same way (Delete/Result 1817, then the array is gone and 0). Recovery starts "recovering"; each
  status read moves it one step, then "clean". A hot backup disk smaller than the smallest member:
  codes.hot_small (1815).
"""
import copy
import re

from . import handler
from .disk import NotADisk, disk_state, find_disk
from .record import section as record_section

CODES = {"disk_id": 1801, "disk_forbid": 1811, "quota_over": 1816, "raid_deling": 1817,
         "raid_creating": 1818, "hot_small": 1815, "raid_none": 1800}

RAID_LEVELS = ("localCloud", "RAID0", "RAID1", "RAID5", "RAID6", "RAID10")
INT = re.compile(r"^-?\d+$")


def code(rec, name):
    return int(rec.data.get("codes", {}).get(name, CODES[name]))


def ints(nodes):
    out = []
    for n in nodes:
        if n.text is None or not INT.match(n.text):
            return None
        out.append(int(n.text))
    return out


def counted(node, list_name, entry_name):
    lst = node.find(list_name) if node is not None else None
    if lst is None or not INT.match(lst.get("num", "")):
        return None
    entries = lst.findall(entry_name)
    if max(int(lst.get("num")), 0) != len(entries):
        return None
    return entries


# ---- quotas ----------------------------------------------------------------------------------------

def channel_ids(rec):
    return [int(c["id"]) for c in rec.data.get("channels", [])]


def quota_of(st, chn):
    return dict({"rec": 0, "snap": 0, "digest": 0}, **st.setdefault("quotas", {}).get(str(chn), {}))


def quota_sizes(rec, st):
    all_size = sum(int(d.get("capacity", 0)) for d in st["disks"] if d.get("status") != "offline")
    used = sum(sum(quota_of(st, c).values()) for c in channel_ids(rec))
    return all_size, all_size - used


def used_space(rec, st, chn):
    catalogue = record_section(rec)
    rate = int(st.get("quota_rate", 2))
    rec_used = sum(int(r["duration"]) * rate for r in catalogue["recordings"] if int(r["chn"]) == chn)
    snap_used = sum(1 for p in catalogue["pictures"] if int(p["chn"]) == chn)
    return rec_used, snap_used


def path_number(call):
    m = re.search(r"/(\d+)$", call.request.path.rstrip("/ "))
    return int(m.group(1)) if m else None


@handler("diskgroup.quota_get")
def quota_get(call):
    rec = call.recorder
    chn = path_number(call)
    with rec.lock:
        if chn not in channel_ids(rec):
            return rec.code("bad_param")
        st = disk_state(rec)
        all_size, free = quota_sizes(rec, st)
        rec_used, snap_used = used_space(rec, st, chn)
        q = quota_of(st, chn)
    return {"all": all_size, "free": max(free, 0), "chn": chn, "q": q, "rec_used": rec_used,
            "snap_used": snap_used, "digest_used": 0}


def set_quotas(rec, st, changes):
    """Applies {chn: quota} when the total still fits the disks, else the code."""
    before = copy.deepcopy(st.get("quotas", {}))
    for chn, q in changes.items():
        st.setdefault("quotas", {})[str(chn)] = q
    if quota_sizes(rec, st)[1] < 0:
        st["quotas"] = before
        return code(rec, "quota_over")
    return None


@handler("diskgroup.quota_set")
def quota_set(call):
    rec, element = call.recorder, call.envelope.element
    entries = counted(element, "QuotaList", "Quota")
    if entries is None or len(entries) > 1:
        return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        changes = {}
        for q in entries:
            fields = [q.find(name) for name in ("Rec", "Snap", "Digest")]
            vals = ints(fields) if None not in fields else None
            chn = int(q.get("id")) if INT.match(q.get("id", "")) else None
            if vals is None or chn not in channel_ids(rec) or min(vals) < 0:
                return rec.code("bad_param")
            if q.find("RecUsed") is not None or q.find("QuotaFreeSize") is not None:
                return rec.code("bad_param")
            changes[chn] = {"rec": vals[0], "snap": vals[1], "digest": vals[2]}
        return set_quotas(rec, st, changes)


@handler("diskgroup.quota_copy")
def quota_copy(call):
    rec, env = call.recorder, call.envelope
    src = env.text("Src")
    dst = counted(env.element, "Dst", "NvrChnID")
    dst_ids = ints(dst) if dst is not None else None
    if src is None or not INT.match(src) or dst_ids is None:
        return rec.code("bad_param")
    with rec.lock:
        known = channel_ids(rec)
        if int(src) not in known or any(c not in known for c in dst_ids):
            return rec.code("bad_param")
        st = disk_state(rec)
        q = quota_of(st, int(src))
        return set_quotas(rec, st, {c: dict(q) for c in dst_ids})


# ---- disk groups ------------------------------------------------------------------------------------

def group_ids(st):
    return list(range(1, int(st.get("groups", 4)) + 1))


@handler("diskgroup.group_chn_get")
def group_chn_get(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        chns = st.setdefault("group_chns", {"1": [1, 2], "2": [3]})
        groups = [{"id": g, "chns": list(chns.get(str(g), []))} for g in group_ids(st)]
    return {"groups": groups, "count": len(groups)}


def groups_of(call, entry_name):
    """[(group, [ids])] of a GroupList whose counts match, else None."""
    out = []
    entries = counted(call.envelope.element, "GroupList", "Group")
    if entries is None:
        return None
    for g in entries:
        ids = ints(g.findall(entry_name))
        if ids is None or not INT.match(g.get("id", "")):
            return None
        out.append((int(g.get("id")), ids))
    return out


@handler("diskgroup.group_chn_set")
def group_chn_set(call):
    rec = call.recorder
    groups = groups_of(call, "NvrChnID")
    with rec.lock:
        st = disk_state(rec)
        known = channel_ids(rec)
        if groups is None or any(g not in group_ids(st) or any(c not in known for c in ids) for g, ids in groups):
            return rec.code("bad_param")
        chns = st.setdefault("group_chns", {"1": [1, 2], "2": [3]})
        for g, ids in groups:
            chns[str(g)] = ids
    return None


@handler("diskgroup.group_disks_set")
def group_disks_set(call):
    rec = call.recorder
    groups = groups_of(call, "DiskID")
    refused = []
    with rec.lock:
        st = disk_state(rec)
        if groups is None or any(g not in group_ids(st) for g, _ in groups):
            return rec.code("bad_param")
        for g, ids in groups:
            for disk_id in ids:
                try:
                    disk = find_disk(st, disk_id)
                except NotADisk:
                    refused.append({"id": disk_id, "group": g, "code": code(rec, "disk_id")})
                    continue
                if disk.get("status") == "offline":
                    refused.append({"id": disk_id, "group": g, "code": code(rec, "disk_forbid")})
                    continue
                disk["group"] = g
    return {"success": "false" if refused else "true", "refused": refused, "has_refused": bool(refused),
            "count": len(refused)}


# ---- RAID --------------------------------------------------------------------------------------------

def raid_size(level, sizes):
    if not sizes:
        return 0
    n, small = len(sizes), min(sizes)
    return {"RAID0": sum(sizes), "localCloud": sum(sizes), "RAID1": small, "RAID5": (n - 1) * small,
            "RAID6": max(n - 2, 0) * small, "RAID10": n // 2 * small}.get(level, 0)


@handler("diskgroup.raid_create")
def raid_create(call):
    rec, env = call.recorder, call.envelope
    level, kind, name = env.text("RaidType"), env.text("CreateType"), env.text("RaidName")
    disks = counted(env.element, "DiskList", "Disk")
    if level not in RAID_LEVELS or kind not in ("fast", "full") or name is None or not disks:
        return rec.code("bad_param")
    members = []
    for d in disks:
        disk_id, hot = d.findtext("DiskID"), d.findtext("HotBackup")
        if disk_id is None or not INT.match(disk_id) or hot not in ("true", "false"):
            return rec.code("bad_param")
        members.append({"id": int(disk_id), "hot": hot == "true"})
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if raid:
            return code(rec, "raid_deling" if raid["status"] == "deling" else "raid_creating")
        for m in members:
            try:
                if find_disk(st, m["id"]).get("status") == "offline":
                    return code(rec, "disk_forbid")
            except NotADisk:
                return code(rec, "disk_id")
        st["raid"] = {"name": name, "type": level, "status": "initing", "disks": members,
                      "left": int(st.get("raid_steps", 2))}
    return None


def step(st, raid):
    raid["left"] = int(raid.get("left", 0)) - 1
    return raid["left"] <= 0


@handler("diskgroup.raid_create_result")
def raid_create_result(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if not raid:
            return code(rec, "raid_none")
        if raid["status"] == "initing":
            if not step(st, raid):
                return code(rec, "raid_creating")
            raid["status"] = "clean"
    return None


@handler("diskgroup.raid_status")
def raid_status(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if not raid:
            return code(rec, "raid_none")
        if raid["status"] == "recovering" and step(st, raid):
            raid["status"] = "clean"
        sizes = []
        for m in raid["disks"]:
            if not m["hot"]:
                try:
                    sizes.append(int(find_disk(st, m["id"]).get("capacity", 0)))
                except NotADisk:
                    pass
        view = copy.deepcopy(raid)
    for m in view["disks"]:
        m["hot"] = "true" if m["hot"] else "false"
    view["size"] = raid_size(view["type"], sizes)
    view["count"] = len(view["disks"])
    return {"raid": view}


def raid_disk_id(call):
    text = call.envelope.text("DiskID")
    return int(text) if text is not None and INT.match(text) else None


@handler("diskgroup.raid_hot_add")
def raid_hot_add(call):
    rec = call.recorder
    disk_id = raid_disk_id(call)
    if disk_id is None:
        return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if not raid:
            return code(rec, "raid_none")
        try:
            disk = find_disk(st, disk_id)
        except NotADisk:
            return code(rec, "disk_id")
        if any(m["id"] == disk_id for m in raid["disks"]):
            return rec.code("bad_param")
        smallest = min([int(find_disk(st, m["id"]).get("capacity", 0)) for m in raid["disks"] if not m["hot"]] or [0])
        if int(disk.get("capacity", 0)) < smallest:
            return code(rec, "hot_small")
        raid["disks"].append({"id": disk_id, "hot": True})
    return None


@handler("diskgroup.raid_hot_delete")
def raid_hot_delete(call):
    rec = call.recorder
    disk_id = raid_disk_id(call)
    if disk_id is None:
        return rec.code("bad_param")
    with rec.lock:
        raid = disk_state(rec).get("raid")
        if not raid:
            return code(rec, "raid_none")
        kept = [m for m in raid["disks"] if not (m["id"] == disk_id and m["hot"])]
        if len(kept) == len(raid["disks"]):
            return code(rec, "disk_id")
        raid["disks"] = kept
    return None


@handler("diskgroup.raid_delete")
def raid_delete(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if not raid:
            return code(rec, "raid_none")
        raid["status"], raid["left"] = "deling", int(st.get("raid_steps", 2))
    return None


@handler("diskgroup.raid_delete_result")
def raid_delete_result(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if raid and raid["status"] == "deling":
            if not step(st, raid):
                return code(rec, "raid_deling")
            st["raid"] = None
    return None


@handler("diskgroup.raid_recovery")
def raid_recovery(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        raid = st.get("raid")
        if not raid:
            return code(rec, "raid_none")
        if raid["status"] in ("initing", "deling"):
            return code(rec, "raid_creating" if raid["status"] == "initing" else "raid_deling")
        raid["status"], raid["left"] = "recovering", int(st.get("raid_steps", 2))
    return None
