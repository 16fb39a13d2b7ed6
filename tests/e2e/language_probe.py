"""Reads the running program's texts as a screen reader gets them, through
AT-SPI, and prints them as JSON: the main window's name, its menu bar's
menus, and the help window's text up to its first line break.

Run with Debian's own python3 (/usr/bin/python3), where python3-pyatspi lives.
Usage: language_probe.py MAIN_TITLE HELP_TITLE
"""

import json
import sys

import pyatspi

# The tree's walk and the patient question, as the accessibility probe has them.
from accessibility_probe import children, wait_for, walk


def window(name):
    for app in children(pyatspi.Registry.getDesktop(0)):
        for w in children(app):
            if w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
    return None


def main(main_title, help_title):
    out = {"main": None, "menus": [], "help_first_line": None}
    frame = wait_for(lambda: window(main_title))
    if frame is not None:
        out["main"] = frame.name
        bars = [c for c in children(frame) if c.getRole() == pyatspi.ROLE_MENU_BAR]
        if bars:
            out["menus"] = [m.name for m in children(bars[0])]
    help_window = wait_for(lambda: window(help_title))
    if help_window is not None:
        texts = [o for o in walk(help_window) if o.getRole() == pyatspi.ROLE_TEXT]
        if texts:
            text = texts[0].queryText().getText(0, -1)
            out["help_first_line"] = text.split("\n", 1)[0]
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
