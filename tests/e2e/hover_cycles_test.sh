#!/usr/bin/env bash
# End-to-end test of many popups shown and hidden at a brisk pace: the real
# program under Xvfb and openbox (or i3, with E2E_WM=i3). The pointer rests on
# the USB connector's circle and leaves it again 300 times, a move every
# 100 ms; the window manager lets go of each hidden popup's frame meanwhile.
# Afterwards the program is alive, the popup still opens on hover beside the
# circle at its own size (a utility window of the main window's, which i3
# floats) and closes when the pointer leaves, the program printed no X error,
# and File, Exit ends it with code 0.
# Usage: hover_cycles_test.sh PATH_TO_SETTINGS [CYCLES]   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
CYCLES=${2:-300}

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
# The help window opens by itself on top of the photograph: put it away.
HELP=$(e2e_wait_window '^Instructions for Settings utility$' 5)
if [ -n "$HELP" ]; then
  xdotool windowactivate --sync "$HELP" 2>/dev/null
  xdotool key Escape
  sleep 0.3
fi
e2e_screenshot "$WORK/start.png"
read -r PX PY < <(e2e_photo_origin "$WIN" "$WORK/start.png")
if [ -z "${PY:-}" ]; then
  e2e_check FAIL "the photograph is on the screen"
  e2e_summary
  exit 1
fi

# The circle (photograph 0..105 x 176..265) and a place on the photograph
# under no circle and no popup.
ON="$((PX + 52)) $((PY + 220))"
OFF="$((PX + 300)) $((PY + 470))"
# Each step is a process of its own, as a user's pointer would be to the
# program: a move, 100 ms of rest, a look at the screen.
SHOWN=0
DIED=""
for ((i = 1; i <= CYCLES; i++)); do
  # shellcheck disable=SC2086
  xdotool mousemove $ON sleep 0.1
  xdotool search --onlyvisible --name '^USB Connector$' >/dev/null 2>&1 && SHOWN=$((SHOWN + 1))
  # shellcheck disable=SC2086
  xdotool mousemove $OFF sleep 0.1
  if ! kill -0 "$E2E_PROG_PID" 2>/dev/null; then
    DIED=$i
    break
  fi
done

if [ -z "$DIED" ]; then
  e2e_check PASS "after $CYCLES hovers and leaves the program is alive"
else
  e2e_check FAIL "after $CYCLES hovers and leaves the program is alive" "ended at cycle $DIED: $(tail -3 "$WORK/run.log")"
  e2e_summary
  exit 1
fi
# A machine under load may be slow to show a popup now and then, never often.
if ((SHOWN * 100 >= CYCLES * 95)); then
  e2e_check PASS "the popup showed on the hovers" "$SHOWN of $CYCLES"
else
  e2e_check FAIL "the popup showed on the hovers" "$SHOWN of $CYCLES"
fi
# The popup still answers the pointer.
# shellcheck disable=SC2086
xdotool mousemove $ON
POP=$(e2e_wait_window '^USB Connector$' 3)
if [ -n "$POP" ]; then
  e2e_check PASS "the popup still opens on hover"
  e2e_check_secondary "$POP" "$WIN" UTILITY "popup"
  # Its size: the USB panel's 233 pixels by its 9, with the text box (58) and
  # the buttons and status bar below (51).
  sleep 0.3
  read -r _ _ W H < <(e2e_client_geometry "$POP")
  if [ "$W $H" = "233 118" ]; then
    e2e_check PASS "the popup has its own size" "233 x 118"
  else
    e2e_check FAIL "the popup has its own size" "${W:-?} x ${H:-?}, not 233 x 118"
  fi
  # Its place: the panel's in the main window, moved as far as the board
  # moved, which puts it beside the circle: near it (within 60 pixels) but
  # not over the point where the pointer rests.
  read -r OX OY OW OH < <(e2e_outer_geometry "$POP")
  read -r CX CY CR CB <<<"$PX $((PY + 176)) $((PX + 105)) $((PY + 265))"
  read -r RX RY <<<"$ON"
  if ((OX - 60 < CR && OX + OW + 60 > CX && OY - 60 < CB && OY + OH + 60 > CY)) &&
    ! ((RX >= OX && RX < OX + OW && RY >= OY && RY < OY + OH)); then
    e2e_check PASS "the popup opens beside the circle" "at $OX $OY, circle at $CX $CY"
  else
    e2e_check FAIL "the popup opens beside the circle" "at $OX $OY $OW $OH, circle $CX $CY to $CR $CB"
  fi
else
  e2e_check FAIL "the popup still opens on hover"
fi
# shellcheck disable=SC2086
xdotool mousemove $OFF
GONE=""
for ((i = 0; i < 40; i++)); do
  [ -z "$(e2e_find_windows '^USB Connector$')" ] && GONE=1 && break
  sleep 0.05
done
if [ -n "$GONE" ]; then
  e2e_check PASS "the popup closes when the pointer leaves the circle"
else
  e2e_check FAIL "the popup closes when the pointer leaves the circle"
fi

e2e_file_exit "$WIN"
e2e_expect_no_x_error "$WORK/run.log"

e2e_summary
