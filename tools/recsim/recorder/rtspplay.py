"""The RTSP playback addresses: "rtsp://<host>:<port>/replay/task<T>/chn<C>" plays the catalogue
recording that covers the position GetRtspUrlReplay kept for channel C of playback task T, its
H.264 sent as it is in the file (no re-encoding), over RTP, from that position on (the key frame
at or before it; the PLAY answer's Range names where it started). Only addresses GetRtspUrlReplay
handed out are served; any other path is unknown (404). The recorder's one RTSP service
(rtspservice.py) serves them beside the live channels.
"""
import re
import time
import types

from .rtspservice import UNAVAILABLE, RtspService

if UNAVAILABLE is None:
    from gi.repository import Gst

PATH = re.compile(r"^/replay/task(\d+)/chn(\d+)(/.*)?$")


def mount(server, task_id, chn):
    """Makes the address of a task's channel playable on the recorder's service, if it runs."""
    for service in server.services:
        if isinstance(service, RtspService):
            service.mount_replay("/replay/task%d/chn%d" % (task_id, chn),
                                 lambda path: element_for(server, path),
                                 lambda path: start_for(server, path))


def set_rate(server, task_id, chn, rate):
    """The pace a task's channel plays at, for its address on the recorder's service."""
    for service in server.services:
        if isinstance(service, RtspService):
            service.set_replay_rate("/replay/task%d/chn%d" % (task_id, chn), rate)


def start_for(server, path):
    """Seconds into the recording of a playback address where its channel's kept position lies."""
    m = PATH.match(path or "")
    found = position_for(server, int(m.group(1)), int(m.group(2))) if m else None
    return None if found is None else found[1]


def recording_for(server, task_id, chn):
    """The file of the catalogue recording covering the channel's kept position, or None."""
    found = position_for(server, task_id, chn)
    return None if found is None else found[0]


def position_for(server, task_id, chn):
    """(file, seconds into it) of the catalogue recording covering the channel's kept position, or
    None."""
    from .handlers import playback, record
    rec = server.recorder
    with playback._lock:
        ch = playback.tasks(rec).get(task_id, {}).get("chns", {}).get(chn)
        at = None if ch is None else ch.pos_ms / 1000.0
    if at is None:
        return None
    with rec.lock:
        sec = record.section(rec)
    item = next((r for r in sec["recordings"]
                 if r["chn"] == chn and r["start"] <= at < r["start"] + r["duration"]), None)
    if item is None:
        return None
    # media_dir wants a call only for the log's folder
    return (record.recording_file(record.media_dir(types.SimpleNamespace(server=server), sec), item),
            at - item["start"])


def element_for(server, path):
    m = PATH.match(path or "")
    media = recording_for(server, int(m.group(1)), int(m.group(2))) if m else None
    server.log.write({"time": time.time(), "event": "rtsp_play", "path": path, "file": media})
    if media is None:
        return None
    # the location is set as a property, never spliced into the description
    # scale-rtptime=false: at a faster pace the RTP times stay the recording's own
    bin_ = Gst.parse_launch("( filesrc name=src ! qtdemux ! h264parse "
                            "! rtph264pay name=pay0 pt=96 config-interval=-1 scale-rtptime=false )")
    bin_.get_by_name("src").set_property("location", media)
    return bin_
