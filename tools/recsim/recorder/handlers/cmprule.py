"""Compare rules kept in the state's "cmprule" section: "rules" (each with its Index), "next_index" (1) and
"default", the template answered for a new rule. Add and edit requests are checked element by element in the
SDK's order (RuleName, LibName, Mode, Similarity, Chn, AlarmDedupInterval, Target, CarCule; an edit starts
with Index, an add has none; words from their tables, Chn numbers joined by single commas); AddCompareRule
gives the rule the next Index. An unknown Index or a malformed request: codes.bad_param, nothing changes."""
from xml.sax.saxutils import escape

from . import handler
from .channels import BadRequest, number

SECTION = "cmprule"
ORDER = ("RuleName", "LibName", "Mode", "Similarity", "Chn", "AlarmDedupInterval", "Target", "CarCule")
OPTIONAL = ("Mode", "Target", "CarCule")
WORDS = {"Mode": ("black", "white"), "Target": ("face", "car"),
         "CarCule": ("all", "six", "five", "four", "three", "two", "one")}
DEFAULT = {"RuleName": "rule", "LibName": "", "Mode": "black", "Similarity": "80", "Chn": "1",
           "AlarmDedupInterval": "30", "Target": "face", "CarCule": "all"}


def _section(rec):
    sec = rec.data.setdefault(SECTION, {})
    sec.setdefault("rules", [])
    sec.setdefault("next_index", 1)
    sec.setdefault("default", dict(DEFAULT))
    return sec


def _rule(element, edit):
    names = [c.tag for c in element]
    if edit:
        if not names or names[0] != "Index":
            raise BadRequest(names)
        names = names[1:]
    if [n for n in ORDER if n in names] != names or any(n not in names for n in ORDER if n not in OPTIONAL):
        raise BadRequest(names)
    rule = {}
    for name in names:
        text = element.findtext(name) or ""
        if name in WORDS and text not in WORDS[name]:
            raise BadRequest(text)
        if name in ("Similarity", "AlarmDedupInterval"):
            number(text)
        if name == "Chn" and text:
            for piece in text.split(","):
                number(piece)
        rule[name] = text
    return rule


def _xml(rule):
    return "".join("<%s>%s</%s>" % (n, escape(str(rule[n])), n) for n in ("Index",) + ORDER if n in rule)


@handler("cmprule.list")
def rule_list(call):
    with call.recorder.lock:
        rules = _section(call.recorder)["rules"]
        return {"num": len(rules), "rules": "".join("<Rule>%s</Rule>" % _xml(r) for r in rules)}


@handler("cmprule.default")
def rule_default(call):
    with call.recorder.lock:
        return {"rule": _xml(_section(call.recorder)["default"])}


@handler("cmprule.add")
def rule_add(call):
    rec = call.recorder
    try:
        rule = _rule(call.envelope.element, False)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        sec = _section(rec)
        rule = dict({n: sec["default"][n] for n in OPTIONAL if n in sec["default"]}, **rule)
        rule["Index"] = sec["next_index"]
        sec["next_index"] += 1
        sec["rules"].append(rule)
    return {"index": rule["Index"]}


def _find(sec, text):
    try:
        index = number(text)
    except BadRequest:
        return None
    return next((r for r in sec["rules"] if r["Index"] == index), None)


@handler("cmprule.edit")
def rule_edit(call):
    rec = call.recorder
    try:
        rule = _rule(call.envelope.element, True)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        old = _find(_section(rec), call.envelope.text("Index"))
        if old is None:
            return rec.code("bad_param")
        kept = {n: old[n] for n in OPTIONAL if n in old}
        index = old["Index"]
        old.clear()
        old.update(kept, **rule)
        old["Index"] = index
    return 0


@handler("cmprule.delete")
def rule_delete(call):
    rec = call.recorder
    element = call.envelope.element
    if element is None or [c.tag for c in element] != ["Index"]:
        return rec.code("bad_param")
    with rec.lock:
        sec = _section(rec)
        old = _find(sec, call.envelope.text("Index"))
        if old is None:
            return rec.code("bad_param")
        sec["rules"].remove(old)
    return 0
