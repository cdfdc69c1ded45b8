"""Reads the request envelope: <contentroot>, its authentication block and the request element."""
import xml.etree.ElementTree as ET


class Envelope:
    def __init__(self):
        self.parsed = False
        self.root = None          # the document's root element
        self.element = None       # the request element (first child that is not the block)
        self.auth = None          # dict(username, password, authenticationid, type) or None
        self.latin1 = False       # the body was no UTF-8: every text holds its bytes, one character each

    @property
    def element_name(self):
        return self.element.tag if self.element is not None else None

    def text(self, *path, default=None):
        """Text of a descendant of the request element, e.g. text("Year")."""
        node = self.element
        for name in path:
            if node is None:
                return default
            node = node.find(name)
        if node is None:
            return default
        return node.text or ""


def _local(tag):
    return tag.split("}", 1)[-1] if isinstance(tag, str) else tag


def _strip_namespaces(node):
    node.tag = _local(node.tag)
    node.attrib = {_local(k).strip(): v for k, v in node.attrib.items()}
    for child in node:
        _strip_namespaces(child)


def _parse_bytes(text):
    if not isinstance(text, bytes):
        return None
    try:
        text.decode("utf-8")
        return None
    except UnicodeDecodeError:
        pass
    try:
        return ET.fromstring(text.decode("latin-1"))
    except ET.ParseError:
        return None


def parse(body):
    env = Envelope()
    text = body.strip() if body else b""
    if not text:
        return env
    try:
        root = ET.fromstring(text)
    except ET.ParseError:
        # Texts a client sends unconverted (GBK names) are no UTF-8: read them byte for byte.
        root = _parse_bytes(text)
        if root is None:
            return env
        env.latin1 = True
    _strip_namespaces(root)
    env.parsed = True
    env.root = root
    container = root if root.tag in ("contentroot", "WsMsg") else None
    if container is None:
        env.element = root
        return env
    for child in container:
        if child.tag == "authenticationinfo" and env.auth is None:
            env.auth = {
                "type": child.get("type", ""),
                "username": child.findtext("username", default="") or "",
                "password": child.findtext("password", default="") or "",
                "authenticationid": child.findtext("authenticationid", default="") or "",
            }
        elif env.element is None:
            env.element = child
    return env
