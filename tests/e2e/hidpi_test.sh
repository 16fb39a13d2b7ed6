#!/usr/bin/env bash
# End-to-end test of a scaled screen: the real program under Xvfb and openbox,
# once at 96 dpi on 1280 x 800 and once at 192 dpi (Xft.dpi) on 2560 x 1600.
# At 192 the help window and the first circle's popup are the 96-dpi ones
# grown by the text-height factor (25/13 with the default fonts), the help
# window on top of its own screen-size rule (twice the screen: twice again),
# and the menus still work.
# Usage: hidpi_test.sh PATH_TO_SETTINGS   (any working directory)
# E2E_KEEP_SHOT=FILE keeps the 192-dpi screenshot.

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
e2e_trap_cleanup

# Arguments: dpi, screen. Sets HELP_W HELP_H POP_W POP_H (client sizes; empty
# when not seen) and SHOT (a screenshot with the popup open).
run_at() {
  local dpi=$1 screen=$2 help pop
  HELP_W="" HELP_H="" POP_W="" POP_H=""
  e2e_start_display "$screen" || return 1
  # The server's resource database, as xrdb would set it.
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
  xdotool mousemove 5 5
  e2e_start_program "$PROGRAM" "$E2E_TMP/run.log" || e2e_abort_unmapped "$E2E_TMP/run.log"
  help=$(e2e_wait_window '^Instructions for Settings utility$' 5)
  if [ -n "$help" ]; then
    sleep 0.3
    read -r _ _ HELP_W HELP_H < <(e2e_client_geometry "$help")
    xdotool windowclose "$help" 2>/dev/null
    sleep 0.3
  fi
  xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null
  sleep 0.3
  xdotool key --delay 100 Tab Return
  pop=$(e2e_wait_window '^Pull-Up Configuration$' 5)
  if [ -n "$pop" ]; then
    sleep 0.5
    read -r _ _ POP_W POP_H < <(e2e_client_geometry "$pop")
  fi
  SHOT="$E2E_TMP/at-$dpi.png"
  e2e_screenshot "$SHOT"
  xdotool key Escape
  sleep 0.3
  e2e_file_exit "$E2E_WIN"
  [ -n "${E2E_KEEP_SHOT:-}" ] && [ "$dpi" != 96 ] && cp "$SHOT" "$E2E_KEEP_SHOT"
  e2e_stop_display
}

# Whether a/b lies within [lo, hi]. Arguments: a b lo hi.
ratio_within() {
  awk -v a="$1" -v b="$2" -v lo="$3" -v hi="$4" 'BEGIN { r = a / b; exit !(b > 0 && r >= lo && r <= hi) }'
}
# Arguments: what, value at 192, value at 96, lo, hi.
check_ratio() {
  local what=$1 big=$2 small=$3 lo=$4 hi=$5
  if [ -n "$big" ] && [ -n "$small" ] && ratio_within "$big" "$small" "$lo" "$hi"; then
    e2e_check PASS "$what" "$small -> $big"
  else
    e2e_check FAIL "$what" "96 dpi: '${small}', 192 dpi: '${big}', ratio wanted in [$lo, $hi]"
  fi
}

run_at 96 1280x800x24
H96_W=$HELP_W H96_H=$HELP_H P96_W=$POP_W P96_H=$POP_H
run_at 192 2560x1600x24

check_ratio "the popup is as much wider as the text is higher" "$POP_W" "$P96_W" 1.85 2.0
check_ratio "the popup is as much higher" "$POP_H" "$P96_H" 1.85 2.0
# The screen-size rule gives 3.2 against 1.6: twice the scaled size.
check_ratio "the help window grows by the factor and its screen rule" "$HELP_W" "$H96_W" 3.7 4.0
check_ratio "the help window's height too" "$HELP_H" "$H96_H" 3.7 4.0

e2e_summary
