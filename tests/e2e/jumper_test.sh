#!/usr/bin/env bash
# End-to-end test of a jumper drawing and its option buttons, and of the
# generated menus from the keyboard: the real program under Xvfb and openbox.
#   - resting the mouse on the pull-up circle opens its popup;
#   - three clicks on the jumper drawing on the screen cycle the shunt through
#     its positions, and after each the checked option button agrees with the
#     shunt the screenshot shows;
#   - Alt+S then V chooses "&VCC Level" from the "&Settings" menu and its
#     popup opens;
#   - Alt+F then E still ends the program with exit code 0.
# Usage: jumper_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
sleep 1.5

e2e_screenshot "$WORK/start.png"
read -r PX PY < <(e2e_photo_origin "$WIN" "$WORK/start.png")
if [ -z "${PY:-}" ]; then
  e2e_check FAIL "the photograph is on the screen"
  e2e_summary
  exit 1
fi

# Rest the mouse on the pull-up circle (photograph 272..529 x 0..49).
POP=""
for nudge in 0 1 2; do
  xdotool mousemove $((PX + 400 + nudge)) $((PY + 24))
  POP=$(e2e_wait_window '^Pull-Up Configuration$' 3) && break
done
if [ -z "$POP" ]; then
  e2e_check FAIL "resting on the pull-up circle opens its popup"
  e2e_summary
  exit 1
fi
e2e_check PASS "resting on the pull-up circle opens its popup"
sleep 0.3
read -r QX QY QW QH < <(e2e_client_geometry "$POP")

# In the popup's client area: the jumper drawing at 67,23 (43 x 18) and the
# option buttons "Pulled Up", "Pulled Down", "Floating" at 48,72/88/104, each
# with its round mark 13 pixels wide at the left.
JX=$((QX + 67)); JY=$((QY + 23))
# Moving into the popup pins it; the clicks then work on the drawing.
xdotool mousemove $((JX + 21)) $((JY + 9))
sleep 0.3

shunt_side() { e2e_shunt_side "$1" "$JX" "$JY"; }
checked_button() { e2e_checked_option "$1" "$QX" "$QY"; }

NAMES=("Pulled Up" "Pulled Down" "Floating")
# From "Pulled Up" (shunt on the right under PU, the drawing turned half a
# turn): Pulled Down with the shunt on the left, Floating with no shunt, and
# Pulled Up again.
EXPECT=("left 1" "none 2" "right 0")
for step in 0 1 2; do
  xdotool click 1
  sleep 0.4
  e2e_screenshot "$WORK/step$step.png"
  got="$(shunt_side "$WORK/step$step.png") $(checked_button "$WORK/step$step.png")"
  want=${EXPECT[$step]}
  if [ "$got" = "$want" ]; then
    e2e_check PASS "click $((step + 1)) on the drawing: shunt and \"${NAMES[${want#* }]}\" agree" "$got"
  else
    e2e_check FAIL "click $((step + 1)) on the drawing: shunt and button" "got $got, want $want"
  fi
done

# The Settings menu from the keyboard.
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+s
sleep 0.3
xdotool key v
VCC=$(e2e_wait_window '^VCC Level$' 5)
if [ -n "$VCC" ]; then
  e2e_check PASS "Alt+S, V opens the \"VCC Level\" popup"
else
  e2e_check FAIL "Alt+S, V opens the \"VCC Level\" popup"
fi

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
e2e_expect_exit_zero "Alt+F, E"
[ -n "${E2E_KEEP:-}" ] && cp "$WORK"/step*.png "$E2E_KEEP"/
e2e_summary
