#!/usr/bin/env bash
# End-to-end test of what a window manager learns of the main window and of
# its question whether the program hangs: the real program under Xvfb and
# openbox.
#   - the window names its program (WM_CLASS), its process (_NET_WM_PID, the
#     program's own) and its machine (WM_CLIENT_MACHINE), and takes part in
#     WM_DELETE_WINDOW and _NET_WM_PING;
#   - a _NET_WM_PING sent to it as a window manager sends it comes back to
#     the root window with the same time stamp and window, while the program
#     is idle, and again after it has been busy showing its help.
# Usage: wm_ping_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
e2e_trap_cleanup
unset DBUS_SESSION_BUS_ADDRESS
e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN

props=$(xprop -id "$WIN" WM_CLASS _NET_WM_PID WM_CLIENT_MACHINE WM_PROTOCOLS 2>/dev/null)
name=$(basename "$PROGRAM")
grep -q "^WM_CLASS(STRING) = \"$name\", \"$name\"$" <<<"$props" &&
  e2e_check PASS "WM_CLASS names the program" || e2e_check FAIL "WM_CLASS names the program" "$props"
grep -q "^_NET_WM_PID(CARDINAL) = $E2E_PROG_PID$" <<<"$props" &&
  e2e_check PASS "_NET_WM_PID is the program's process" || e2e_check FAIL "_NET_WM_PID is the program's process" "$props"
grep -q "^WM_CLIENT_MACHINE(STRING) = \"$(hostname)\"$" <<<"$props" &&
  e2e_check PASS "WM_CLIENT_MACHINE is this machine" || e2e_check FAIL "WM_CLIENT_MACHINE is this machine" "$props"
grep -q "WM_DELETE_WINDOW" <<<"$props" && grep -q "_NET_WM_PING" <<<"$props" &&
  e2e_check PASS "WM_PROTOCOLS has WM_DELETE_WINDOW and _NET_WM_PING" ||
  e2e_check FAIL "WM_PROTOCOLS has WM_DELETE_WINDOW and _NET_WM_PING" "$props"

# Sends a ping as a window manager does and waits for the answer on the root
# window. Argument: the time stamp to send.
ping_once() {
  # Debian's own Python, which python3-xlib is installed for.
  /usr/bin/python3 - "$WIN" "$1" <<'EOF'
import sys, time
from Xlib import X, display
from Xlib.protocol import event

win_id, stamp = int(sys.argv[1], 0), int(sys.argv[2])
d = display.Display()
root = d.screen().root
protocols, ping = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("_NET_WM_PING")
root.change_attributes(event_mask=X.SubstructureNotifyMask)
window = d.create_resource_object("window", win_id)
question = event.ClientMessage(window=window, client_type=protocols, data=(32, [ping, stamp, win_id, 0, 0]))
window.send_event(question, event_mask=0)
d.flush()
end = time.monotonic() + 3
while time.monotonic() < end:
    while d.pending_events():
        e = d.next_event()
        if e.type == X.ClientMessage and e.client_type == protocols and e.window.id == root.id:
            _, values = e.data
            if values[0] == ping and values[1] == stamp and values[2] == win_id:
                print("answered")
                sys.exit(0)
    time.sleep(0.01)
print("no answer in 3 s")
sys.exit(1)
EOF
}

out=$(ping_once 4242 2>&1)
[ $? -eq 0 ] && e2e_check PASS "a ping comes back to the root window ($out)" ||
  e2e_check FAIL "a ping comes back to the root window" "$out"
# Busy for a moment (the help window), then asked again.
xdotool windowactivate --sync "$WIN" 2>/dev/null
xdotool key F1
e2e_wait_window '^Instructions for Settings utility$' 5 >/dev/null
out=$(ping_once 4243 2>&1)
[ $? -eq 0 ] && e2e_check PASS "a second ping, after the help window, comes back ($out)" ||
  e2e_check FAIL "a second ping, after the help window, comes back" "$out"
e2e_expect_no_x_error "$WORK/run.log"

e2e_file_exit "$WIN"
e2e_summary
