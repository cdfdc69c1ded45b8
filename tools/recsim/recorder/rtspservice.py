"""The recorder's one RTSP service (GStreamer's RTSP server from Python), on the recorder's
loopback address at one port that the state names for every address handed out
("live.rtsp_port", "playback.rtsp_port", "camera.rtsp_port"; kept over a reset).

Mounts:
  /live/chn<C>/enc<A>[_<B>..][/audio<X>[_<Y>..]]      a recorder channel's live streams
  /video<S>/<E>[/audio<X>[_<Y>..]][/play<P>]            the camera's, in camera mode
  /replay/task<T>/chn<C>                                 a playback address (rtspplay.py)
Live and camera paths are mounted when first asked for and are served while they name what the
state holds; replay paths only once GetRtspUrlReplay handed them out. Live pictures are encoded
once into loop files (livemedia.py); each reader gets a small media of its own that one sender
thread per address feeds, so a reader costs little more than its RTP packing.

Every request is authenticated after the state's "security.rtsp.method" and users. Sessions and
refusals are logged (rtsp_auth, rtsp_session, rtsp_session_end), never a credential. Control
requests under /recsim/rtsp/ stall, resume and drop a channel's sessions and stop and start
the listener.
"""
import base64
import ctypes
import re
import subprocess
import sys
import threading
import time

from . import livemedia

try:
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtsp", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtsp, GstRtspServer
    Gst.init(None)
    _ELEMENTS = ("filesrc", "qtdemux", "h264parse", "rtph264pay", "appsrc", "rtppcmapay")
    _missing = [e for e in _ELEMENTS if Gst.ElementFactory.find(e) is None]
    UNAVAILABLE = ("GStreamer elements missing: %s" % ", ".join(_missing)) if _missing else None
except (ImportError, ValueError) as exc:
    UNAVAILABLE = "GStreamer RTSP server bindings missing (%s)" % exc

LIVE_PATH = re.compile(r"^/live/chn(\d+)/enc(\d+(?:_\d+)*)(?:/audio(\d+(?:_\d+)*))?$")
CAMERA_PATH = re.compile(r"^/video(\d+)/(\d+)(?:/audio(\d+(?:_\d+)*))?(?:/play(\d+))?$")
MAX_STREAMS = 3            # a channel's video encoders
MAX_AUDIO = 4
AUTH_METHODS = {"none": 0, "basic/digest": 3, "digest": 2}     # GstRTSPAuthMethod bits
ROLE = "user"
REALM = "demo recorder"
CLIENT_THREADS = 64


class NotServed(Exception):
    """The path names nothing the recorder has (404)."""


class Refused(Exception):
    """The path names a channel that cannot stream now: offline or without a device (503)."""


class LiveSource:
    """What one live address sends: the channel's picture on each encoder asked for, and the
    tones of the audio sources asked for."""

    def __init__(self, chn, encoders, audio, sizes, camera=False):
        self.chn, self.encoders, self.audio, self.sizes, self.camera = chn, encoders, audio, sizes, camera


def _ids(text):
    return [int(v) for v in text.split("_")] if text else []


def live_source(rec, path):
    """Reads a live or camera path against the state: the source it plays, NotServed or Refused."""
    with rec.lock:
        data = rec.snapshot()
    camera = data.get("device", {}).get("kind") == "ipc"
    sizes = list(data.get("live", {}).get("sizes") or livemedia.DEFAULT_SIZES)
    m = LIVE_PATH.match(path or "")
    if m and not camera:
        from .handlers.channels import channel_view
        chn = int(m.group(1))
        entry = next((c for c in data.get("channels", []) if int(c.get("id", 0)) == chn), None)
        if entry is None:
            raise NotServed(path)
        view = channel_view(entry)
        encoders, audio = _ids(m.group(2)), _ids(m.group(3))
        encnum, audnum = min(int(view["dev"].get("encnum", 1)), MAX_STREAMS), int(view["dev"].get("audenc", 0))
        if len(set(encoders)) != len(encoders) or any(not 1 <= e <= encnum for e in encoders) or \
                len(audio) > MAX_AUDIO or len(set(audio)) != len(audio) or any(not 1 <= a <= audnum for a in audio):
            raise NotServed(path)
        if view["nostate"] or view["connect"] != "online":
            raise Refused("channel %d is %s" % (chn, "empty" if view["nostate"] else view["connect"]))
        sizes = list(entry.get("sizes") or sizes)
        return LiveSource(chn, encoders, audio, sizes)
    m = CAMERA_PATH.match(path or "")
    if m and camera:
        src, enc = int(m.group(1)), int(m.group(2))
        audio = _ids(m.group(3))
        sources = int((data.get("camera") or {}).get("videosourcenum", 1))
        if not 1 <= src <= sources or not 1 <= enc <= MAX_STREAMS or len(audio) > MAX_AUDIO or \
                any(not 1 <= a <= MAX_AUDIO for a in audio):
            raise NotServed(path)
        return LiveSource(src, [enc], audio, sizes, camera=True)
    raise NotServed(path)


_capsule_pointer = ctypes.pythonapi.PyCapsule_GetPointer
_capsule_pointer.restype = ctypes.c_void_p
_capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]


def _gpointer(obj):
    """The address of a GObject: a key that holds no reference to it."""
    return _capsule_pointer(obj.__gpointer__, None)


if UNAVAILABLE is None:
    _LIB = ctypes.CDLL("libgstrtspserver-1.0.so.0")
    _LIB.gst_rtsp_auth_set_supported_methods.argtypes = [ctypes.c_void_p, ctypes.c_int]
    _LIB.gst_rtsp_context_get_current.restype = ctypes.c_void_p
    _CONTEXT_REQUEST = 24   # the request is a context's fourth field, after three pointers
    _RTSP_LIB = ctypes.CDLL("libgstrtsp-1.0.so.0")
    _RTSP_LIB.gst_rtsp_message_remove_header.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    _RTSP_LIB.gst_rtsp_message_add_header.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p]

    def _token(user):
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", ROLE)
        token.set_string("recsim.user", user)
        return token

    class _Auth(GstRtspServer.RTSPAuth):
        """GStreamer's Basic and Digest checks, with users and method read from the state
        whenever they changed (the bindings cannot pass both method bits, hence ctypes)."""

        def __init__(self, service):
            GstRtspServer.RTSPAuth.__init__(self)
            self.service = service
            self.loaded = None        # (method, users) in force
            self.set_realm(REALM)

        def sync(self):
            rec = self.service.server.recorder
            with rec.lock:
                method = rec.data.get("security", {}).get("rtsp", {}).get("method", "basic/digest")
                users = tuple((u.get("name", ""), u.get("password", "")) for u in rec.data.get("users", [])
                              if u.get("name") and not u.get("disable"))
            if (method, users) == self.loaded:
                return method
            if self.loaded is not None:
                for name, password in self.loaded[1]:
                    self.remove_basic(GstRtspServer.RTSPAuth.make_basic(name, password))
                    self.remove_digest(name)
            bits = AUTH_METHODS.get(method, AUTH_METHODS["digest"])
            _LIB.gst_rtsp_auth_set_supported_methods(_gpointer(self), bits or AUTH_METHODS["basic/digest"])
            for name, password in users:
                # Basic credentials are only known where the method allows them
                if bits & 1:
                    self.add_basic(GstRtspServer.RTSPAuth.make_basic(name, password), _token(name))
                self.add_digest(name, password, _token(name))
            self.set_default_token(_token("") if bits == 0 else None)
            self.loaded = (method, users)
            return method

        def do_authenticate(self, ctx):
            method = self.sync()
            ok = GstRtspServer.RTSPAuth.do_authenticate(self, ctx)
            # anonymous under "none": a token without a user name
            user = (ctx.token.get_string("recsim.user") or None) if ctx.token is not None else None
            scheme, claimed = claimed_credential(ctx.request)
            client = ctx.client
            res, cseq = ctx.request.get_header(GstRtsp.RTSPHeaderField.CSEQ, 0) if ctx.request else (None, None)
            if client is not None:
                seen = self.service.client_state(client)
                seen["user"] = user             # the session list names who plays
                if seen.get("cseq") == cseq:
                    return ok                   # the same request asked twice: logged once
                seen["cseq"] = cseq
            self.service.log_event("rtsp_auth", method=_method_name(ctx.method), path=_path(ctx),
                                   auth_method=method, scheme=scheme, user=user or claimed,
                                   result="ok" if ok and ctx.token is not None else "refused",
                                   peer=_peer(client))
            return ok

    class _MountPoints(GstRtspServer.RTSPMountPoints):
        """Mounts a live or camera path the first time a client names it."""

        def __init__(self, service):
            GstRtspServer.RTSPMountPoints.__init__(self)
            self.service = service

        def do_make_path(self, url):
            path = GstRtspServer.RTSPMountPoints.do_make_path(self, url)
            if path:
                self.service.mount_live(re.sub(r"/stream=\d+$", "", path))
            return path

    class _LiveFactory(GstRtspServer.RTSPMediaFactory):
        """One media per reader: a shared media cannot take a new reader while its last one's
        leaving winds it down, which a client that restarts a stream hits at once. The readers
        of an address still share one sender thread and the loop in memory."""

        def __init__(self, service, path):
            GstRtspServer.RTSPMediaFactory.__init__(self)
            self.service, self.path = service, path
            self.set_shared(False)
            self.connect("media-configure", self.on_configure)

        def do_create_element(self, url):
            return self.service.live_element(self.path)

        def on_configure(self, factory, media):
            self.service.start_feed(self.path, media)

    class _ReplayFactory(GstRtspServer.RTSPMediaFactory):
        def __init__(self, service, make):
            GstRtspServer.RTSPMediaFactory.__init__(self)
            self.service, self.make = service, make
            self.set_shared(False)

        def do_create_element(self, url):
            return self.make(url.abspath)


def claimed_credential(request):
    """The scheme and user name a request's Authorization header names (never its secret)."""
    if request is None:
        return None, None
    res, value = request.get_header(GstRtsp.RTSPHeaderField.AUTHORIZATION, 0)
    if res != GstRtsp.RTSPResult.OK or not value:
        return None, None
    scheme, _, rest = value.partition(" ")
    scheme = scheme.lower()
    user = None
    if scheme == "basic":
        try:
            user = base64.b64decode(rest.strip(), validate=True).decode("utf-8", "replace").partition(":")[0]
        except ValueError:
            user = None
    elif scheme == "digest":
        m = re.search(r'username="([^"]*)"', rest)
        user = m.group(1) if m else None
    return scheme, user


def _method_name(method):
    try:
        return GstRtsp.rtsp_method_as_text(method)
    except (TypeError, ValueError):
        return str(method)


def _path(ctx):
    return ctx.uri.abspath if ctx is not None and ctx.uri is not None else None


def _peer(client):
    try:
        conn = client.get_connection()
        return conn.get_ip() if conn is not None else None
    except (AttributeError, TypeError):
        return None


class Feed:
    """One reader's media: its appsrcs, where it stands in the loop and what it was sent."""

    def __init__(self, media, videos, audios):
        element = media.get_element()
        self.videos = [(element.get_by_name("v%d" % i), units) for i, units in enumerate(videos)]
        self.audios = [(element.get_by_name("a%d" % i), data) for i, data in enumerate(audios)]
        self.pays = [element.get_by_name("pay%d" % i) for i in range(len(videos) + len(audios))]
        # start with the key frame before where the wall clock stands, so readers who came at
        # one time see one picture
        fps, frames = livemedia.FPS, livemedia.LOOP_FRAMES
        self.pos = (int(time.time() * fps) // fps * fps) % frames
        self.base = None          # the tick its first accepted picture went out at
        self.need_key = False
        self.done = False
        self.lock = threading.Lock()
        self.seq = {}
        self.packets = 0
        self.born = time.monotonic()
        # No handler on the media's signals: a Python handler keeps a wrapper whose last
        # release would wind the media down while holding the interpreter's lock. A media that
        # went away is seen by its pushes failing.

    def count_packets(self):
        """RTP packets its payloaders sent so far (their sequence numbers, followed past a wrap)."""
        with self.lock:
            for pay in self.pays:
                stats = pay.get_property("stats")
                ok, seq = stats.get_uint("seqnum") if stats is not None else (False, 0)
                if ok:
                    last = self.seq.get(pay)
                    if last is not None:
                        self.packets += (seq - last) & 0xFFFF
                    self.seq[pay] = seq
            return self.packets


class Sender:
    """Sends the live media of one address in real time, one thread for all its readers: every
    40 ms an access unit of each video and 40 ms of each audio source, with running time stamps
    from each reader's own start. Stalled, it sends nothing and goes on with a key frame."""

    TICK = 1.0 / livemedia.FPS
    START_WAIT = 60.0         # a media not running by then never will

    def __init__(self, service, source):
        self.service, self.source = service, source
        folder = service.media_folder()
        self.videos = [service.loops.video(folder, source.chn, enc, source.sizes[min(enc, len(source.sizes)) - 1])
                       for enc in source.encoders]
        self.audios = [service.loops.audio(folder, a) for a in source.audio]
        self.feeds = []
        self.lock = threading.Lock()
        self.thread = None

    def add(self, media):
        feed = Feed(media, self.videos, self.audios)
        with self.lock:
            self.feeds.append(feed)
            if self.thread is None:
                self.thread = threading.Thread(target=self.run, daemon=True)
                self.thread.start()
        return feed

    def run(self):
        start, tick = time.monotonic(), 0
        chunk = livemedia.AUDIO_RATE // livemedia.FPS
        frames, fps = livemedia.LOOP_FRAMES, livemedia.FPS
        sei, sei_at = None, -fps
        while True:
            wait = start + tick * self.TICK - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            with self.lock:
                self.feeds = [f for f in self.feeds if not f.done]
                feeds = list(self.feeds)
                if not feeds or self.service.stopping:
                    self.thread = None
                    return
            stalled = self.service.stalled(self.source)
            if tick - sei_at >= fps:          # once a second: the state's rules, the counts
                sei, sei_at = self.service.rules_sei(self.source), tick
                for feed in feeds:
                    feed.count_packets()
            made = {}                 # loop position -> its buffers, made once for all readers
            for feed in feeds:
                if stalled:
                    if feed.base is not None:     # one not started yet stays at its key frame
                        feed.need_key = True
                        feed.pos = (feed.pos + 1) % frames
                    continue
                if feed.need_key and feed.pos % fps:
                    feed.pos = (feed.pos + 1) % frames
                    continue
                if feed.pos not in made:
                    off = feed.pos * chunk % len(self.audios[0]) if self.audios else 0
                    made[feed.pos] = [Gst.Buffer.new_wrapped(units[feed.pos % len(units)].bytes(sei))
                                      for units in self.videos] + \
                                     [Gst.Buffer.new_wrapped(data[off:off + chunk]) for data in self.audios]
                pts = 0 if feed.base is None else (tick - feed.base) * self.TICK * Gst.SECOND
                sinks = [src for src, _ in feed.videos] + [src for src, _ in feed.audios]
                flows = [self.push(src, buf, pts) for src, buf in zip(sinks, made[feed.pos])]
                if Gst.FlowReturn.OK in flows:
                    if feed.base is None:
                        feed.base = tick
                    feed.need_key = False
                    feed.pos = (feed.pos + 1) % frames
                elif feed.base is not None or time.monotonic() - feed.born > self.START_WAIT:
                    feed.done = True          # flushing or at its end: its media went away
                # else its media is not running yet: its first picture waits for it
            tick += 1

    @classmethod
    def push(cls, appsrc, shared, pts):
        buf = shared.copy()           # the memory is shared; only the time stamps are the reader's
        buf.pts, buf.duration = int(pts), int(cls.TICK * Gst.SECOND)
        return appsrc.emit("push-buffer", buf)


class RtspService:
    name = "rtsp"

    def __init__(self, host, port, prepare=False):
        from .server import check_loopback
        check_loopback(host)
        self.host = host
        self.port = None
        self.server = None
        self.thread = None
        self.lock = threading.Lock()
        self.stalls = {}          # channel -> monotonic end (None: until resumed)
        self.sessions = {}        # session id -> what the session list shows
        self.senders = {}         # path -> Sender
        # What is known of a client connection, by its address: Python keeps no GObject of the
        # server's beyond a call (no attribute, no reference), since dropping the last
        # reference to a client or media winds it down under the interpreter's lock, waiting
        # for threads that need that lock.
        self.clients = {}
        # media address -> Feed; never the media itself: a media whose last reference Python
        # dropped would wind down under the interpreter's lock and wait for threads needing it
        self.feeds = {}
        self.stopping = False
        self.mounted = set()
        self.mount_lock = threading.Lock()
        self.replay_starts = {}   # replay path -> where its first PLAY starts (seconds into the media)
        self.replay_media = {}    # replay path -> its playing media
        self.replay_rates = {}    # replay path -> the pace its task commanded
        self.loops = livemedia.Loops()
        self.listening = False
        self.prepare = prepare
        if UNAVAILABLE is not None:
            return
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        self.rtsp = GstRtspServer.RTSPServer()
        self.rtsp.set_address(host)
        self.rtsp.set_service(str(port))
        # a client whose media waits for its first loop to be made must not hold up the others
        self.rtsp.get_thread_pool().set_max_threads(CLIENT_THREADS)
        self.mounts = _MountPoints(self)
        self.rtsp.set_mount_points(self.mounts)
        self.auth = _Auth(self)
        self.rtsp.set_auth(self.auth)
        self.rtsp.connect("client-connected", self.on_client)
        # bound here so the port is known before the recorder reports its ports
        self.source_id = self.rtsp.attach(self.context)
        if not self.source_id:
            raise OSError("RTSP service: cannot listen on %s:%d" % (host, port))
        self.port = self.rtsp.get_bound_port()
        self.rtsp.set_service(str(self.port))      # a later start takes the same port
        self.listening = True

    def ports(self):
        return {self.name: self.port} if self.port else {}

    # ---- life -----------------------------------------------------------------------------------
    def start(self, server):
        self.server = server
        if UNAVAILABLE is not None:
            print("recsim: RTSP service off: %s" % UNAVAILABLE, file=sys.stderr, flush=True)
            server.log.write({"time": time.time(), "event": "rtsp_off", "error": UNAVAILABLE})
            return
        rec = server.recorder
        with rec.lock:
            # the initial state too, so a reset keeps naming the service's port
            for data in (rec.data, rec.initial):
                for section in ("playback", "live", "camera"):
                    data.setdefault(section, {})["rtsp_port"] = self.port
        self.thread = threading.Thread(target=self.loop.run, daemon=True)
        self.thread.start()
        if self.prepare:
            threading.Thread(target=self.prepare_loops, daemon=True).start()

    def prepare_loops(self):
        """Makes the loop files of every online channel's streams, main streams first, so the
        first readers of a fresh media folder need not wait for ffmpeg."""
        rec = self.server.recorder
        with rec.lock:
            chns = [c.get("id") for c in rec.data.get("channels", [])]
        wanted = []
        for chn in chns:
            for enc in range(1, MAX_STREAMS + 1):
                try:
                    wanted.append((enc, live_source(rec, "/live/chn%d/enc%d" % (chn, enc))))
                except (NotServed, Refused, ValueError):
                    pass
        folder = self.media_folder()
        try:
            for enc, source in sorted(wanted, key=lambda w: w[0]):
                self.loops.video(folder, source.chn, enc, source.sizes[min(enc, len(source.sizes)) - 1])
            for src in range(1, MAX_AUDIO + 1):
                self.loops.audio(folder, src)
        except (OSError, ValueError, subprocess.SubprocessError) as exc:
            self.log_event("rtsp_prepare_failed", error=str(exc))
            return
        self.log_event("rtsp_prepared", streams=len(wanted))

    def stop(self):
        if self.thread is None:
            return

        def shut():
            self.end_sessions(lambda info: True, "stop")
            self.close_listener()
            self.loop.quit()
        self.in_loop(shut)
        self.thread.join(5.0)
        self.thread = None
        self.stopping = True

    def reset(self):
        with self.lock:
            self.stalls.clear()
        if self.thread is not None:
            def again():
                self.end_sessions(lambda info: True, "reset")
                self.open_listener()
            self.in_loop(again)

    def in_loop(self, fn, timeout=10.0):
        """Runs fn on the service's own thread (GStreamer's server is not shared across
        threads) and returns its result."""
        if self.thread is None or threading.current_thread() is self.thread:
            return fn()
        done, out = threading.Event(), {}

        def run(*_):
            try:
                out["result"] = fn()
            except Exception as exc:      # handed to the caller
                out["error"] = exc
            done.set()
            return False
        src = GLib.idle_source_new()
        src.set_callback(run)
        src.attach(self.context)
        if not done.wait(timeout):
            raise TimeoutError("RTSP service busy")
        if "error" in out:
            raise out["error"]
        return out.get("result")

    def close_listener(self):
        if self.listening:
            src = self.context.find_source_by_id(self.source_id)
            if src is not None:
                src.destroy()
            self.listening = False

    def open_listener(self):
        if not self.listening:
            self.source_id = self.rtsp.attach(self.context)
            if not self.source_id:
                raise OSError("RTSP service: cannot listen again on port %d" % self.port)
            self.listening = True

    def log_event(self, event, **fields):
        if self.server is not None:
            entry = {"time": time.time(), "event": event}
            entry.update({k: v for k, v in fields.items() if v is not None})
            self.server.log.write(entry)

    # ---- mounts ---------------------------------------------------------------------------------
    def _factory_roles(self, factory):
        factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP | GstRtsp.RTSPLowerTrans.UDP)
        factory.add_role_from_structure(Gst.Structure.new_from_string(
            "%s, media.factory.access=(boolean)true, media.factory.construct=(boolean)true" % ROLE))
        return factory

    def mount_live(self, path):
        if not (LIVE_PATH.match(path) or CAMERA_PATH.match(path)):
            return
        # Two clients may name a new path at once: the second must find it mounted, not merely
        # claimed, or the server answers it 404.
        with self.mount_lock:
            if path in self.mounted:
                return
            try:
                live_source(self.server.recorder, path)
            except NotServed:
                return
            except Refused:
                pass                       # mounted, so the client hears why it cannot play
            self.mounts.add_factory(path, self._factory_roles(_LiveFactory(self, path)))
            self.mounted.add(path)

    def mount_replay(self, path, make, start=None):
        """Serves a playback address handed out; make(path) builds its media's element and
        start(path) says where in it a session's first PLAY begins (None: at the start)."""
        if start is not None:
            with self.lock:
                self.replay_starts[path] = start
        if self.thread is not None and path not in self.mounted:
            def add():
                with self.mount_lock:
                    self.mounts.add_factory(path, self._factory_roles(_ReplayFactory(self, make)))
                    self.mounted.add(path)
            self.in_loop(add)

    def live_element(self, path):
        try:
            source = live_source(self.server.recorder, path)
        except (NotServed, Refused) as exc:
            self.log_event("rtsp_refused", path=path, reason=str(exc))
            return None
        parts = []
        for i in range(len(source.encoders)):
            parts.append("appsrc name=v%d is-live=true format=time do-timestamp=false "
                         "caps=video/x-h264,stream-format=byte-stream,alignment=au "
                         "! rtph264pay name=pay%d pt=%d" % (i, i, 96 + i))
        for i in range(len(source.audio)):
            n = len(source.encoders) + i
            parts.append("appsrc name=a%d is-live=true format=time do-timestamp=false "
                         "caps=audio/x-alaw,rate=%d,channels=1 ! rtppcmapay name=pay%d pt=8"
                         % (i, livemedia.AUDIO_RATE, n))
        return Gst.parse_launch("( %s )" % " ".join(parts))

    def start_feed(self, path, media):
        try:
            source = live_source(self.server.recorder, path)
            with self.lock:
                sender = self.senders.get(path)
            if sender is None or (sender.source.encoders, sender.source.audio, sender.source.sizes) != \
                    (source.encoders, source.audio, source.sizes):
                sender = Sender(self, source)
            feed = sender.add(media)
        except (NotServed, Refused, OSError, ValueError, subprocess.SubprocessError) as exc:
            self.log_event("rtsp_refused", path=path, reason=str(exc))
            return
        with self.lock:
            self.senders[path] = sender
            self.feeds = {m: f for m, f in self.feeds.items() if not f.done}
            self.feeds[_gpointer(media)] = feed

    def media_folder(self):
        from .handlers import record
        return record.server_media_dir(self.server)

    # ---- what the senders ask -------------------------------------------------------------------
    def stalled(self, source):
        with self.lock:
            if source.chn not in self.stalls:
                return False
            end = self.stalls[source.chn]
            if end is not None and time.monotonic() >= end:
                del self.stalls[source.chn]
                return False
            return True

    def rules_sei(self, source):
        if source.camera:
            return None
        rec = self.server.recorder
        with rec.lock:
            entry = next((c for c in rec.data.get("channels", []) if int(c.get("id", 0)) == source.chn), {})
            rules = entry.get("rules")
        if not rules:
            return None
        try:
            return livemedia.sei_nal(livemedia.rules_payload(rules))
        except (ValueError, KeyError, TypeError) as exc:
            self.log_event("rtsp_rules_bad", chn=source.chn, error=str(exc))
            return None

    # ---- sessions -------------------------------------------------------------------------------
    def client_state(self, client):
        with self.lock:
            return self.clients.setdefault(_gpointer(client), {})

    def on_closed(self, client):
        with self.lock:
            self.clients.pop(_gpointer(client), None)

    def on_client(self, server, client):
        client.connect("closed", self.on_closed)
        client.connect("pre-describe-request", self.check_path)
        client.connect("pre-setup-request", self.check_path)
        client.connect("pre-play-request", self.replay_start)
        client.connect("play-request", self.on_play)
        client.connect("teardown-request", self.on_teardown)
        if not getattr(self, "pool_watched", False):
            self.rtsp.get_session_pool().connect("session-removed", self.on_session_removed)
            self.pool_watched = True

    def check_path(self, client, ctx):
        """Answers for a live path that names nothing (404) or a channel that cannot stream (503)."""
        path = re.sub(r"/stream=\d+$", "", _path(ctx) or "")
        if not (LIVE_PATH.match(path) or CAMERA_PATH.match(path)):
            return GstRtsp.RTSPStatusCode.OK
        if ctx.token is None:
            # who asks comes first: without a credential the server's own check answers 401
            self.auth.do_authenticate(ctx)
            if ctx.token is None:
                return GstRtsp.RTSPStatusCode.OK
        try:
            live_source(self.server.recorder, path)
        except NotServed:
            return GstRtsp.RTSPStatusCode.NOT_FOUND
        except Refused as exc:
            self.log_event("rtsp_refused", path=path, reason=str(exc), peer=_peer(client))
            return GstRtsp.RTSPStatusCode.SERVICE_UNAVAILABLE
        return GstRtsp.RTSPStatusCode.OK

    def replay_start(self, client, ctx):
        """A playback session's first PLAY starts where its task stands, whatever range the
        client asks for (a player asks for 0); the server then seeks there, to the key frame at
        or before it, and its answer's Range says where it started."""
        path = re.sub(r"(/stream=\d+)?/*$", "", _path(ctx) or "")
        with self.lock:
            start = self.replay_starts.get(path)
            first = ctx.session is not None and ctx.session.get_sessionid() not in self.sessions
        at = start(path) if start is not None and first else None
        if at is not None:
            # The bindings hand out a copy of the request: the server's own is changed through C.
            request = ctypes.c_void_p.from_address(_LIB.gst_rtsp_context_get_current() + _CONTEXT_REQUEST).value
            for field, value in ((GstRtsp.RTSPHeaderField.RANGE, "npt=%.3f-" % at),
                                 (GstRtsp.RTSPHeaderField.SEEK_STYLE, "CoRAP")):
                _RTSP_LIB.gst_rtsp_message_remove_header(request, int(field), -1)
                _RTSP_LIB.gst_rtsp_message_add_header(request, int(field), value.encode())
        return GstRtsp.RTSPStatusCode.OK

    def on_play(self, client, ctx):
        session = ctx.session
        if session is None:
            return
        sid = session.get_sessionid()
        with self.lock:
            if sid in self.sessions:
                return
        mount = re.sub(r"(/stream=\d+)?/*$", "", _path(ctx) or "")
        media = ctx.sessmedia.get_media() if ctx.sessmedia is not None else None
        with self.lock:
            feed = self.feeds.get(_gpointer(media)) if media is not None else None
        transport, ports, channels = None, [], []
        for i in range(media.n_streams() if media is not None else 0):
            trans = ctx.sessmedia.get_transport(i)
            if trans is None:
                continue
            t = trans.get_transport()
            if t.lower_transport & GstRtsp.RTSPLowerTrans.TCP:
                transport = "tcp"
                channels.append([t.interleaved.min, t.interleaved.max])
            else:
                transport = "udp"
                ports.append([t.client_port.min, t.client_port.max])
        m = LIVE_PATH.match(mount) or CAMERA_PATH.match(mount)
        info = {"session": sid, "user": self.client_state(client).get("user"),
                "auth_method": self.auth.loaded[0] if self.auth.loaded else None, "mount": mount,
                "chn": int(m.group(1)) if m else None, "transport": transport, "client_ports": ports,
                "interleaved": channels, "peer": _peer(client), "since": time.time()}
        with self.lock:
            self.sessions[sid] = dict(info, feed=feed, packets_at=feed.count_packets() if feed else 0,
                                      client=_gpointer(client))
            rate = None
            if mount.startswith("/replay/") and media is not None:
                self.replay_media[mount] = media
                rate = self.replay_rates.get(mount)
        self.log_event("rtsp_session", **info)
        if rate is not None and rate != 1.0:
            self.pace_replay(mount, media, rate)

    def set_replay_rate(self, mount, rate):
        """A playback address's media goes on at rate times real time from where it stands, as its
        task's speed says; its RTP times stay the recording's own."""
        with self.lock:
            self.replay_rates[mount] = rate
            media = self.replay_media.get(mount)
        if media is not None:
            self.in_loop(lambda: self.pace_replay(mount, media, rate))

    def pace_replay(self, mount, media, rate):
        _, now = GstRtsp.rtsp_range_parse("npt=now-")
        done = media.seek_trickmode(now, Gst.SeekFlags.NONE, rate, 0)
        self.log_event("rtsp_replay_rate", mount=mount, rate=rate, done=bool(done))

    def on_teardown(self, client, ctx):
        if ctx.session is not None:
            self.end_record(ctx.session.get_sessionid(), "teardown")

    def on_session_removed(self, pool, session):
        self.end_record(session.get_sessionid(), "closed")

    def packets(self, info):
        feed = info.get("feed")
        return None if feed is None else feed.count_packets() - info["packets_at"]

    def end_record(self, sid, how):
        with self.lock:
            info = self.sessions.pop(sid, None)
            if info is not None:
                self.replay_media.pop(info["mount"], None)
        if info is not None:
            how = info.get("ending", how)
            self.log_event("rtsp_session_end", session=sid, user=info["user"], mount=info["mount"],
                           transport=info["transport"], client_ports=info["client_ports"],
                           packets=self.packets(info), how=how)

    def end_sessions(self, pred, how):
        """Ends the sessions pred picks without a TEARDOWN: their sessions go and their clients'
        connections close, as when the recorder drops them."""
        with self.lock:
            ids = {sid for sid, info in self.sessions.items() if pred(info)}
            clients = {info["client"] for sid, info in self.sessions.items() if sid in ids}
            for sid in ids:
                self.sessions[sid]["ending"] = how
        keep, remove = GstRtspServer.RTSPFilterResult.KEEP, GstRtspServer.RTSPFilterResult.REMOVE
        self.rtsp.client_filter(lambda server, client, *_: remove if _gpointer(client) in clients else keep)
        self.rtsp.get_session_pool().filter(lambda pool, s, *_: remove if s.get_sessionid() in ids else keep)
        for sid in ids:
            self.end_record(sid, how)
        return sorted(ids)

    def session_list(self):
        live = set()
        self.rtsp.get_session_pool().filter(
            lambda pool, s, *_: live.add(s.get_sessionid()) or GstRtspServer.RTSPFilterResult.KEEP)
        with self.lock:
            gone = [sid for sid in self.sessions if sid not in live]
        for sid in gone:
            self.end_record(sid, "expired")
        with self.lock:
            items = list(self.sessions.values())
        out = []
        for info in items:
            view = {k: v for k, v in info.items() if k not in ("feed", "packets_at", "client", "ending")}
            view["packets"] = self.packets(info)
            view["stalled"] = info["chn"] is not None and info["chn"] in self.stalls
            out.append(view)
        return sorted(out, key=lambda v: v["since"])

    # ---- control requests -----------------------------------------------------------------------
    def control(self, method, what, body):
        if UNAVAILABLE is not None or self.thread is None:
            return {"error": "RTSP service off"}
        chn = body.get("chn") if isinstance(body, dict) else None
        chn = int(chn) if chn is not None else None
        if what == "stall" and method == "POST":
            if chn is None:
                raise KeyError("chn")
            ms = body.get("ms")
            with self.lock:
                self.stalls[chn] = None if ms is None else time.monotonic() + int(ms) / 1000.0
            self.log_event("rtsp_stall", chn=chn, ms=ms)
            return {"ok": True}
        if what == "resume" and method == "POST":
            with self.lock:
                for c in ([chn] if chn is not None else list(self.stalls)):
                    self.stalls.pop(c, None)
            self.log_event("rtsp_resume", chn=chn)
            return {"ok": True}
        if what == "drop" and method == "POST":
            return {"dropped": self.in_loop(lambda: self.end_sessions(
                lambda info: chn is None or info["chn"] == chn, "drop"))}
        if what == "stop" and method == "POST":
            def stop():
                self.end_sessions(lambda info: True, "stop")
                self.close_listener()
            self.in_loop(stop)
            return {"ok": True, "listening": False}
        if what == "start" and method == "POST":
            self.in_loop(self.open_listener)
            return {"ok": True, "listening": True, "port": self.port}
        if what == "sessions" and method == "GET":
            return {"sessions": self.in_loop(self.session_list), "listening": self.listening}
        return None
