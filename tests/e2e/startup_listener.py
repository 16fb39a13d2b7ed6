# What a launcher hears of the programs it started: listens on the root
# window for the desktop's start-up notification messages and for the
# windows that map, and prints them one a line, in the order the X server
# sent them, tab apart, as soon as each is whole:
#   ready                                      listening (printed first)
#   map     MS WINDOW [late]                   a window maps
#   message MS SENDER TYPE ID TEXT             a whole message
# MS counts milliseconds from the start. WINDOW and SENDER are decimal
# window ids. TYPE is the message's type ("new", "change", "remove"), ID the
# value of its ID key as the protocol quotes it ("-" without one), TEXT the
# whole message as a Python literal.
#
# A message comes in client messages of 20 bytes (format 8) sent to the root
# window with PropertyChangeMask: the first of type _NET_STARTUP_INFO_BEGIN,
# the rest _NET_STARTUP_INFO, all naming the sender's window; it ends at its
# first nul byte.
#
# The windows: every window made on the root (a program's top-level window,
# before the window manager frames it) is watched from its creation, so that
# its own MapNotify comes in the server's order with the messages. Should the
# watch start only once the window has mapped already, its map is printed
# where the watch began, marked "late": later than it was, never earlier.
# Usage: /usr/bin/python3 startup_listener.py   (DISPLAY names the server)
import collections
import sys
import time

from Xlib import X, display, error

START = time.monotonic()


def ms():
    return int((time.monotonic() - START) * 1000)


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


def parse(text):
    """Splits 'TYPE: KEY=VALUE KEY="VALUE" ...' as the protocol writes it: a
    value may be quoted, and a backslash takes the next character as it is."""
    kind, sep, rest = text.partition(":")
    if not sep:
        return None, {}
    fields = {}
    i, n = 0, len(rest)
    while i < n:
        while i < n and rest[i] == " ":
            i += 1
        start = i
        while i < n and rest[i] != "=":
            i += 1
        key = rest[start:i].strip()
        i += 1
        value = []
        quoted = False
        while i < n:
            c = rest[i]
            if c == "\\" and i + 1 < n:
                value.append(rest[i + 1])
                i += 2
                continue
            if c == '"':
                quoted = not quoted
            elif c == " " and not quoted:
                break
            else:
                value.append(c)
            i += 1
        if key:
            fields[key] = "".join(value)
    return kind.strip(), fields


def is_own_map(e, window):
    """Whether an event is a window's MapNotify as the window itself reports
    it (the root's report of a child's map is left out)."""
    return e.type == X.MapNotify and e.event.id == e.window.id == window


def main():
    d = display.Display()
    d.set_error_handler(lambda *args: None)  # a window that went already
    root = d.screen().root
    begin = d.intern_atom("_NET_STARTUP_INFO_BEGIN")
    more = d.intern_atom("_NET_STARTUP_INFO")
    root.change_attributes(event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
    d.sync()
    say("ready")
    partial = {}
    # Events read while waiting for a reply, still to be handled, in order;
    # and a late map's mark among them.
    backlog = collections.deque()
    while True:
        e = backlog.popleft() if backlog else d.next_event()
        if isinstance(e, tuple):
            say("map", ms(), e[1], "late")
        elif e.type == X.ClientMessage and e.client_type in (begin, more):
            fmt, data = e.data
            if fmt != 8:
                continue
            sender = e.window.id
            if e.client_type == begin:
                partial[sender] = b""
            elif sender not in partial:
                continue  # the rest of a message whose beginning came before us
            text = partial[sender] + bytes(data)
            if b"\0" not in text:
                partial[sender] = text
                continue
            del partial[sender]
            text = text[: text.index(b"\0")].decode("utf-8", "replace")
            kind, fields = parse(text)
            say("message", ms(), sender, kind or "-", fields.get("ID", "-"), repr(text))
        elif e.type == X.CreateNotify:
            w = e.window
            try:
                w.change_attributes(event_mask=X.StructureNotifyMask)
                mapped = w.get_attributes().map_state != X.IsUnmapped
            except error.XError:
                continue
            # Every event the server sent before its reply has been read by
            # now (perhaps a few after it too): they come before the mark.
            queue = d.display.event_queue
            arrived = list(queue)
            del queue[:]
            backlog.extend(arrived)
            if mapped and not any(is_own_map(a, w.id) for a in arrived):
                backlog.append(("late", w.id))
        elif is_own_map(e, e.window.id if e.type == X.MapNotify else None):
            say("map", ms(), e.window.id)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
