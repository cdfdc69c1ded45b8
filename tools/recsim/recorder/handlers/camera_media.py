"""Live media of the camera dialect where data cannot answer: stream addresses that name
what the request selected, and the volume that a write changes."""
import re

from . import handler
from .camera import camera
from .live import advertised_host
from .. import talk


@handler("camera.rtspinfo")
def rtspinfo(call):
    """The address names the video source and encoder of the path and the audio ids asked
    for, so a test sees what the camera was asked."""
    cam = camera(call.recorder)
    m = re.search(r"/video/+(\d+)/+rtspinfo/+(\d+)", call.request.path)
    src, enc = (m.group(1), m.group(2)) if m else ("0", "0")
    url = "rtsp://%s:%d/video%s/%s" % (advertised_host(call), cam["rtsp_port"], src, enc)
    env = call.envelope
    ids = [n.text or "" for n in env.element.iter("chnid")] if env.element is not None else []
    if ids:
        url += "/audio" + "_".join(ids)
    playid = env.text("playid")
    if playid is not None:
        url += "/play%s" % playid
    return {"cam": cam, "rtsp": {"url": url, "port": cam["rtsp_port"]}}


@handler("camera.setvolume")
def setvolume(call):
    env = call.envelope
    enable = (env.text("enableaudio", default="") or "").lower() == "true"
    try:
        volume = int(env.text("volume", default="0") or "0")
    except ValueError:
        return call.recorder.code("bad_param")
    call.recorder.update({"camera": {"volume": {"enableaudio": enable, "volume": volume}}})
    return 0


@handler("camera.call_prepare")
def call_prepare(call):
    """A talk receiver under the next free id from "camera.call.id" on; its ports are answered."""
    cam = camera(call.recorder)
    svc = talk.service(call.server)
    with svc.lock:
        taken = {key[1] for key in svc.calls if key[0] == "camera"}
    call_id = int(cam["call"]["id"])
    while call_id in taken:
        call_id += 1
    try:
        rtp, rtcp = svc.open(("camera", call_id), call_id, "camera", 1, None, call.local_host)
    except OSError:
        return call.recorder.code("bad_param")
    return {"cam": cam, "call": dict(cam["call"], id=call_id, rtp=rtp, rtcp=rtcp)}


@handler("camera.call_stop")
def call_stop(call):
    try:
        call_id = int(call.envelope.text("id", default="") or "")
    except ValueError:
        return call.recorder.code("bad_param")
    talk.service(call.server).close(("camera", call_id))
    return 0
