#!/usr/bin/env bash
# End-to-end test of the start-up notification a launcher waits for: the real
# program under Xvfb and openbox, and a listener on the root window
# (startup_listener.py) that hears the messages as a launcher or a task bar
# does, and the windows as they map.
# The program is launched as a launcher launches it, with a made-up
# DESKTOP_STARTUP_ID, for each id of the table:
#   - its main window carries _NET_STARTUP_ID with that id, so the desktop
#     ties the window to the launch;
#   - a "remove" message with that ID reaches the root window, after the main
#     window has mapped (the launcher's busy cursor stays until the window is
#     there) and soon after it, not after some time-out;
# and once without DESKTOP_STARTUP_ID: no message at all, and no
# _NET_STARTUP_ID on the window.
# Usage: startup_notification_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

LISTENER_PID=""
cleanup() {
  e2e_kill_program
  if [ -n "$LISTENER_PID" ]; then
    kill "$LISTENER_PID" 2>/dev/null
    wait "$LISTENER_PID" 2>/dev/null
  fi
  e2e_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

unset DESKTOP_STARTUP_ID DBUS_SESSION_BUS_ADDRESS
e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795

HEARD=$WORK/heard.log
/usr/bin/python3 "$HERE/startup_listener.py" >"$HEARD" 2>"$WORK/listener.err" &
LISTENER_PID=$!
for ((i = 0; i < 100; i++)); do
  grep -q '^ready' "$HEARD" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q '^ready' "$HEARD"; then
  e2e_check FAIL "the listener listens on the root window" "$(head -c 300 "$WORK/listener.err")"
  e2e_summary
  exit 1
fi

# Ends the program and waits (5 s at most) until its window has gone, so
# that the next launch's window is not taken for it.
end_program() {
  local i
  e2e_kill_program
  for ((i = 0; i < 50; i++)); do
    [ -z "$(e2e_find_windows '^Setup$')" ] && break
    sleep 0.1
  done
}
# What the listener heard after line $1 of its log.
heard_since() { tail -n +"$(($1 + 1))" "$HEARD"; }
# The window's _NET_STARTUP_ID, or nothing.
startup_id_of() { xprop -id "$1" _NET_STARTUP_ID 2>/dev/null | sed -n 's/^_NET_STARTUP_ID([A-Z0-9_]*) = "\(.*\)"$/\1/p'; }

# The ids a launcher makes: its name, the program, a serial, the host, and
# the time of the click that launched it (_TIME). The second makes its
# "remove: ID=..." (unquoted) exactly 40 bytes: two whole chunks, so that the
# nul that ends it needs a chunk of its own.
IDS=(
  "e2e-launcher/settings/4242-0-testhost_TIME31415"
  "e2e/settings/107-0-host_TIME9"
)
for id in "${IDS[@]}"; do
  line0=$(wc -l <"$HEARD")
  (cd "$WORK" && exec env DESKTOP_STARTUP_ID="$id" "$PROGRAM") >"$WORK/run.log" 2>&1 &
  E2E_PROG_PID=$!
  E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' 20)
  [ -n "$E2E_WIN" ] || e2e_abort_unmapped "$WORK/run.log"
  WIN=$E2E_WIN

  got=$(startup_id_of "$WIN")
  if [ "$got" = "$id" ]; then
    e2e_check PASS "$id: the main window carries _NET_STARTUP_ID with the id"
  else
    e2e_check FAIL "$id: the main window carries _NET_STARTUP_ID with the id" "${got:-none}"
  fi

  # The remove, awaited for 5 s after the window is there.
  for ((i = 0; i < 50; i++)); do
    heard_since "$line0" | awk -F'\t' -v id="$id" '$1 == "message" && $4 == "remove" && $5 == id {f = 1} END {exit !f}' &&
      break
    sleep 0.1
  done
  # The lines' numbers in the order the X server sent them, and their times.
  read -r map_at map_ms late < <(heard_since "$line0" |
    awk -F'\t' -v w="$((WIN))" '$1 == "map" && $3 == w {print NR, $2, ($4 == "late" ? "late" : "-"); exit}')
  read -r remove_at remove_ms < <(heard_since "$line0" |
    awk -F'\t' -v id="$id" '$1 == "message" && $4 == "remove" && $5 == id {print NR, $2; exit}')
  others=$(heard_since "$line0" | awk -F'\t' -v id="$id" '$1 == "message" && !($4 == "remove" && $5 == id) {print $6}')
  what="$id: a \"remove\" message with the id reaches the root window"
  if [ -z "${remove_at:-}" ]; then
    e2e_check FAIL "$what" "none within 5 s of the map${others:+; heard: $others}"
  elif [ -z "${map_at:-}" ]; then
    e2e_check FAIL "$what, after the window maps" "the listener saw the window map at no time"
  elif [ "$remove_at" -lt "$map_at" ]; then
    e2e_check FAIL "$what, after the window maps" "it came before the window mapped"
  elif [ $((remove_ms - map_ms)) -gt 2500 ]; then
    e2e_check FAIL "$what, soon after the window maps" "$((remove_ms - map_ms)) ms after the map"
  else
    [ "$late" = late ] && late=", the map seen late" || late=""
    e2e_check PASS "$what, after the window maps and soon after it" \
      "$((remove_ms - map_ms)) ms after the map$late"
  fi
  end_program
done

# --- Launched by nothing that waits for it ---------------------------------------
line0=$(wc -l <"$HEARD")
e2e_start_program "$PROGRAM" "$WORK/plain.log" || e2e_abort_unmapped "$WORK/plain.log"
WIN=$E2E_WIN
# Whatever the program would send, it sends around its first frame.
sleep 2
sent=$(heard_since "$line0" | awk -F'\t' '$1 == "message" {print $6}')
if [ -z "$sent" ]; then
  e2e_check PASS "without DESKTOP_STARTUP_ID no message is sent"
else
  e2e_check FAIL "without DESKTOP_STARTUP_ID no message is sent" "$sent"
fi
got=$(xprop -id "$WIN" _NET_STARTUP_ID 2>/dev/null | grep '=')
if [ -z "$got" ]; then
  e2e_check PASS "without DESKTOP_STARTUP_ID the window has no _NET_STARTUP_ID"
else
  e2e_check FAIL "without DESKTOP_STARTUP_ID the window has no _NET_STARTUP_ID" "$got"
fi
e2e_kill_program

e2e_summary
