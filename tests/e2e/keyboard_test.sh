#!/usr/bin/env bash
# End-to-end test of the board from the keyboard: the real program under Xvfb
# and openbox at 96 dpi. With the help window put away and the main window
# active, Tab and Enter open the first circle's popup (pinned: it stays while
# the pointer is elsewhere), Esc closes it, Tab and Enter open the next
# circle's, and F1 brings the help window back.
# Usage: keyboard_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
# The pointer rests away from every circle, so that nothing opens by hover.
xdotool mousemove 5 795

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
# The help window is put away, and nothing but the main window is left.
e2e_put_help_away
if [ "$(e2e_find_windows '.' | wc -l)" -eq 1 ]; then
  e2e_check PASS "only the main window is shown"
else
  e2e_check FAIL "only the main window is shown" "$(for w in $(e2e_find_windows '.'); do xdotool getwindowname "$w"; done)"
fi
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.3

# Arguments: the keys, the popup's title, what the check says.
opens() {
  local keys=$1 title=$2 what=$3 pop
  # shellcheck disable=SC2086  # one key a word
  xdotool key --delay 100 $keys
  pop=$(e2e_wait_window "^$title\$" 5)
  if [ -n "$pop" ]; then
    sleep 0.5
    if [ -n "$(e2e_find_windows "^$title\$")" ]; then
      e2e_check PASS "$what"
    else
      e2e_check FAIL "$what" "the popup did not stay"
    fi
  else
    e2e_check FAIL "$what"
  fi
}
closes() {
  local title=$1 what=$2 i
  xdotool key Escape
  for ((i = 0; i < 50; i++)); do
    [ -z "$(e2e_find_windows "^$title\$")" ] && break
    sleep 0.05
  done
  if [ -z "$(e2e_find_windows "^$title\$")" ]; then e2e_check PASS "$what"; else e2e_check FAIL "$what"; fi
}

opens "Tab Return" "Pull-Up Configuration" "Tab, Enter opens the first circle's popup, pinned"
closes "Pull-Up Configuration" "Esc closes it"
opens "Tab Return" "External Power" "Tab, Enter opens the next circle's popup"
closes "External Power" "Esc closes that one too"
opens "Up space" "USB Connector" "an arrow and Space open the circle that way"
closes "USB Connector" "Esc closes it as well"
xdotool key F1
if [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 5)" ]; then
  e2e_check PASS "F1 shows the help window"
else
  e2e_check FAIL "F1 shows the help window"
fi
e2e_screenshot "$WORK/keyboard.png"
[ -n "${E2E_KEEP_SHOT:-}" ] && cp "$WORK/keyboard.png" "$E2E_KEEP_SHOT"

e2e_expect_no_x_error "$WORK/run.log"
e2e_kill_program
e2e_summary
