# A desktop portal that takes every question about its settings and never
# answers: it owns the portal's name on the session bus, so that a program's
# questions reach it and wait. (A stand-in: a real portal cannot be made to
# hang at will.) Writes the ready file once the name is its own.
# Usage: /usr/bin/python3 mute_portal.py READY_FILE
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
  </interface>
</node>
"""
held = []  # questions kept unanswered


def on_call(connection, sender, path, interface, method, params, invocation):
    held.append(invocation)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/org/freedesktop/portal/desktop", node.interfaces[0], on_call, None, None)


def on_name(connection, name):
    open(sys.argv[1], "w").close()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 None)
GLib.MainLoop().run()
