#!/usr/bin/env bash
# End-to-end test of many popups shown and hidden at a brisk pace: the real
# program under Xvfb and openbox. The pointer rests on the USB connector's
# circle and leaves it again 300 times, a move every 100 ms; the window
# manager lets go of each hidden popup's frame meanwhile. Afterwards the
# program is alive, printed no X error, and File, Exit ends it with code 0.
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
if [ -n "$(e2e_wait_window '^USB Connector$' 3)" ]; then
  e2e_check PASS "the popup still opens on hover"
else
  e2e_check FAIL "the popup still opens on hover"
fi
# shellcheck disable=SC2086
xdotool mousemove $OFF
sleep 0.3

e2e_file_exit "$WIN"
e2e_expect_no_x_error "$WORK/run.log"

e2e_summary
