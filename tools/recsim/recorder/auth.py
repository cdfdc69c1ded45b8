"""Checks the authentication block of a request against the recorder's users and ids."""
from . import credential

OK = "ok"


def check(recorder, envelope):
    """Result for the log and the answer: user, authid, result, pwdtype.

    result is "none" (no block), "unknown_authid", "unknown_user", "bad_credential",
    "ok" (valid, not logged in yet) or "session" (valid and logged in)."""
    block = envelope.auth
    if block is None:
        return {"result": "none"}
    out = {"user": block["username"], "authid": block["authenticationid"],
           "type": block["type"], "pwdtype": None}
    session = recorder.session(block["authenticationid"])
    user = recorder.user(block["username"])
    if session is None:
        out["result"] = "unknown_authid"
    elif user is None:
        out["result"] = "unknown_user"
    else:
        kind = credential.match(user["name"], user.get("password", ""),
                                block["authenticationid"], block["password"])
        if kind is None:
            out["result"] = "bad_credential"
        else:
            out["pwdtype"] = kind
            logged = session.logged_in and session.user == user["name"]
            out["result"] = "session" if logged else OK
    return out
