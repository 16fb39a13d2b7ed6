#!/usr/bin/env bash
# Screenshots of the real program for telling whether a change altered what
# the user sees: the same four pictures at 96 dpi (1280 x 800) and at 192 dpi
# (Xft.dpi on 2560 x 1600), each under its own Xvfb and openbox:
#   main   the "Setup" window once the help window that opens by itself has
#          been put away, as the end-to-end tests put it away;
#   popup  the "USB Connector" popup, the pointer resting on its circle;
#   help   the help window as it opens by itself over the photograph;
#   menu   the Settings pull-down, opened with Alt+S.
# Each picture is the whole screen (the frames openbox draws included; the
# X server leaves its pointer out of a screen grab), taken only once the
# screen has stayed the same for a while, and written without a time stamp,
# so that two runs of one build give the same bytes.
# Writes OUTDIR/{96,192}-{main,popup,help,menu}.png; tools/screens/compare.sh
# compares two such folders.
# Usage: capture.sh PATH_TO_SETTINGS OUTDIR   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=../../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"
# shellcheck source=still.sh
. "$HERE/still.sh"

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ -d "$1" ]; then
  echo "usage: $0 PATH_TO_SETTINGS OUTDIR" >&2
  exit 2
fi
PROGRAM=$(realpath "$1")
mkdir -p "$2" || exit 2
OUTDIR=$(realpath "$2")

for tool in Xvfb openbox xdotool import convert xwininfo xprop od awk cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing tool: $tool (run scripts/install-deps.sh)" >&2
    exit 2
  fi
done

# No accessibility module: it would look for a bus, which the pictures do not
# need and which a machine may or may not have.
export NO_AT_BRIDGE=1
# The pictures are of the texts as written (English), whatever the
# session's language.
unset LANGUAGE LC_ALL
export LC_MESSAGES=C

HELP_NAME='^Instructions for Settings utility$'
POPUP_NAME='^USB Connector$'
# The USB connector's circle, in pixels of the 600 x 500 photograph shown at
# 96 dpi: the middle of its rectangle (0 176 105 89). At other resolutions the
# photograph and its circles grow together, so the point scales with it.
USB_X=52
USB_Y=220
PHOTO_W=600
PHOTO_H=500

# A picture left from an earlier run must not pass for one of this run.
for dpi in 96 192; do
  for what in main popup help menu; do
    rm -f "$OUTDIR/$dpi-$what.png"
  done
done

e2e_trap_cleanup

# Waits until no viewable window's name matches. Arguments: name regex,
# timeout in seconds.
wait_gone() {
  local end=$((SECONDS + ${2:-5}))
  while [ -n "$(e2e_find_windows "$1")" ]; do
    ((SECONDS >= end)) && return 1
    sleep 0.05
  done
}

# Prints the ids of the program's viewable windows, sorted (the pull-downs
# have no name, only the program's class).
program_windows() {
  xdotool search --onlyvisible --class '^settings$' 2>/dev/null | sort
}

# Starts a display at a resolution, the pointer in its bottom-left corner
# (over the main window's white background, away from every circle and
# menu), and the program on it. Arguments: dpi, screen as WIDTHxHEIGHTxDEPTH.
# Sets PARK ("x y" of that corner).
start_at() {
  local dpi=$1 screen=$2 height
  e2e_start_display "$screen" || return 1
  # The server's resource database, as xrdb would set it.
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
  height=${screen#*x}
  height=${height%%x*}
  PARK="5 $((height - 5))"
  # shellcheck disable=SC2086  # "x y" is meant to split
  xdotool mousemove $PARK
  if ! e2e_start_program "$PROGRAM" "$E2E_TMP/run.log"; then
    echo "capture: the \"Setup\" window did not map; program output:" >&2
    sed 's/^/    /' "$E2E_TMP/run.log" >&2
    return 1
  fi
}

# Puts the help window away and waits until it has gone.
help_away() {
  e2e_put_help_away
  if ! wait_gone "$HELP_NAME" 5; then
    echo "capture: the help window did not go away" >&2
    return 1
  fi
}

# Ends the program with File, Exit from the keyboard, as a user would; one
# that does not end in 10 s is killed, with a note (the pictures stand).
end_program() {
  [ -n "$E2E_PROG_PID" ] || return 0
  # shellcheck disable=SC2086
  xdotool mousemove $PARK
  xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1
  sleep 0.2
  xdotool key --clearmodifiers alt+f
  sleep 0.3
  xdotool key e
  if e2e_wait_exit "$E2E_PROG_PID" 10; then
    [ "$E2E_EXIT_CODE" = 0 ] || echo "capture: note: File, Exit ended the program with code $E2E_EXIT_CODE" >&2
    E2E_PROG_PID=""
  else
    echo "capture: note: File, Exit did not end the program in 10 s; killed" >&2
    e2e_kill_program
  fi
}

# The help window, then the main window once it has been put away; sets
# PHOTO to the photograph's bounds (see e2e_photo_bounds). Arguments: dpi, screen.
capture_help_and_main() {
  local dpi=$1 screen=$2
  start_at "$dpi" "$screen" || return 1
  if [ -z "$(e2e_wait_window "$HELP_NAME" 10)" ]; then
    echo "capture: the help window did not open by itself at $dpi dpi" >&2
    return 1
  fi
  shoot "$OUTDIR/$dpi-help.png" || return 1
  help_away || return 1
  shoot "$OUTDIR/$dpi-main.png" || return 1
  if ! PHOTO=$(e2e_photo_bounds "$E2E_WIN" "$OUTDIR/$dpi-main.png"); then
    echo "capture: no photograph found in $dpi-main.png" >&2
    return 1
  fi
  end_program
  e2e_stop_display
}

# The popup of the USB connector's circle, the pointer resting on it.
# Arguments: dpi, screen, the photograph's bounds "x y width height".
capture_popup() {
  local dpi=$1 screen=$2 px py pw ph
  read -r px py pw ph <<<"$3"
  start_at "$dpi" "$screen" || return 1
  help_away || return 1
  xdotool mousemove $((px + (USB_X * pw + PHOTO_W / 2) / PHOTO_W)) $((py + (USB_Y * ph + PHOTO_H / 2) / PHOTO_H))
  if [ -z "$(e2e_wait_window "$POPUP_NAME" 5)" ]; then
    echo "capture: no \"USB Connector\" popup on its circle at $dpi dpi" >&2
    return 1
  fi
  shoot "$OUTDIR/$dpi-popup.png" || return 1
  end_program
  e2e_stop_display
}

# The Settings pull-down, opened from the keyboard in the active main window.
# Arguments: dpi, screen.
capture_menu() {
  local dpi=$1 screen=$2 before end opened=""
  start_at "$dpi" "$screen" || return 1
  help_away || return 1
  xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1
  sleep 0.3
  before=$(program_windows)
  xdotool key --clearmodifiers alt+s
  # The pull-down is a window of its own, without a name.
  end=$((SECONDS + 5))
  while ((SECONDS < end)); do
    if [ -n "$(comm -13 <(echo "$before") <(program_windows))" ]; then
      opened=1
      break
    fi
    sleep 0.05
  done
  if [ -z "$opened" ]; then
    echo "capture: Alt+S opened no pull-down at $dpi dpi" >&2
    return 1
  fi
  shoot "$OUTDIR/$dpi-menu.png" || return 1
  xdotool key Escape
  sleep 0.2
  end_program
  e2e_stop_display
}

for run in "96 1280x800x24" "192 2560x1600x24"; do
  read -r DPI SCREEN <<<"$run"
  capture_help_and_main "$DPI" "$SCREEN" || exit 1
  capture_popup "$DPI" "$SCREEN" "$PHOTO" || exit 1
  capture_menu "$DPI" "$SCREEN" || exit 1
  echo "$DPI dpi: main, popup, help, menu (photograph at $PHOTO)"
done
