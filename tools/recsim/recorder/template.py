"""Fills answer bodies from the recorder's state.

  {{name.path}}            value, XML-escaped ("true"/"false" for booleans)
  {{{name.path}}}          value as it stands
  {{#each list}}..{{/each}}  repeats the inner text; inside, "item" is the element
                           and "index" its position from 0
  {{#if name}}..{{/if}}    inner text when the value is truthy
  {{#unless name}}..{{/unless}}
"""
import re
from xml.sax.saxutils import escape

_TAG = re.compile(r"\{\{\{\s*([^}]+?)\s*\}\}\}|\{\{\s*([#/]?)([^}]*?)\s*\}\}")
_MISSING = object()


class TemplateError(Exception):
    pass


def lookup(ctx, dotted):
    node = ctx
    for part in dotted.split("."):
        if isinstance(node, dict):
            node = node.get(part, _MISSING)
        elif isinstance(node, (list, tuple)) and part.isdigit():
            idx = int(part)
            node = node[idx] if idx < len(node) else _MISSING
        else:
            node = getattr(node, part, _MISSING)
        if node is _MISSING:
            return _MISSING
    return node


def as_text(value):
    if value is _MISSING or value is None:
        return ""
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, (list, tuple)):
        return ",".join(as_text(v) for v in value)
    return str(value)


def _parse(text, pos=0, closing=None):
    """Returns (nodes, end position). Nodes: str, ("var", name, raw), (block, name, children)."""
    nodes = []
    while True:
        m = _TAG.search(text, pos)
        if not m:
            if closing:
                raise TemplateError("missing {{/%s}}" % closing)
            nodes.append(text[pos:])
            return nodes, len(text)
        nodes.append(text[pos:m.start()])
        pos = m.end()
        if m.group(1) is not None:
            nodes.append(("var", m.group(1), True))
            continue
        sigil, body = m.group(2), m.group(3).strip()
        if sigil == "#":
            kind, _, name = body.partition(" ")
            if kind not in ("each", "if", "unless"):
                raise TemplateError("unknown block " + kind)
            children, pos = _parse(text, pos, kind)
            nodes.append((kind, name.strip(), children))
        elif sigil == "/":
            if body != closing:
                raise TemplateError("unexpected {{/%s}}" % body)
            return nodes, pos
        else:
            nodes.append(("var", body, False))


def _render(nodes, ctx):
    out = []
    for node in nodes:
        if isinstance(node, str):
            out.append(node)
            continue
        kind, name, arg = node
        if kind == "var":
            text = as_text(lookup(ctx, name))
            out.append(text if arg else escape(text, {'"': "&quot;"}))
            continue
        value = lookup(ctx, name)
        truthy = value is not _MISSING and bool(value)
        if kind == "if" and truthy or kind == "unless" and not truthy:
            out.append(_render(arg, ctx))
        elif kind == "each" and truthy:
            for index, item in enumerate(value):
                out.append(_render(arg, dict(ctx, item=item, index=index)))
    return "".join(out)


def render(text, ctx):
    nodes, _ = _parse(text)
    return _render(nodes, ctx)
