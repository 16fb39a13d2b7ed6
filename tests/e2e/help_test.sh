#!/usr/bin/env bash
# End-to-end test of the start-up sequence and the help windows: the real
# program under Xvfb and openbox.
#   - the help window opens by itself a moment after start-up, on top;
#   - then the idle program uses no processor;
#   - Enter presses Start: the help window hides and the tour opens the
#     pull-up popup;
#   - Help, Technical Support (from the keyboard) shows the support window,
#     and Esc hides it;
#   - Alt+F then E ends the program with exit code 0.
# Usage: help_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH_TO_SETTINGS (an executable)" >&2
  exit 2
fi
PROGRAM=$(realpath "$1")

PROG_PID=""
cleanup() {
  if [ -n "$PROG_PID" ] && kill -0 "$PROG_PID" 2>/dev/null; then
    kill -9 "$PROG_PID" 2>/dev/null
    wait "$PROG_PID" 2>/dev/null
  fi
  e2e_stop_display
}
trap cleanup EXIT
trap 'exit 130' INT TERM

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
# The pointer rests in a corner, away from every circle.
xdotool mousemove 5 795

(cd "$WORK" && exec env -u SDL_VIDEODRIVER "$PROGRAM") >"$WORK/run.log" 2>&1 &
PROG_PID=$!
WIN=$(e2e_wait_window_of "$PROG_PID" '^Setup$' 20)
if [ -z "$WIN" ]; then
  e2e_check FAIL 'the "Setup" window maps' "program output: $(cat "$WORK/run.log")"
  e2e_summary
  exit 1
fi

HELP=$(e2e_wait_window '^Instructions for Settings utility$' 5)
if [ -n "$HELP" ]; then
  e2e_check PASS "the help window opens by itself"
else
  e2e_check FAIL "the help window opens by itself"
fi
STATE=$(xprop -id "$HELP" _NET_WM_STATE 2>/dev/null)
if [[ $STATE == *_NET_WM_STATE_ABOVE* ]]; then
  e2e_check PASS "the help window stays on top"
else
  e2e_check FAIL "the help window stays on top" "state: $STATE"
fi

# Idle: no processor time over two seconds.
sleep 1
T0=$(awk '{print $14 + $15}' "/proc/$PROG_PID/stat")
sleep 2
T1=$(awk '{print $14 + $15}' "/proc/$PROG_PID/stat")
if [ $((T1 - T0)) -le 1 ]; then
  e2e_check PASS "the idle program uses no processor" "$((T1 - T0)) ticks in 2 s"
else
  e2e_check FAIL "the idle program uses no processor" "$((T1 - T0)) ticks in 2 s"
fi

# Enter presses Start: the tour opens the first circle's popup.
xdotool windowactivate --sync "$HELP" 2>/dev/null
sleep 0.2
xdotool key Return
POP=$(e2e_wait_window '^Pull-Up Configuration$' 5)
if [ -n "$POP" ]; then
  e2e_check PASS "Enter in the help window starts the tour on the pull-up popup"
else
  e2e_check FAIL "Enter in the help window starts the tour on the pull-up popup"
fi
if [ -z "$(e2e_find_windows '^Instructions for Settings utility$')" ]; then
  e2e_check PASS "the help window is hidden"
else
  e2e_check FAIL "the help window is hidden"
fi

# Help, Technical Support from the keyboard; Esc hides it.
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key t
TECH=$(e2e_wait_window '^Technical Support$' 5)
if [ -n "$TECH" ]; then
  e2e_check PASS "Help, Technical Support shows the support window"
  xdotool windowactivate --sync "$TECH" 2>/dev/null
  sleep 0.2
  xdotool key Escape
  sleep 0.5
  if [ -z "$(e2e_find_windows '^Technical Support$')" ]; then
    e2e_check PASS "Esc hides the support window"
  else
    e2e_check FAIL "Esc hides the support window"
  fi
else
  e2e_check FAIL "Help, Technical Support shows the support window"
fi

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
e2e_wait_exit "$PROG_PID" 10
if [ "$E2E_EXIT_CODE" = 0 ]; then
  e2e_check PASS "Alt+F, E ends the program with exit code 0"
else
  e2e_check FAIL "Alt+F, E ends the program with exit code 0" "exit: $E2E_EXIT_CODE"
fi
PROG_PID=""
e2e_summary
