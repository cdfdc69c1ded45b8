"""The analysis service: its capability answers and a generic device task.

Capabilities. "/nvrcgi/ais/GetNvrAisCap" needs a "NeedMask" with exactly one child, one of the groups below,
whose text is "true" (anything else: codes.bad_param); it answers that group. "/nvrcgi/ais/GetNvrAisChnCap"
needs "NvrChnIDs" naming a channel of "channels" and answers its "CapList"/"Cap". "/nvrcgi/aiu/GetNvrAiuCap"
takes the envelope alone. The state's "analysis" overrides the answers: {"caps": {"<group>": "<group
element as XML text>"}, "chn_caps": {"<chn>": "<Cap children as XML text>"}, "aiu": "<GetNvrAiuCapResp
children as XML text>"}.

Device tasks. An answer entry with "handler": "analysis.task" and a "task" object plays one operation of a
task kind that lives on the recorder:
  {"kind": "libcopy", "op": "create"}                  a new id ("task_id"), counting from 1 per kind
  {"kind": "libcopy", "op": "poll", "id": "TaskId",    the task's current step (its fields become
   "steps": [{"state": "processing", "cur": 1}, ...]}  placeholders) and on to the next; the last one stays
  {"kind": "libcopy", "op": "destroy", "id": "TaskId"} ends the task
"id" names the request element holding the id, "path" for the last part of the path, or "single" for a kind
the recorder runs once at a time, named by no id (a create replaces the open one). An unknown id
answers the entry's "unknown_code" (default codes.bad_param). The state's "analysis"/"task_steps"/"<kind>"
replaces an entry's steps; the open tasks are in "analysis_tasks".
"""
import xml.etree.ElementTree as ET

from . import handler
from .time import BadRequest, number

GROUPS = {
    "AlgEngine": "<AlgEngine><AlgDownload>true</AlgDownload><AlgType>face_detect,face_compar,car_detect</AlgType>"
                 "<AlgTotalSize>2048</AlgTotalSize></AlgEngine>",
    "Process": "<Process><AlgSupMaxNumList num=\"3\"><AlgSupMaxNum><Type>face</Type><MaxNum>8</MaxNum>"
               "</AlgSupMaxNum><AlgSupMaxNum><Type>car</Type><MaxNum>4</MaxNum></AlgSupMaxNum><AlgSupMaxNum>"
               "<Type>person</Type><MaxNum>2</MaxNum></AlgSupMaxNum></AlgSupMaxNumList>"
               "<DetectNumPreChn>2</DetectNumPreChn><DetectChnNum>16</DetectChnNum>"
               "<AlgDetectTotalNum>32</AlgDetectTotalNum><FixChnDetect>false</FixChnDetect>"
               "<DetectType>face,car,person</DetectType><CompareRuleNum>16</CompareRuleNum>"
               "<CompareChnNum>8</CompareChnNum><DetectMode>local,remote</DetectMode>"
               "<RmRepeatMode>h_score,first_ok</RmRepeatMode>"
               "<UploadTypeList num=\"2\"><AlgType type=\"face\"><UploadType>pubsec1,pad,ftp</UploadType></AlgType>"
               "<AlgType type=\"car\"><UploadType>pubsec2</UploadType></AlgType></UploadTypeList>"
               "<UploadModeList num=\"2\"><AlgType type=\"face\" num=\"2\"><UploadType type=\"pad\">"
               "<UploadMode>small,background</UploadMode></UploadType><UploadType type=\"ftp\">"
               "<UploadMode>small_gps</UploadMode></UploadType></AlgType><AlgType type=\"car\" num=\"1\">"
               "<UploadType type=\"pubsec2\"><UploadMode>body,all</UploadMode></UploadType></AlgType>"
               "</UploadModeList><CompareMode>black,white</CompareMode>"
               "<DetectArea><Sup>true</Sup><Width min=\"16\" max=\"1920\"/><Height min=\"16\" max=\"1080\"/>"
               "</DetectArea><DetectSensitivity min=\"1\" max=\"100\"/><Similarity min=\"50\" max=\"99\"/>"
               "<DetectIntervalType>face,car</DetectIntervalType><DetectInterval min=\"1\" max=\"60\"/>"
               "<SimCard>false</SimCard><AlarmDedupIntervalSup>black</AlarmDedupIntervalSup>"
               "<AlarmDedupInterval min=\"0\" max=\"3600\"/><SnapPicQuailtySup>true</SnapPicQuailtySup>"
               "<SnapPicQuailty>high,midium,low</SnapPicQuailty><AlarmLinkUploadMode>alarm_only</AlarmLinkUploadMode>"
               "<AlarmLinkUploadType>face,background</AlarmLinkUploadType><CompareLibType>face,car</CompareLibType>"
               "<AlarmLinkUploadTypeList num=\"2\"><CompareMode type=\"black\"><UploadMode>small</UploadMode>"
               "</CompareMode><CompareMode type=\"white\"><UploadMode>small,background</UploadMode></CompareMode>"
               "</AlarmLinkUploadTypeList></Process>",
    "VAPData": "<VAPData><Sup>true</Sup><SupGuardTime>true</SupGuardTime><AisUploadCaps>"
               "<Cap type=\"pubsec1\">mdpic,carpic,pic</Cap><Cap type=\"ftp\">aud,eventvid</Cap></AisUploadCaps>"
               "</VAPData>",
    "Search": "<Search><SearchType>person_snap,log_alarm,person,car_snap,car_alarm</SearchType></Search>",
    "CtrlLib": "<CtrlLib><MaxCtrlLibNum>16</MaxCtrlLibNum><MaxLabelNum>3</MaxLabelNum><LibTypeCap>face,car"
               "</LibTypeCap><IDType>id,officer,passport,other</IDType><MemNum>50000</MemNum></CtrlLib>",
}
CHN_CAP = "<EvtData>true</EvtData><AudData>false</AudData><VidData>true</VidData><PicData>true</PicData>" \
          "<ModChnIntelli>true</ModChnIntelli>"
AIU = "<AlgMaxChnNum>16</AlgMaxChnNum><ManDetectMaxNum>4</ManDetectMaxNum><CarPlateRegMaxNum>8</CarPlateRegMaxNum>" \
      "<VAPData>true</VAPData><SupGuardTime>false</SupGuardTime><SupBackUp>true</SupBackUp>" \
      "<SupRcvPic><Face>true</Face><CarPlate>false</CarPlate></SupRcvPic>" \
      "<AiuUploadCaps><Cap type=\"pubsec2\">pic,vid</Cap><Cap type=\"pad\">mdpic</Cap></AiuUploadCaps>"


def analysis_state(rec):
    return rec.data.get("analysis", {})


@handler("analysis.cap")
def cap(call):
    rec, env = call.recorder, call.envelope
    mask = env.element.find("NeedMask") if env.element is not None else None
    asked = list(mask) if mask is not None else []
    if len(asked) != 1 or asked[0].tag not in GROUPS or (asked[0].text or "") != "true" or len(env.element) != 1:
        return rec.code("bad_param")
    with rec.lock:
        xml = analysis_state(rec).get("caps", {}).get(asked[0].tag, GROUPS[asked[0].tag])
    return {"xml": xml}


@handler("analysis.chn_cap")
def chn_cap(call):
    rec, env = call.recorder, call.envelope
    try:
        if env.element is None or [c.tag for c in env.element] != ["NvrChnIDs"]:
            raise BadRequest("NvrChnIDs")
        chn = number(env.text("NvrChnIDs"))
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        if chn not in [c.get("id") for c in rec.data.get("channels", [])]:
            return rec.code("bad_param")
        xml = analysis_state(rec).get("chn_caps", {}).get(str(chn), CHN_CAP)
    return {"chn": chn, "xml": xml}


@handler("analysis.aiu_cap")
def aiu_cap(call):
    rec = call.recorder
    if call.envelope.element is not None:
        return rec.code("bad_param")
    with rec.lock:
        return {"xml": analysis_state(rec).get("aiu", AIU)}


def task_id(call, task_def):
    if task_def.get("id") == "path":
        return number(call.request.path.rstrip("/").rsplit("/", 1)[-1].split("?", 1)[0])
    return number(call.envelope.text(task_def.get("id", "TaskId")))


@handler("analysis.task")
def task(call):
    rec = call.recorder
    task_def = call.entry.get("task", {})
    kind, op = task_def.get("kind", "task"), task_def.get("op")
    unknown = int(task_def["unknown_code"]) if "unknown_code" in task_def else rec.code("bad_param")
    with rec.lock:
        tasks = rec.data.setdefault("analysis_tasks", {}).setdefault(kind, {})
        single = task_def.get("id") == "single"
        if op == "create":
            if single:
                tasks.clear()
            counters = rec.data.setdefault("analysis_task_next", {})
            new_id = counters.get(kind, 1)
            counters[kind] = new_id + 1
            tasks[str(new_id)] = 0
            return {"task_id": new_id}
        try:
            ident = next(iter(tasks), "") if single else str(task_id(call, task_def))
        except BadRequest:
            return rec.code("bad_param")
        if ident not in tasks:
            return unknown
        if op == "destroy":
            del tasks[ident]
            return {"task_id": int(ident)}
        steps = analysis_state(rec).get("task_steps", {}).get(kind, task_def.get("steps", [{}]))
        step = tasks[ident]
        tasks[ident] = min(step + 1, len(steps) - 1)
        out = dict(steps[min(step, len(steps) - 1)])
        out["task_id"] = int(ident)
        return out
