#!/usr/bin/python3
"""Prints the names of every accessible object of one application, one a line.

usage: a11y_names.py APPLICATION-NAME [SECONDS]
Waits up to SECONDS (30) for the application to appear on the accessibility
bus. Exit status 1 when it never does.
"""
import sys
import time

import pyatspi


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    try:
        if node.name:
            out.append(node.name)
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1, out)
    except Exception:  # an object that went away while we walked
        return


def main():
    app_name = sys.argv[1]
    deadline = time.time() + (float(sys.argv[2]) if len(sys.argv) > 2 else 30)
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == app_name:
                names = []
                walk(app, 0, names)
                if len(names) > 1:
                    print("\n".join(names))
                    return 0
        time.sleep(0.5)
    return 1


if __name__ == "__main__":
    sys.exit(main())
