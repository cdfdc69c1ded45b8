"""The recorder's disk changes on the disk model of disk.py: initialisation tasks, attributes,
usage types, unmounting, the storage mode, standby and network disks.

State (all under "disk", defaults below):
- "init_step": how far an initialisation moves at each progress query (default 25), so a test sees
  the progress rise to 100 without waiting; a disk with "init_fails" true fails half-way. A done
  initialisation leaves the disk "normal" and empty, with the partitions asked for (one when none).
- "mode": {"cur", "cfg", "opt"}: a set changes the configured mode; the current one follows at the
  next start of the recorder, as on the device.
- "standby": {"enable", "time", "min", "max"}: a time outside min..max is refused.
- "storage_server": {"kind", "ip", "port", "user", "password", "targets", "capacity"}: a search whose
  address and decoded credentials match finds the targets after "fill_polls" result queries
  (default 2); at most "search_max" unfinished searches (default 4, then codes.search_full 1821);
  wrong address or credentials: codes.net_disk_login (1800). An add of a found target appends a
  network disk of the server's kind; a target name longer than 64 bytes: 1803.
"""
import base64
import binascii
import copy
import re

from . import handler
from .disk import NotADisk, disk_state, find_disk

CODES = {"disk_id": 1801, "disk_forbid": 1811, "net_disk_login": 1800, "search_full": 1821,
         "net_name_long": 1803}

DEFAULT_MODE = {"cur": "Quota", "cfg": "Quota", "opt": "Quota,Group"}
DEFAULT_STANDBY = {"enable": False, "time": 30, "min": 10, "max": 120}
DEFAULT_SERVER = {"kind": "IPSAN", "ip": "192.0.2.60", "port": 3260, "user": "", "password": "",
                  "targets": ["iqn.2024-01.example:store.lun0", "iqn.2024-01.example:store.lun1"],
                  "capacity": 953869}

INT = re.compile(r"^-?\d+$")


def code(rec, name):
    return int(rec.data.get("codes", {}).get(name, CODES[name]))


def section(st, name, default):
    st[name] = dict(default, **st.get(name, {}))
    return st[name]


def number_in_path(call):
    m = re.search(r"/(\d+)$", call.request.path.rstrip("/ "))
    return int(m.group(1)) if m else None


def counted(node, list_name, entry_name):
    """The entries of a counted list whose num matches them; None when it does not."""
    lst = node.find(list_name) if node is not None else None
    if lst is None or not INT.match(lst.get("num", "")):
        return None
    entries = lst.findall(entry_name)
    if int(lst.get("num")) != len(entries) and not (int(lst.get("num")) <= 0 and not entries):
        return None
    return entries


def int_of(node, name):
    text = node.findtext(name)
    return int(text) if text is not None and INT.match(text) else None


# ---- initialisation -------------------------------------------------------------------------------

@handler("diskset.init")
def init_start(call):
    rec, element = call.recorder, call.envelope.element
    disk_id = number_in_path(call)
    parts = []
    if element is not None:
        if element.tag != "InitDiskReq":
            return rec.code("bad_param")
        if element.find("PartitionList") is not None:
            entries = counted(element, "PartitionList", "Partition")
            if entries is None:
                return rec.code("bad_param")
            for p in entries:
                pid, size = int_of(p, "PartId"), int_of(p, "PartSize")
                if pid is None or size is None:
                    return rec.code("bad_param")
                parts.append({"id": pid, "size": size})
        elif len(element):
            return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        try:
            disk = find_disk(st, disk_id if disk_id is not None else -1)
        except NotADisk:
            return code(rec, "disk_id")
        tasks = st.setdefault("init_tasks", {})
        st["init_next"] = int(st.get("init_next", 0)) + 1
        task_id = st["init_next"]
        tasks[str(task_id)] = {"disk": int(disk["id"]), "progress": 0, "state": "running", "parts": parts}
        disk["status"] = "preparing"
    return {"task_id": task_id}


def finish_init(disk, task):
    capacity = int(disk.get("capacity", 0))
    parts = task["parts"] or [{"id": 1, "size": capacity}]
    disk["parts"] = [{"id": p["id"], "size": p["size"], "free": p["size"], "use": "rec"} for p in parts]
    disk["free"] = capacity
    disk["status"] = "normal"


@handler("diskset.init_query")
def init_query(call):
    rec = call.recorder
    task_id = number_in_path(call)
    with rec.lock:
        st = disk_state(rec)
        task = st.get("init_tasks", {}).get(str(task_id))
        if task is None:
            return rec.code("bad_param")
        if task["state"] == "running":
            disk = find_disk(st, task["disk"])
            task["progress"] = min(100, task["progress"] + int(st.get("init_step", 25)))
            if disk.get("init_fails") and task["progress"] >= 50:
                task["state"] = "failed"
                disk["status"] = "abnormal"
            elif task["progress"] >= 100:
                task["state"] = "done"
                finish_init(disk, task)
        return {"progress": task["progress"], "state": task["state"]}


@handler("diskset.init_external")
def init_external(call):
    rec = call.recorder
    name = call.envelope.text("PartName")
    if not name:
        return rec.code("bad_param")
    with rec.lock:
        disk_state(rec).setdefault("external_inits", []).append(name)
    return None


# ---- per-disk settings ----------------------------------------------------------------------------

def change_disks(call, list_name, entry_name, apply):
    """Checks every entry first, then applies them all: a refused request changes nothing."""
    rec = call.recorder
    entries = counted(call.envelope.element, list_name, entry_name)
    if entries is None:
        return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        chosen = []
        for e in entries:
            disk_id = int(e.text) if entry_name == "NvrDiskID" and INT.match(e.text or "") else int_of(e, "Id")
            if disk_id is None:
                return rec.code("bad_param")
            try:
                chosen.append((find_disk(st, disk_id), e))
            except NotADisk:
                return code(rec, "disk_id")
        for disk, e in chosen:
            refused = apply(disk, e)
            if refused:
                return refused
        for disk, e in chosen:
            apply(disk, e, True)
    return None


@handler("diskset.attr")
def set_attr(call):
    rec = call.recorder

    def apply(disk, e, commit=False):
        attr = e.findtext("Attr")
        if attr is None:
            return None
        if attr not in ("rw", "ro"):
            return rec.code("bad_param")
        if not disk.get("modify", False):
            return code(rec, "disk_forbid")
        if commit:
            disk["attr"] = attr
        return None
    return change_disks(call, "DiskList", "Disk", apply)


@handler("diskset.using")
def set_using(call):
    rec = call.recorder

    def apply(disk, e, commit=False):
        using = e.findtext("UsingType")
        if using is None:
            return None
        if using not in ("normal", "smart"):
            return rec.code("bad_param")
        if commit:
            disk["using"] = using
        return None
    return change_disks(call, "DiskList", "Disk", apply)


@handler("diskset.unmount")
def unmount(call):
    def apply(disk, e, commit=False):
        if commit:
            disk["status"] = "offline"
            disk.pop("parts", None)
            disk["free"] = 0
        return None
    return change_disks(call, "NvrDiskIDList", "NvrDiskID", apply)


# ---- storage mode and standby ---------------------------------------------------------------------

@handler("diskset.mode_get")
def mode_get(call):
    rec = call.recorder
    with rec.lock:
        return {"mode": copy.deepcopy(section(disk_state(rec), "mode", DEFAULT_MODE))}


@handler("diskset.mode_set")
def mode_set(call):
    rec = call.recorder
    mode = call.envelope.text("Mode")
    if mode not in ("Quota", "Group"):
        return rec.code("bad_param")
    with rec.lock:
        section(disk_state(rec), "mode", DEFAULT_MODE)["cfg"] = mode
    return None


@handler("diskset.standby_get")
def standby_get(call):
    rec = call.recorder
    with rec.lock:
        sb = copy.deepcopy(section(disk_state(rec), "standby", DEFAULT_STANDBY))
    sb["enable"] = "true" if sb["enable"] else "false"
    return {"standby": sb}


@handler("diskset.standby_set")
def standby_set(call):
    rec, env = call.recorder, call.envelope
    enable, time_text = env.text("StandByEnable"), env.text("StandbyTime")
    if enable not in ("true", "false") or time_text is None or not INT.match(time_text):
        return rec.code("bad_param")
    with rec.lock:
        sb = section(disk_state(rec), "standby", DEFAULT_STANDBY)
        if not int(sb["min"]) <= int(time_text) <= int(sb["max"]):
            return rec.code("bad_param")
        sb["enable"], sb["time"] = enable == "true", int(time_text)
    return None


# ---- network disks --------------------------------------------------------------------------------

def server_check(call, server):
    """None when the request names the server with its credentials, else the answer's code."""
    rec, env = call.recorder, call.envelope
    kind, ip, port = env.text("NetDiskType"), env.text("IP"), env.text("Port")
    if ip is None or port is None or not INT.match(port) or kind not in (None, "IPSAN", "NAS"):
        return rec.code("bad_param")
    try:
        password = base64.b64decode(env.text("Password", default="") or "", validate=True)
    except (binascii.Error, ValueError):
        return rec.code("bad_param")
    user = env.text("Username", default="") or ""
    if (ip != server["ip"] or int(port) != int(server["port"]) or (kind is not None and kind != server["kind"])
            or user != server["user"] or password != server["password"].encode("utf-8")):
        return code(rec, "net_disk_login")
    return None


@handler("diskset.net_search")
def net_search(call):
    rec = call.recorder
    if call.envelope.element is None or call.envelope.element.find("Result") is not None:
        return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        server = section(st, "storage_server", DEFAULT_SERVER)
        refused = server_check(call, server)
        if refused:
            return refused
        searches = st.setdefault("net_searches", {})
        if sum(1 for s in searches.values() if not s["finished"]) >= int(st.get("search_max", 4)):
            return code(rec, "search_full")
        st["search_next"] = int(st.get("search_next", 0)) + 1
        searches[str(st["search_next"])] = {"polls": 0, "finished": False, "results": []}
        return {"task_id": st["search_next"]}


@handler("diskset.net_result")
def net_result(call):
    rec = call.recorder
    with rec.lock:
        st = disk_state(rec)
        search = st.get("net_searches", {}).get(str(number_in_path(call)))
        if search is None:
            return rec.code("bad_param")
        if not search["finished"]:
            search["polls"] += 1
            if search["polls"] >= int(st.get("fill_polls", 2)):
                search["finished"] = True
                search["results"] = list(section(st, "storage_server", DEFAULT_SERVER)["targets"])
        return {"finished": "true" if search["finished"] else "false", "results": list(search["results"]),
                "count": len(search["results"])}


@handler("diskset.net_add")
def net_add(call):
    rec = call.recorder
    result = call.envelope.text("Result")
    if result is None:
        return rec.code("bad_param")
    with rec.lock:
        st = disk_state(rec)
        server = section(st, "storage_server", DEFAULT_SERVER)
        refused = server_check(call, server)
        if refused:
            return refused
        if result not in server["targets"]:
            return code(rec, "disk_id")
        if len(result.encode("utf-8")) > 64:
            return code(rec, "net_name_long")
        capacity = int(server.get("capacity", 0))
        st["disks"].append({
            "id": max([int(d["id"]) for d in st["disks"]] + [0]) + 1, "capacity": capacity, "free": capacity,
            "status": "normal", "attr": "rw", "modify": True, "type": server["kind"], "group": 0,
            "smart": "not_support", "using": "normal", "max_parts": 1,
            "parts": [{"id": 1, "size": capacity, "free": capacity, "use": "rec"}],
            "net_name": result, "net_addr": server["ip"]})
    return None
