"""Reads the running program as a screen reader would, through AT-SPI, and
prints one "PASS: ..." or "FAIL: ..." line per check.

Run with Debian's own python3 (/usr/bin/python3), where python3-pyatspi lives.
Usage: accessibility_probe.py             the tree, the actions, the text
       accessibility_probe.py --events WIN the events of the keyboard on the
                                           board, WIN the main window's X id
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

FAILED = 0


def check(ok, what, detail=""):
    global FAILED
    if ok:
        print(f"PASS: {what}" + (f" ({detail})" if detail else ""))
    else:
        FAILED += 1
        print(f"FAIL: {what}" + (f" ({detail})" if detail else ""))
    sys.stdout.flush()


def wait_for(fn, limit=10.0):
    end = time.monotonic() + limit
    while True:
        try:
            value = fn()
        except Exception:  # the tree may change under the question
            value = None
        if value or time.monotonic() >= end:
            return value
        time.sleep(0.1)


def children(o):
    return [c for c in o if c is not None]


def walk(o, depth=0, limit=8):
    yield o
    if depth >= limit:
        return
    for c in children(o):
        yield from walk(c, depth + 1, limit)


def has(o, state):
    return o.getState().contains(state)


def find_app():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app.name == "Settings" and any(w.name == "Setup" for w in children(app)):
            return app
    return None


def window(app, name):
    for w in children(app):
        if w.name == name and has(w, pyatspi.STATE_SHOWING):
            return w
    return None


def by_role(root, role, name=None):
    return [o for o in walk(root) if o.getRole() == role and (name is None or o.name == name)]


def main():
    app = wait_for(find_app, 15)
    check(app is not None, 'the program is on the bus as "Settings" with its window "Setup"')
    if app is None:
        return
    frame = window(app, "Setup")
    check(frame.getRole() == pyatspi.ROLE_FRAME, 'the main window is a frame named "Setup"')

    bars = [c for c in children(frame) if c.getRole() == pyatspi.ROLE_MENU_BAR]
    menus = [m.name for m in children(bars[0])] if bars else []
    check(menus == ["File", "Settings", "Options", "Help"], "the menu bar holds File, Settings, Options, Help",
          ", ".join(menus))
    if bars:
        settings = [m for m in children(bars[0]) if m.name == "Settings"][0]
        items = children(settings)
        check(len(items) == 3 and all(i.getRole() == pyatspi.ROLE_CHECK_MENU_ITEM for i in items),
              "the generated items are check menu items", ", ".join(i.name for i in items))
        # The sheet's commands head the File menu, with their letters and shortcuts.
        file_menu = [m for m in children(bars[0]) if m.name == "File"][0]
        keys = {}
        for i in children(file_menu):
            if i.getRole() == pyatspi.ROLE_MENU_ITEM:
                keys[i.name] = i.queryAction().getKeyBinding(0)
        names = [i.name for i in children(file_menu)]
        check(names[:2] == ["Save Sheet...", "Print Sheet..."] and "Exit" in names,
              "File holds Save Sheet... and Print Sheet... first, and Exit", ", ".join(names))
        check(keys.get("Save Sheet...") == "s;;<Control>s" and keys.get("Print Sheet...") == "p;;<Control>p",
              "their letters and shortcuts are told", str(keys))

    circles = [b for b in by_role(frame, pyatspi.ROLE_PUSH_BUTTON)
               if b.parent is not None and b.parent.getRole() == pyatspi.ROLE_PANEL and b.description
               and b.description != "Jumper"]
    names = sorted(b.name for b in circles)
    check(len(circles) >= 7, "seven circles are push buttons with descriptions", ", ".join(names))
    check("Jumper" not in [c.description for c in circles] and all(c.description for c in circles),
          "each circle has a description")
    heading = by_role(frame, pyatspi.ROLE_HEADING)
    check(len(heading) == 1 and "Settings Program" in heading[0].name, "the header line is a heading",
          heading[0].name if heading else "none")

    # The help window's text, whole, through the Text interface.
    help_window = wait_for(lambda: window(app, "Instructions for Settings utility"), 10)
    check(help_window is not None, "the help window is on the bus")
    if help_window is not None:
        texts = by_role(help_window, pyatspi.ROLE_TEXT)
        text = texts[0].queryText().getText(0, -1) if texts else ""
        check("This program will help you configure the option jumpers" in text and "\n" in text,
              "the help text is readable through the Text interface, paragraph by paragraph",
              f"{len(text)} characters")

    # The USB circle's action opens its popup, pinned (its circle checked).
    usb = [c for c in circles if c.name == "USB Connector"]
    check(len(usb) == 1, 'one circle is named "USB Connector"')
    if usb:
        usb[0].queryAction().doAction(0)
        popup = wait_for(lambda: window(app, "USB Connector"), 10)
        check(popup is not None, 'the "USB Connector" circle\'s click action opens its popup')
        check(wait_for(lambda: has(usb[0], pyatspi.STATE_CHECKED), 5), "the circle is checked while its popup is pinned")
        if popup is not None:
            buttons = [b.name for b in by_role(popup, pyatspi.ROLE_PUSH_BUTTON)]
            check(all(n in buttons for n in ("Previous", "Next", "Done")), "the popup's tour buttons are push buttons",
                  ", ".join(buttons))

    # A jumper's popup: option buttons with their checked state; choosing one
    # through its action turns the drawing, whose name follows.
    pull = [c for c in circles if c.name == "Pull-Up Configuration"]
    if pull:
        pull[0].queryAction().doAction(0)
        popup = wait_for(lambda: window(app, "Pull-Up Configuration"), 10)
        check(popup is not None, "the Pull-Up circle's popup opens")
        if popup is not None:
            radios = {r.name: r for r in by_role(popup, pyatspi.ROLE_RADIO_BUTTON)}
            checked = [n for n, r in radios.items() if has(r, pyatspi.STATE_CHECKED)]
            check(sorted(radios) == ["Floating", "Pulled Down", "Pulled Up"] and len(checked) == 1,
                  "the option buttons are radio buttons, one checked", ", ".join(checked))
            jumper = [b for b in by_role(popup, pyatspi.ROLE_PUSH_BUTTON) if b.description == "Jumper"]
            check(len(jumper) == 1 and checked and jumper[0].name == checked[0],
                  "the jumper drawing is named by the checked option", jumper[0].name if jumper else "none")
            if "Floating" in radios and jumper:
                radios["Floating"].queryAction().doAction(0)
                turned = wait_for(lambda: jumper[0].name == "Floating" and has(radios["Floating"], pyatspi.STATE_CHECKED), 5)
                check(turned, "choosing an option through its action turns the drawing, and its name changes",
                      jumper[0].name)
                jumper[0].queryAction().doAction(0)
                again = wait_for(lambda: jumper[0].name != "Floating", 5)
                check(again, "the drawing's own action cycles it", jumper[0].name)


def events(win):
    """Tab onto the first circle and Enter: a screen reader hears the focus
    move, the popup appear and the circle turn checked, as they happen."""
    app = wait_for(find_app, 15)
    check(app is not None, "the program is on the bus")
    if app is None:
        return
    heard = []

    def note(e):
        try:
            heard.append((e.type, e.source.name, e.detail1, e.source.getRoleName()))
        except Exception:  # a source already gone
            pass

    kinds = ("object:state-changed:focused", "object:state-changed:checked", "window:create")
    for k in kinds:
        pyatspi.Registry.registerEventListener(note, k)
    context = GLib.MainContext.default()

    def pump(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            context.iteration(False)
            time.sleep(0.01)

    pump(0.5)
    subprocess.run(["xdotool", "windowactivate", "--sync", win], check=False)
    pump(0.5)
    subprocess.run(["xdotool", "key", "Tab"], check=False)
    pump(1.5)
    check(("object:state-changed:focused", "Pull-Up Configuration", 1, "push button") in heard,
          "Tab onto the board is heard as the first circle taking the focus")
    heard.clear()
    subprocess.run(["xdotool", "key", "Return"], check=False)
    pump(2.0)
    check(("window:create", "Pull-Up Configuration", 0, "window") in heard, "Enter: the popup's appearance is heard")
    check(("object:state-changed:checked", "Pull-Up Configuration", 1, "push button") in heard,
          "and the circle turning checked")
    check(any(t == "object:state-changed:focused" and d == 1 and r == "push button" and n == "Pulled Up"
              for t, n, d, r in heard), "and the focus reaching the jumper drawing, by the name of its option")
    for k in kinds:
        pyatspi.Registry.deregisterEventListener(note, k)
    # Leave the desktop as it was: the popup closed, the help window back.
    subprocess.run(["xdotool", "key", "Escape"], check=False)
    pump(0.5)
    subprocess.run(["xdotool", "key", "F1"], check=False)
    pump(0.5)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--events":
        events(sys.argv[2])
    else:
        main()
    sys.exit(1 if FAILED else 0)
