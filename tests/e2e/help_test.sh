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

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
# The pointer rests in a corner, away from every circle.
xdotool mousemove 5 795

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN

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
T0=$(awk '{print $14 + $15}' "/proc/$E2E_PROG_PID/stat")
sleep 2
T1=$(awk '{print $14 + $15}' "/proc/$E2E_PROG_PID/stat")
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
e2e_expect_exit_zero "Alt+F, E"
e2e_summary
