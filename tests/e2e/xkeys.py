# The keyboard as the tests need it below xdotool: keys typed by their
# keycodes through XTest, so that the layout the server has active decides
# what they mean (xdotool types a keysym and changes the keymap to find a key
# for it); what a keycode means in the active layout; and the pull-downs on
# the screen.
# Usage: /usr/bin/python3 xkeys.py keys CHORD...   keycodes joined by "+",
#                                               pressed in order and let go
#                                               the other way: 64+41 26
#        /usr/bin/python3 xkeys.py keysym KEYCODE  the keysym's name in the
#                                               active group, first level
#        /usr/bin/python3 xkeys.py popups          "id x y width height" for
#                                               each viewable override-redirect
#                                               window on the root (menus)
# DISPLAY names the server.
import ctypes
import ctypes.util
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest


def keys(chords):
    d = display.Display()
    for n, chord in enumerate(chords):
        codes = [int(c) for c in chord.split("+")]
        for code in codes:
            xtest.fake_input(d, X.KeyPress, code)
            d.sync()
            time.sleep(0.05)
        for code in reversed(codes):
            xtest.fake_input(d, X.KeyRelease, code)
            d.sync()
            time.sleep(0.05)
        if n + 1 < len(chords):
            time.sleep(0.3)


def keysym(keycode):
    # XKB's state and keymap through Xlib itself: the group active now and
    # the keysym a key gives in it.
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
    x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
    x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
    x11.XKeysymToString.restype = ctypes.c_char_p
    x11.XKeysymToString.argtypes = [ctypes.c_ulong]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("xkeys: cannot open the display")
    state = ctypes.create_string_buffer(64)  # XkbStateRec; its first byte is the group
    xkb_use_core_kbd = 0x100
    if x11.XkbGetState(dpy, xkb_use_core_kbd, state) != 0:
        sys.exit("xkeys: no keyboard state")
    group = state.raw[0]
    name = x11.XKeysymToString(x11.XkbKeycodeToKeysym(dpy, keycode, group, 0))
    print(name.decode() if name else "NoSymbol")


def popups():
    d = display.Display()
    for w in d.screen().root.query_tree().children:
        try:
            a = w.get_attributes()
            if not a.override_redirect or a.map_state != X.IsViewable:
                continue
            g = w.get_geometry()
        except Exception:
            continue  # gone meanwhile
        print(w.id, g.x, g.y, g.width, g.height)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "keys":
        keys(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "keysym":
        keysym(int(sys.argv[2]))
    elif len(sys.argv) == 2 and sys.argv[1] == "popups":
        popups()
    else:
        sys.exit("usage: xkeys.py keys CHORD... | keysym KEYCODE | popups")


if __name__ == "__main__":
    main()
