"""The RTSP playback service: "rtsp://<host>:<port>/replay/task<T>/chn<C>" plays the catalogue
recording that covers the position GetRtspUrlReplay kept for channel C of playback task T, its
H.264 sent as it is in the file (no re-encoding), over RTP. Only addresses GetRtspUrlReplay
handed out are served; any other path is unknown (404).

It listens on the recorder's loopback address at the asked port (0 picks a free one) and names
that port in the state ("playback.rtsp_port") so the addresses handed out reach it. Without
GStreamer's RTSP server bindings or the elements it needs, the recorder runs without it and
says so once.
"""
import re
import sys
import threading
import time
import types

try:
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtspServer
    Gst.init(None)
    _ELEMENTS = ("filesrc", "qtdemux", "h264parse", "rtph264pay")
    _missing = [e for e in _ELEMENTS if Gst.ElementFactory.find(e) is None]
    UNAVAILABLE = ("GStreamer elements missing: %s" % ", ".join(_missing)) if _missing else None
except (ImportError, ValueError) as exc:
    UNAVAILABLE = "GStreamer RTSP server bindings missing (%s)" % exc

PATH = re.compile(r"^/replay/task(\d+)/chn(\d+)(/.*)?$")


def mount(server, task_id, chn):
    """Makes the address of a task's channel playable on the recorder's service, if it runs."""
    for service in server.services:
        if isinstance(service, RtspPlaybackService):
            service.mount(task_id, chn)


def recording_for(server, task_id, chn):
    """The file of the catalogue recording covering the channel's kept position, or None."""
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
    return record.recording_file(record.media_dir(types.SimpleNamespace(server=server), sec), item)


if UNAVAILABLE is None:
    class _Factory(GstRtspServer.RTSPMediaFactory):
        def __init__(self, service):
            GstRtspServer.RTSPMediaFactory.__init__(self)
            self.service = service
            self.set_shared(False)

        def do_create_element(self, url):
            return self.service.element_for(url.abspath)


class RtspPlaybackService:
    name = "rtsp"

    def __init__(self, host, port):
        from .server import check_loopback
        check_loopback(host)
        self.host = host
        self.port = None
        self.server = None
        self.thread = None
        if UNAVAILABLE is not None:
            return
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        self.rtsp = GstRtspServer.RTSPServer()
        self.rtsp.set_address(host)
        self.rtsp.set_service(str(port))
        # bound here so the port is known before the recorder reports its ports
        self.source_id = self.rtsp.attach(self.context)
        if not self.source_id:
            raise OSError("RTSP playback service: cannot listen on %s:%d" % (host, port))
        self.port = self.rtsp.get_bound_port()

    def ports(self):
        return {self.name: self.port} if self.port else {}

    def start(self, server):
        self.server = server
        if UNAVAILABLE is not None:
            print("recsim: RTSP playback service off: %s" % UNAVAILABLE, file=sys.stderr, flush=True)
            server.log.write({"time": time.time(), "event": "rtsp_off", "error": UNAVAILABLE})
            return
        rec = server.recorder
        with rec.lock:
            # the initial state too, so a reset keeps naming the live port
            for data in (rec.data, rec.initial):
                data.setdefault("playback", {})["rtsp_port"] = self.port
        self.thread = threading.Thread(target=self.loop.run, daemon=True)
        self.thread.start()

    def mount(self, task_id, chn):
        """Serves the path of an address handed out; paths nobody was given stay unknown (404)."""
        if self.thread is not None:
            self.rtsp.get_mount_points().add_factory("/replay/task%d/chn%d" % (task_id, chn), _Factory(self))

    def element_for(self, path):
        m = PATH.match(path or "")
        media = recording_for(self.server, int(m.group(1)), int(m.group(2))) if m else None
        self.server.log.write({"time": time.time(), "event": "rtsp_play", "path": path, "file": media})
        if media is None:
            return None
        # the location is set as a property, never spliced into the description
        bin_ = Gst.parse_launch("( filesrc name=src ! qtdemux ! h264parse "
                                "! rtph264pay name=pay0 pt=96 config-interval=-1 )")
        bin_.get_by_name("src").set_property("location", media)
        return bin_

    def stop(self):
        if self.thread is None:
            return

        def shut(*_):
            self.rtsp.client_filter(lambda *_: GstRtspServer.RTSPFilterResult.REMOVE)
            src = self.context.find_source_by_id(self.source_id)
            if src is not None:
                src.destroy()
            self.loop.quit()
            return False
        source = GLib.idle_source_new()
        source.set_callback(shut)
        source.attach(self.context)
        self.thread.join(5.0)
        self.thread = None
