"""Answer handlers: Python code for answers that data alone cannot give.

A handler is registered by name ("module.name") and named by an answer entry's
"handler". It gets the call (request, envelope, auth check result, recorder state,
vars) and returns one of:
  None      the entry's body as it stands
  dict      more placeholder values for the entry's body
  int       a responsestatus answer with that statuscode
  Status    a responsestatus answer with a statuscode and more children
  Answer    a complete answer (recorder.httpwire.Answer)
New operations add a module here (or an entry in answers/*.json), never a new server.
"""
import importlib
import pkgutil

HANDLERS = {}


class Status:
    def __init__(self, code, **children):
        self.code = int(code)
        self.children = children


def handler(name):
    def register(fn):
        HANDLERS[name] = fn
        return fn
    return register


def load_all():
    for info in pkgutil.iter_modules(__path__):
        importlib.import_module(__name__ + "." + info.name)
    return HANDLERS
