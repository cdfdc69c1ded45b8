"""Extension services: the deployment read answers the kind asked for, the illegal-activity
snapshot read names the channel asked for, and a picture part submitted for recognition must
carry as many bytes as its DataLen says (a part that does not: codes.bad_param)."""
import base64
import binascii
import zlib

from . import handler


@handler("extend.deploy")
def deploy(call):
    env = call.envelope
    face = env.text("NeedMask", "FaceDeploy") == "true"
    if not face and env.text("NeedMask", "CarDeploy") != "true":
        return call.recorder.code("bad_param")
    return {"face": face, "lib": "Watch list " + (env.text("NvrChnID") or "")}


@handler("extend.channel")
def channel(call):
    chn = call.envelope.text("NvrChnID")
    if chn is None or not chn.lstrip("-").isdigit():
        return call.recorder.code("bad_param")
    return {"chn": chn}


@handler("extend.submit")
def submit(call):
    env = call.envelope
    data, length = env.text("PicData"), env.text("DataLen")
    if (data is None) != (length is None):
        return call.recorder.code("bad_param")
    index = 0
    if data is not None:
        try:
            part = base64.b64decode(data, validate=True)
        except binascii.Error:
            return call.recorder.code("bad_param")
        if not length.isdigit() or len(part) != int(length):
            return call.recorder.code("bad_param")
        # The index tells the test which bytes arrived.
        index = zlib.crc32(part)
    return {"index": index, "plate": "A12345", "location": env.text("Location") or ""}
