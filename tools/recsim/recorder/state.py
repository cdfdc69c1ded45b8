"""The recorder's state: device, channels, users, capabilities, sessions."""
import copy
import json
import os
import secrets
import threading
import time

DEFAULT_STATE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                             "state", "default.json")
MAX_PENDING_IDS = 1024


def merge(base, extra):
    """Deep-merges extra into base (dicts merge, everything else replaces)."""
    for key, value in extra.items():
        if isinstance(value, dict) and isinstance(base.get(key), dict):
            merge(base[key], value)
        else:
            base[key] = copy.deepcopy(value)
    return base


def load(path=None):
    with open(DEFAULT_STATE, encoding="utf-8") as f:
        data = json.load(f)
    if path:
        with open(path, encoding="utf-8") as f:
            merge(data, json.load(f))
    return data


class Session:
    def __init__(self, authid):
        self.authid = authid
        self.user = None
        self.logged_in = False
        self.language = None
        self.issued = time.time()
        self.ws_token = None     # names the session in its push channel's access Url


class Recorder:
    """Holds the data (plain JSON-like dict) and the run-time login records."""

    def __init__(self, data):
        self.lock = threading.RLock()
        self.initial = copy.deepcopy(data)
        self.reset()

    def reset(self):
        """Back to the state the recorder started with: no sessions, no lock-outs."""
        with self.lock:
            self.data = copy.deepcopy(self.initial)
            self.sessions = {}      # authid -> Session, oldest first
            self.failures = {}      # user name -> (count, locked until)

    # --- data -------------------------------------------------------------
    def code(self, name):
        return int(self.data.get("codes", {}).get(name, 0))

    def user(self, name):
        for user in self.data.get("users", []):
            if user.get("name") == name:
                return user
        return None

    def update(self, extra):
        with self.lock:
            merge(self.data, extra)

    def keep(self):
        """What a request may change (data, sessions, lock-outs), to be put back by restore."""
        with self.lock:
            return copy.deepcopy((self.data, self.sessions, self.failures))

    def restore(self, kept):
        with self.lock:
            self.data, self.sessions, self.failures = kept

    def snapshot(self):
        with self.lock:
            return copy.deepcopy(self.data)

    # --- authentication ids and sessions ----------------------------------
    def issue_authid(self):
        with self.lock:
            authid = secrets.token_hex(12)
            self.sessions[authid] = Session(authid)
            pending = [s for s in self.sessions.values() if not s.logged_in]
            for old in pending[:max(0, len(pending) - MAX_PENDING_IDS)]:
                del self.sessions[old.authid]
            return authid

    def session(self, authid):
        with self.lock:
            return self.sessions.get(authid)

    def logged_in_users(self):
        with self.lock:
            return [s.user for s in self.sessions.values() if s.logged_in]

    # --- failed-login counting --------------------------------------------
    def locked_for(self, name, now):
        count, until = self.failures.get(name, (0, 0.0))
        return max(0, int(until - now + 0.999)) if until > now else 0

    def note_failure(self, name, now):
        """Counts a failed login; returns (tries left, seconds locked)."""
        limits = self.data.get("login", {})
        max_tries = int(limits.get("max_tries", 5))
        lock_seconds = int(limits.get("lock_seconds", 300))
        with self.lock:
            count, until = self.failures.get(name, (0, 0.0))
            if until and until <= now:
                count, until = 0, 0.0
            count += 1
            if count >= max_tries:
                until = now + lock_seconds
            self.failures[name] = (count, until)
            return max(0, max_tries - count), (lock_seconds if until else 0)

    def clear_failures(self, name):
        with self.lock:
            self.failures.pop(name, None)
