"""Playback tasks over the catalogue of record.py (nothing streams from here; see the RTSP service).

A task holds channels (from its create or add request, or met first by a progress or address
request of a "more" task). Each channel plays a section: its StartTime..EndTime when given, else
the span of the channel's catalogue recordings, from StartTime (or the section's start). Its play
position moves with the task clock at the commanded speed once the task is started: "pause"
freezes it, "drag" jumps to SeekTime, "skipf"/"skipb" jump by SkipTime, PlyReverse runs it back,
an A-B section loops, and it ends "over" at either end of the section ("notstart" before Start).

State "playback": "rate" (default 1) speeds the clock up; "clock_ms", when set, is the clock
itself (a test moves it by hand). Unknown task ids and malformed requests get codes.bad_param.
"""
import calendar
import itertools
import threading
import time

from . import handler
from . import record
from .live import advertised_host, refused
from .time import BadRequest, number

SPEEDS = {"normal": 1.0, "2xfast": 2.0, "4xfast": 4.0, "8xfast": 8.0, "16xfast": 16.0, "32xfast": 32.0,
          "64xfast": 64.0, "2xslow": 0.5, "4xslow": 0.25, "8xslow": 0.125, "16xslow": 0.0625}
PB_TYPES = ("event_index", "label_index", "locked", "image_index", "external_file", "time_scale", "by_file",
            "by_time")
FRAME_MS = 40

_lock = threading.RLock()
_ids = itertools.count(1)


def tasks(rec):
    with _lock:
        if not hasattr(rec, "playback_tasks"):
            rec.playback_tasks = {}
        return rec.playback_tasks


def clock_ms(rec):
    with rec.lock:
        sec = rec.data.get("playback", {})
        if sec.get("clock_ms") is not None:
            return float(sec["clock_ms"])
        rate = float(sec.get("rate", 1))
    return time.monotonic() * 1000.0 * rate


def utc_of(rec, text):
    """UTC seconds of a recorder's local time text ("yyyy-MM-ddThh:mm:ss", optional fraction and " DST")."""
    if not text:
        return None
    base = text.replace(" DST", "").replace("T", " ", 1).split(".")[0]
    try:
        naive = calendar.timegm(time.strptime(base, "%Y-%m-%d %H:%M:%S"))
    except ValueError:
        raise BadRequest(text)
    summer = rec.data.get("summer", {})
    std = int(summer.get("utc_offset_minutes", 0)) * 60
    shift = int(summer.get("offset", 60)) * 60
    fits = [u for u in (naive - std - shift, naive - std) if record.local_text(rec, u).replace(" DST", "") == base]
    if not fits:
        return naive - std
    if len(fits) == 2:
        return fits[0] if text.endswith(" DST") else fits[1]
    return fits[0]


def local_ms_text(rec, utc_ms):
    text = record.local_text(rec, int(utc_ms // 1000)).replace(" ", "T", 1)
    dst = text.endswith(" DST")
    return text.replace(" DST", "") + ".%03d" % (int(utc_ms) % 1000) + (" DST" if dst else "")


class Channel:
    def __init__(self, rec, chn, start=None, end=None, play=None):
        items = [r for r in record.section(rec)["recordings"] if r["chn"] == chn]
        first = min((r["start"] for r in items), default=0)
        last = max((r["start"] + r["duration"] for r in items), default=first)
        self.chn = chn
        self.begin_ms = (start if start is not None else first) * 1000.0
        self.end_ms = (end if end is not None else last) * 1000.0
        self.pos_ms = (play if play is not None else self.begin_ms / 1000) * 1000.0
        self.anchor = None      # clock at the last change, None while not started
        self.speed = 1.0
        self.reverse = False
        self.paused = False
        self.single = False
        self.ab = None

    def position(self, now):
        if self.anchor is None or self.paused:
            return self.pos_ms, False
        pos = self.pos_ms + (now - self.anchor) * self.speed * (-1 if self.reverse else 1)
        if self.ab is not None and not self.reverse and pos >= self.ab[1]:
            span = max(self.ab[1] - self.ab[0], 1)
            pos = self.ab[0] + (pos - self.ab[0]) % span
        if pos >= self.end_ms:
            return self.end_ms, True
        if pos <= self.begin_ms and self.reverse:
            return self.begin_ms, True
        return pos, False

    def settle(self, now):
        self.pos_ms, _ = self.position(now)
        if self.anchor is not None:
            self.anchor = now

    def state(self, now):
        if self.anchor is None:
            return "notstart"
        _, over = self.position(now)
        if over:
            return "over"
        if self.single:
            return "single"
        return "pause" if self.paused else "play"


def task_of(call, text):
    task = tasks(call.recorder).get(number(text))
    if task is None:
        raise BadRequest("task %s" % text)
    return task


def channel_of(call, task, chn):
    if chn not in task["chns"]:
        task["chns"][chn] = Channel(call.recorder, chn)
        if task["started"]:
            task["chns"][chn].anchor = clock_ms(call.recorder)
    return task["chns"][chn]


def read_channels(call, lst, task):
    if number(lst.get("num")) != len(lst):
        raise BadRequest("ChnList num")
    out = []
    for node in lst:
        by = {c.tag: c.text or "" for c in node}
        chn = number(node.get("chnid"))
        if "StartTime" not in by or "DstIP" not in by or by.get("TransType") != "rtp_over_udp":
            raise BadRequest("Chn %s" % [c.tag for c in node])
        streams = {}
        for name, entry in (("VideoList", "Video"), ("AudioList", "Audio")):
            sub = node.find(name)
            if sub is None or number(sub.get("num")) < len(sub) or any(e.tag != entry for e in sub):
                raise BadRequest(name)
            streams[name] = len(sub)
        rec = call.recorder
        start, end = utc_of(rec, by.get("ResStartTime")), utc_of(rec, by.get("ResEndTime"))
        play = utc_of(rec, by["StartTime"])
        c = Channel(rec, chn, start if start is not None else play, end if end is not None else utc_of(
            rec, by.get("EndTime")), play)
        task["chns"][chn] = c
        out.append((chn, streams))
    return out


def chn_list_xml(out):
    parts = ['<ChnList num="%d">' % len(out)]
    for chn, streams in out:
        parts.append('<Chn chnid="%d">' % chn)
        for name, entry, base in (("VideoList", "Video", 40000), ("AudioList", "Audio", 41000)):
            parts.append('<%s num="%d">' % (name, streams[name]))
            for i in range(streams[name]):
                port = base + chn * 10 + i * 2
                parts.append("<%s><SrcRtpPort>%d</SrcRtpPort><SrcRtcpPort>%d</SrcRtcpPort></%s>"
                             % (entry, port, port + 1, entry))
            parts.append("</%s>" % name)
        parts.append("</Chn>")
    parts.append("</ChnList>")
    return "".join(parts)


@handler("playback.create")
def create(call):
    def run():
        root = call.envelope.element
        tags = [c.tag for c in root]
        if tags and tags[0] == "PBType":
            if root[0].text not in PB_TYPES:
                raise BadRequest(root[0].text)
            tags = tags[1:]
        task = {"chns": {}, "started": False, "sync": None, "more": False}
        with _lock:
            if tags == ["AddChnPlayCondType"] and root.find("AddChnPlayCondType").text == "more":
                task["more"] = True
                out = None
            elif tags == ["ChnList"]:
                out = read_channels(call, root.find("ChnList"), task)
            else:
                raise BadRequest(str(tags))
            task_id = next(_ids)
            tasks(call.recorder)[task_id] = task
        body = "<TaskID>%d</TaskID>" % task_id + (chn_list_xml(out) if out is not None else "")
        return {"xml": "<PlayTaskCreateResp>%s</PlayTaskCreateResp>" % body}
    return refused(call, run)


@handler("playback.add")
def add(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "ChnList"]:
            raise BadRequest("add")
        with _lock:
            task = task_of(call, root[0].text)
            out = read_channels(call, root[1], task)
            if task["started"]:
                for chn, _ in out:
                    task["chns"][chn].anchor = clock_ms(call.recorder)
        return {"xml": "<PlayTaskAddChnResp>%s</PlayTaskAddChnResp>" % chn_list_xml(out)}
    return refused(call, run)


@handler("playback.delete")
def delete(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "ChnList"] or number(root[1].get("num")) != len(root[1]):
            raise BadRequest("delete")
        with _lock:
            task = task_of(call, root[0].text)
            for node in root[1]:
                task["chns"].pop(number(node.get("chnid")), None)
        return 0
    return refused(call, run)


def simple(call, names):
    root = call.envelope.element
    if [c.tag for c in root] != names:
        raise BadRequest(str([c.tag for c in root]))
    return {c.tag: c.text or "" for c in root}


@handler("playback.start")
def start(call):
    def run():
        by = simple(call, ["TaskID", "NvrChnID"])
        with _lock:
            task = task_of(call, by["TaskID"])
            now = clock_ms(call.recorder)
            task["started"] = True
            for c in task["chns"].values():
                if c.anchor is None:
                    c.anchor = now
        return 0
    return refused(call, run)


@handler("playback.stop")
def stop(call):
    def run():
        by = simple(call, ["TaskID", "NvrChnID"])
        with _lock:
            task = task_of(call, by["TaskID"])
            c = task["chns"].get(number(by["NvrChnID"]))
            if c is not None:
                c.settle(clock_ms(call.recorder))
                c.anchor = None
        return 0
    return refused(call, run)


@handler("playback.destroy")
def destroy(call):
    def run():
        by = simple(call, ["TaskID"])
        with _lock:
            if tasks(call.recorder).pop(number(by["TaskID"]), None) is None:
                raise BadRequest(by["TaskID"])
        return 0
    return refused(call, run)


@handler("playback.vcr")
def vcr(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "NvrChnID", "PlyReverse", "CtrlCmd"]:
            raise BadRequest("vcr")
        cmd = {c.tag: c.text or "" for c in root[3]}
        order = [c.tag for c in root[3]]
        if order != [t for t in ("CmdType", "SeekTime", "SkipTime", "FrameMode") if t in order] \
                or cmd.get("FrameMode") not in ("all", "intra", "predicted"):
            raise BadRequest(str(order))
        if root[2].text not in ("true", "false"):
            raise BadRequest(root[2].text)
        rec = call.recorder
        with _lock:
            task = task_of(call, root[0].text)
            c = channel_of(call, task, number(root[1].text))
            now = clock_ms(rec)
            c.settle(now)
            c.reverse = root[2].text == "true"
            word = cmd.get("CmdType")
            if word in SPEEDS:
                c.speed, c.paused, c.single = SPEEDS[word], False, False
            elif word == "pause":
                c.paused = True
            elif word == "resume":
                c.paused, c.single = False, False
            elif word == "frame":
                c.paused, c.single = True, True
                c.pos_ms += -FRAME_MS if c.reverse else FRAME_MS
            elif word == "drag":
                c.pos_ms = utc_of(rec, cmd.get("SeekTime")) * 1000.0
            elif word in ("skipf", "skipb"):
                c.pos_ms += number(cmd.get("SkipTime")) * (1 if word == "skipf" else -1)
            elif word is not None:
                raise BadRequest(word)
            c.pos_ms = min(max(c.pos_ms, c.begin_ms), c.end_ms)
            pace = None if c.reverse or word not in SPEEDS else c.speed
            task_id = number(root[0].text)
            chn = number(root[1].text)
        if pace is not None:
            from .. import rtspplay
            rtspplay.set_rate(call.server, task_id, chn, pace)
        return 0
    return refused(call, run)


@handler("playback.progress")
def progress(call):
    def run():
        by = simple(call, ["TaskID", "NvrChnID"])
        rec = call.recorder
        with _lock:
            task = task_of(call, by["TaskID"])
            c = channel_of(call, task, number(by["NvrChnID"]))
            now = clock_ms(rec)
            pos, _ = c.position(now)
            state = c.state(now)
        return {"state": state, "systime": local_ms_text(rec, pos), "rtptime": int(pos * 90) % 2147483648}
    return refused(call, run)


@handler("playback.sync")
def sync(call):
    def run():
        by = simple(call, ["TaskID", "Sync", "RefChnID"])
        if by["Sync"] not in ("true", "false"):
            raise BadRequest(by["Sync"])
        with _lock:
            task_of(call, by["TaskID"])["sync"] = (by["Sync"] == "true", number(by["RefChnID"]))
        return 0
    return refused(call, run)


@handler("playback.ab_start")
def ab_start(call):
    def run():
        by = simple(call, ["TaskID", "NvrChnID", "StartTime", "EndTime", "Mp4Play"])
        rec = call.recorder
        a, b = utc_of(rec, by["StartTime"]), utc_of(rec, by["EndTime"])
        if a is None or b is None or b <= a or by["Mp4Play"] not in ("true", "false"):
            raise BadRequest("A-B")
        with _lock:
            c = channel_of(call, task_of(call, by["TaskID"]), number(by["NvrChnID"]))
            c.settle(clock_ms(rec))
            c.ab = (a * 1000.0, b * 1000.0)
            c.pos_ms = min(max(c.pos_ms, c.ab[0]), c.ab[1])
        return 0
    return refused(call, run)


@handler("playback.ab_stop")
def ab_stop(call):
    def run():
        by = simple(call, ["TaskID", "NvrChnID"])
        with _lock:
            c = channel_of(call, task_of(call, by["TaskID"]), number(by["NvrChnID"]))
            c.settle(clock_ms(call.recorder))
            c.ab = None
        return 0
    return refused(call, run)


# ---- playback addresses and record file information ---------------------------------------------------

@handler("playback.rtsp_url")
def rtsp_url(call):
    """The address of a task's channel for a section that a recording covers; the RTSP service of the
    recorder's state ("playback.rtsp_port") is named, the section kept in the task."""
    def run():
        root = call.envelope.element
        tags = [c.tag for c in root]
        allowed = ["TaskID", "NvrChnID", "StartTime", "EndTime", "ResStartTime", "ResEndTime", "VideoList",
                   "AudioList"]
        if tags[:2] != allowed[:2] or tags != [t for t in allowed if t in tags]:
            raise BadRequest(str(tags))
        for name, entry in (("VideoList", "EncID"), ("AudioList", "SrcID")):
            sub = root.find(name)
            if sub is not None and (any(e.tag != entry for e in sub) or len(sub) > 4
                                    or number(sub.get("num")) < len(sub)):
                raise BadRequest(name)
        by = {c.tag: c.text or "" for c in root}
        rec = call.recorder
        chn = number(by["NvrChnID"])
        start = utc_of(rec, by.get("StartTime"))
        items = [r for r in record.section(rec)["recordings"] if r["chn"] == chn]
        at = start if start is not None else min((r["start"] for r in items), default=None)
        if at is None or not any(r["start"] <= at < r["start"] + r["duration"] for r in items):
            raise BadRequest("no recording at %s" % by.get("StartTime"))
        with _lock:
            task = task_of(call, by["TaskID"])
            task["chns"][chn] = Channel(rec, chn, utc_of(rec, by.get("ResStartTime")) or at,
                                        utc_of(rec, by.get("ResEndTime") or by.get("EndTime")), at)
            task_id = number(by["TaskID"])
        from .. import rtspplay
        rtspplay.mount(call.server, task_id, chn)
        with rec.lock:
            port = int(rec.data.get("playback", {}).get("rtsp_port", 8554))
        return {"url": "rtsp://%s:%d/replay/task%d/chn%d" % (advertised_host(call), port, task_id, chn), "port": port}
    return refused(call, run)


@handler("playback.file_info")
def file_info(call):
    """A recording named as a search names it (RecUri): the served file's size and length (ms), its
    start in UTC seconds."""
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["RecFullName"]:
            raise BadRequest("file info")
        name = root[0].text or ""
        sec = record.section(call.recorder)
        item = next((r for r in sec["recordings"]
                     if name == "/record/rec-%d-ch%d.mp4" % (r["id"], r["chn"])), None)
        if item is None:
            raise BadRequest(name)
        from . import recsearch
        dur, size = recsearch.probe(record.recording_file(record.media_dir(call, sec), item))
        return {"name": name, "size": size, "start": item["start"], "duration": dur}
    return refused(call, run)


# ---- playback on the recorder's monitor outputs (ReplayStream) --------------------------------------------

OUTPUTS = ("VGA/1", "HDMI/1", "HDMI/2", "CVBS/1")


def replay_tasks(rec):
    with _lock:
        if not hasattr(rec, "replay_tasks"):
            rec.replay_tasks = {}
        return rec.replay_tasks


def replay_task(call, text):
    task = replay_tasks(call.recorder).get(number(text))
    if task is None:
        raise BadRequest("replay task %s" % text)
    return task


def output_of(call, verb):
    path = call.request.path.rstrip()
    out = path.split("/ReplayStream/%s/" % verb, 1)[-1] if ("/ReplayStream/%s/" % verb) in path else ""
    if out not in OUTPUTS:
        raise BadRequest("output %s" % out)
    return out


def windows(lst, entry, children):
    if number(lst.get("num")) != len(lst) or any(w.tag != entry for w in lst):
        raise BadRequest(lst.tag)
    out = {}
    for w in lst:
        tags = [c.tag for c in w]
        if tags != [t for t in children if t in tags] or (children and tags[:1] != children[:1]):
            raise BadRequest(str(tags))
        out[number(w.get("id") if entry == "WindowDecParam" else w.get("chnid"))] = {c.tag: c.text or "" for c in w}
    return out


@handler("replay.create")
def replay_create(call):
    def run():
        root = call.envelope.element
        tags = [c.tag for c in root]
        if tags not in ([], ["PBType"]) or (tags and root[0].text not in PB_TYPES):
            raise BadRequest(str(tags))
        with _lock:
            task_id = next(_ids)
            replay_tasks(call.recorder)[task_id] = {"outputs": {}, "chns": {}}
        return {"xml": "<CreateTaskResp><TaskID>%d</TaskID></CreateTaskResp>" % task_id}
    return refused(call, run)


@handler("replay.start")
def replay_start(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "WindowDecParamList"]:
            raise BadRequest("start")
        out = output_of(call, "Start")
        wnds = windows(root[1], "WindowDecParam", ["NvrChnID", "StartTime", "EndTime", "ResStartTime",
                                                   "ResEndTime", "Uri"])
        with _lock:
            replay_task(call, root[0].text)["outputs"].setdefault(out, {}).update(wnds)
        return 0
    return refused(call, run)


@handler("replay.stop")
def replay_stop(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "WindowIDList"]:
            raise BadRequest("stop")
        out = output_of(call, "Stop")
        wnds = windows(root[1], "WindowDecParam", ["NvrChnID"])
        with _lock:
            kept = replay_task(call, root[0].text)["outputs"].get(out, {})
            for wnd in wnds:
                kept.pop(wnd, None)
        return 0
    return refused(call, run)


@handler("replay.add")
def replay_add(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "ChnList"]:
            raise BadRequest("add")
        chns = windows(root[1], "Chn", ["StartTime", "EndTime", "ResStartTime", "ResEndTime"])
        with _lock:
            replay_task(call, root[0].text)["chns"].update(chns)
        return 0
    return refused(call, run)


@handler("replay.delete")
def replay_delete(call):
    def run():
        root = call.envelope.element
        if [c.tag for c in root] != ["TaskID", "ChnList"]:
            raise BadRequest("delete")
        chns = windows(root[1], "Chn", [])
        with _lock:
            kept = replay_task(call, root[0].text)["chns"]
            for chn in chns:
                kept.pop(chn, None)
        return 0
    return refused(call, run)


@handler("replay.destroy")
def replay_destroy(call):
    def run():
        if call.envelope.element is not None:
            raise BadRequest("a request element")
        text = call.request.path.rstrip().rsplit("/", 1)[-1]
        with _lock:
            if replay_tasks(call.recorder).pop(number(text), None) is None:
                raise BadRequest(text)
        return 0
    return refused(call, run)
