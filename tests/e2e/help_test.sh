#!/usr/bin/env bash
# End-to-end test of the start-up sequence and the help windows: the real
# program under Xvfb and openbox (or i3, with E2E_WM=i3).
#   - the help window opens by itself a moment after start-up, on top, at
#     its size for the screen and centred on the main window; it belongs to
#     the main window as a dialog (under i3: it floats);
#   - then the idle program uses no processor;
#   - Enter presses Start: the help window hides and the tour opens the
#     pull-up popup, a utility window of the main window's; Esc closes it;
#   - Help, Technical Support (from the keyboard) shows the support window,
#     a dialog of the main window's, and Esc hides it;
#   - F1 shows the help window again, and Esc there starts the tour too;
#     the tour's Next (clicked) goes on to the next setting, and Done ends it;
#   - Alt+F then E ends the program with exit code 0.
# Usage: help_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
HELP_NAME='^Instructions for Settings utility$'
TOUR_NAME='^Pull-Up Configuration$'
# On 1280 x 800 the help window's 305 x 138 grow by the smaller of 800 / 450
# and 1280 / 800: 1.6.
HELP_W=488
HELP_H=221

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
# The pointer rests in a corner, away from every circle.
xdotool mousemove 5 795

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN

HELP=$(e2e_wait_window "$HELP_NAME" 5)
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
e2e_check_secondary "$HELP" "$WIN" DIALOG "help window"
# Its size, and its centre on the main window's (outer bounds both; the
# division may leave half a pixel either way).
sleep 0.3
read -r HX HY HW HH < <(e2e_outer_geometry "$HELP")
read -r MX MY MW MH < <(e2e_outer_geometry "$WIN")
read -r _ _ CW CH < <(e2e_client_geometry "$HELP")
if [ "$CW $CH" = "$HELP_W $HELP_H" ]; then
  e2e_check PASS "the help window has its size" "${CW} x ${CH}"
else
  e2e_check FAIL "the help window has its size" "${CW:-?} x ${CH:-?}, not $HELP_W x $HELP_H"
fi
DX=$(((2 * HX + HW) - (2 * MX + MW)))
DY=$(((2 * HY + HH) - (2 * MY + MH)))
if ((DX >= -1 && DX <= 1 && DY >= -1 && DY <= 1)); then
  e2e_check PASS "the help window is centred on the main window"
else
  e2e_check FAIL "the help window is centred on the main window" \
    "help $HX $HY $HW $HH, main $MX $MY $MW $MH (outer)"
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

# Waits until no window of the name is shown; fails after 2.5 s.
gone() {
  local i
  for ((i = 0; i < 50; i++)); do
    [ -z "$(e2e_find_windows "$1")" ] && return 0
    sleep 0.05
  done
  return 1
}

# Enter presses Start: the tour opens the first circle's popup.
xdotool windowactivate --sync "$HELP" 2>/dev/null
sleep 0.2
xdotool key Return
POP=$(e2e_wait_window "$TOUR_NAME" 5)
if [ -n "$POP" ]; then
  e2e_check PASS "Enter in the help window starts the tour on the pull-up popup"
  e2e_check_secondary "$POP" "$WIN" UTILITY "popup"
else
  e2e_check FAIL "Enter in the help window starts the tour on the pull-up popup"
fi
if gone "$HELP_NAME"; then
  e2e_check PASS "the help window is hidden"
else
  e2e_check FAIL "the help window is hidden"
fi
# The popup has the keyboard; Esc closes it.
sleep 0.3
xdotool key Escape
if gone "$TOUR_NAME"; then
  e2e_check PASS "Esc in the popup closes it"
else
  e2e_check FAIL "Esc in the popup closes it"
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
  e2e_check_secondary "$TECH" "$WIN" DIALOG "support window"
  xdotool windowactivate --sync "$TECH" 2>/dev/null
  sleep 0.2
  xdotool key Escape
  if gone '^Technical Support$'; then
    e2e_check PASS "Esc hides the support window"
  else
    e2e_check FAIL "Esc hides the support window"
  fi
else
  e2e_check FAIL "Help, Technical Support shows the support window"
fi

# F1 shows the help window again; Esc there starts the tour as Start does.
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key F1
HELP=$(e2e_wait_window "$HELP_NAME" 5)
if [ -n "$HELP" ]; then
  e2e_check PASS "F1 shows the help window again"
  sleep 0.3
  xdotool key Escape
  POP=$(e2e_wait_window "$TOUR_NAME" 5)
  if [ -n "$POP" ] && gone "$HELP_NAME"; then
    e2e_check PASS "Esc in the help window hides it and starts the tour"
  else
    e2e_check FAIL "Esc in the help window hides it and starts the tour"
  fi
else
  e2e_check FAIL "F1 shows the help window again"
fi

# The tour's buttons, clicked: Next goes to the next setting's popup, Done
# ends the tour. Each button is 58 x 25, 44 pixels above the client area's
# bottom: Next in the middle, Done 64 pixels from the right edge.
# Arguments: the popup, the button's left edge from the popup's left and
# right edges (as X + W * A / 2 + B).
click_button() {
  local x y w h
  read -r x y w h < <(e2e_client_geometry "$1") || return 1
  xdotool mousemove $((x + w * $2 / 2 + $3 + 29)) $((y + h - 44 + 12)) click 1
}
if [ -n "${POP:-}" ]; then
  sleep 0.3
  click_button "$POP" 1 -29
  NEXT=$(e2e_wait_window '^External Power$' 5)
  if [ -n "$NEXT" ] && gone "$TOUR_NAME"; then
    e2e_check PASS "the tour's Next goes on to the next setting"
    sleep 0.3
    click_button "$NEXT" 2 -64
    if gone '^External Power$'; then
      e2e_check PASS "the tour's Done ends it"
    else
      e2e_check FAIL "the tour's Done ends it"
    fi
  else
    e2e_check FAIL "the tour's Next goes on to the next setting"
  fi
fi

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
e2e_expect_exit_zero "Alt+F, E"
e2e_summary
