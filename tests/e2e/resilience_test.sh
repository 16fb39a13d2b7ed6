#!/usr/bin/env bash
# End-to-end test of the program against a hostile or broken desktop: the
# real program under Xvfb and openbox.
#   - without a display, or with one that refuses it, the program says so in
#     one line and exits with code 1;
#   - another X client destroys the help window and a popup: the program goes
#     on, the popup opens again on the next hover, the help window shows again
#     from the Help menu;
#   - the window manager is replaced while the program runs: its window stays;
#   - File, Exit still ends the program with code 0, and no X error is printed;
#   - with no font that the program asks for, it still shows its photograph,
#     its circles and its text; its main window destroyed by another client
#     ends it with code 0;
#   - when the X server goes away, one line and exit code 1, no core dump.
# Usage: resilience_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795

# Checks that a failed start printed one line naming the program and exited
# with code 1. Arguments: what was tried, exit code, stderr file, a word the
# line must hold.
expect_one_line_failure() {
  local what=$1 code=$2 err=$3 word=$4 lines
  lines=$(wc -l <"$err")
  if [ "$code" = 1 ] && [ "$lines" = 1 ] && grep -q "^settings: .*$word" "$err"; then
    e2e_check PASS "$what: one line and exit code 1" "$(cat "$err")"
  else
    e2e_check FAIL "$what: one line and exit code 1" "exit code $code, $lines lines: $(head -c 300 "$err")"
  fi
}

# --- Start-up failures --------------------------------------------------------
(cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM") >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err"
expect_one_line_failure "no DISPLAY" $? "$WORK/nodisplay.err" "DISPLAY is not set"
(cd "$WORK" && env -u DISPLAY WAYLAND_DISPLAY=wayland-0 "$PROGRAM") >/dev/null 2>"$WORK/wayland.err"
expect_one_line_failure "a Wayland desktop without XWayland" $? "$WORK/wayland.err" "XWayland"
# A display number nobody serves.
(cd "$WORK" && env DISPLAY=:4093 "$PROGRAM") >/dev/null 2>"$WORK/refused.err"
expect_one_line_failure "a display that refuses the connection" $? "$WORK/refused.err" ":4093"

# --- Windows destroyed by another client ---------------------------------------
e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
HELP=$(e2e_wait_window '^Instructions for Settings utility$' 5)
[ -n "$HELP" ] || e2e_check FAIL "the help window opens by itself"
xdotool windowclose "$HELP" 2>/dev/null
sleep 0.5
if kill -0 "$E2E_PROG_PID" 2>/dev/null && [ -z "$(e2e_find_windows '^Instructions for Settings utility$')" ]; then
  e2e_check PASS "the help window destroyed by another client: the program goes on"
else
  e2e_check FAIL "the help window destroyed by another client: the program goes on" "$(tail -3 "$WORK/run.log")"
fi

e2e_screenshot "$WORK/start.png"
read -r PX PY < <(e2e_photo_origin "$WIN" "$WORK/start.png")
# The USB connector's circle: photograph 0..105 x 176..265.
hover_usb() {
  local nudge pop
  xdotool mousemove $((PX + 300)) $((PY + 470))
  sleep 0.2
  for nudge in 0 1 2; do
    xdotool mousemove $((PX + 52 + nudge)) $((PY + 220))
    pop=$(e2e_wait_window '^USB Connector$' 3) && break
  done
  echo "$pop"
}
POP=$(hover_usb)
if [ -n "$POP" ]; then
  xdotool windowclose "$POP" 2>/dev/null
  sleep 0.5
  if kill -0 "$E2E_PROG_PID" 2>/dev/null; then
    e2e_check PASS "a popup destroyed by another client: the program goes on"
  else
    e2e_check FAIL "a popup destroyed by another client: the program goes on" "$(tail -3 "$WORK/run.log")"
  fi
  POP2=$(hover_usb)
  if [ -n "$POP2" ] && [ "$POP2" != "$POP" ]; then
    e2e_check PASS "the next hover opens the popup again, in a new window"
  else
    e2e_check FAIL "the next hover opens the popup again, in a new window" "before $POP, after ${POP2:-none}"
  fi
else
  e2e_check FAIL "resting on the USB circle opens its popup"
fi
xdotool mousemove 5 795
sleep 0.3

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key o
if [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 5)" ]; then
  e2e_check PASS "Help, How to use shows the help window again"
else
  e2e_check FAIL "Help, How to use shows the help window again"
fi

# The window manager goes and another takes its place.
OLD_WM=$E2E_WM_PID
XDG_CONFIG_HOME="$WORK/config" openbox --sm-disable --replace >"$WORK/openbox2.log" 2>&1 &
E2E_WM_PID=$!
wait "$OLD_WM" 2>/dev/null
sleep 1
if kill -0 "$E2E_PROG_PID" 2>/dev/null && [ -n "$(e2e_find_windows '^Setup$')" ]; then
  e2e_check PASS "a new window manager takes over: the program and its window stay"
else
  e2e_check FAIL "a new window manager takes over: the program and its window stay" "$(tail -3 "$WORK/run.log")"
fi

e2e_file_exit "$WIN"
e2e_expect_no_x_error "$WORK/run.log"

# --- No font the program asks for -------------------------------------------------
# One font directory with one unrelated face in it: none of the program's
# substitutes, whatever the machine has installed.
MONO=$(fc-list -f '%{file}\n' ':spacing=mono' 2>/dev/null | head -n1)
mkdir -p "$WORK/fonts" "$WORK/fccache"
[ -n "$MONO" ] && cp "$MONO" "$WORK/fonts/"
cat >"$WORK/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$WORK/fonts</dir>
  <cachedir>$WORK/fccache</cachedir>
</fontconfig>
CONF
FAMILIES=$(FONTCONFIG_FILE="$WORK/fonts.conf" fc-list : family 2>/dev/null | tr '\n' ',')
(cd "$WORK" && exec env FONTCONFIG_FILE="$WORK/fonts.conf" "$PROGRAM") >"$WORK/fonts.log" 2>&1 &
E2E_PROG_PID=$!
WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' 20)
if [ -z "$WIN" ]; then
  e2e_check FAIL "with only $FAMILIES the program starts" "$(head -c 300 "$WORK/fonts.log")"
else
  e2e_check PASS "with only $FAMILIES the program starts"
  sleep 1.5
  # The help window would cover the photograph: close it as a user would.
  H=$(e2e_find_windows '^Instructions for Settings utility$' | head -n1)
  [ -n "$H" ] && xdotool windowactivate --sync "$H" 2>/dev/null && xdotool key Escape
  sleep 0.5
  e2e_screenshot "$WORK/fonts.png"
  read -r CX CY CW CH < <(e2e_client_geometry "$WIN")
  # The menu bar's text: dark pixels in its first 200 pixels.
  DARK=$(convert "$WORK/fonts.png" -crop "200x16+$CX+$((CY + 2))" +repage -depth 8 gray:- | od -An -v -tu1 |
    awk '{for (i = 1; i <= NF; i++) if ($i < 100) n++} END {print n + 0}')
  if [ "$DARK" -gt 20 ]; then
    e2e_check PASS "the menu bar's text is drawn" "$DARK dark pixels"
  else
    e2e_check FAIL "the menu bar's text is drawn" "$DARK dark pixels"
  fi
  # The photograph: many distinct colours in the window's middle.
  COLOURS=$(convert "$WORK/fonts.png" -crop "300x200+$((CX + CW / 2 - 150))+$((CY + CH / 2 - 100))" +repage \
    -format '%k' info: 2>/dev/null)
  if [ "${COLOURS:-0}" -gt 500 ]; then
    e2e_check PASS "the photograph is shown" "$COLOURS colours"
  else
    e2e_check FAIL "the photograph is shown" "${COLOURS:-0} colours"
  fi
  xdotool windowclose "$WIN" 2>/dev/null
  e2e_expect_exit_zero "the main window destroyed by another client" 10
fi

# --- The X server goes away ----------------------------------------------------------
e2e_start_program "$PROGRAM" "$WORK/lost.log" || e2e_abort_unmapped "$WORK/lost.log"
sleep 1
kill "$E2E_XVFB_PID" 2>/dev/null
wait "$E2E_XVFB_PID" 2>/dev/null
E2E_XVFB_PID=""
e2e_wait_exit "$E2E_PROG_PID" 10
CODE=$E2E_EXIT_CODE
E2E_PROG_PID=""
expect_one_line_failure "the X server goes away" "$CODE" "$WORK/lost.log" "lost the connection"

e2e_summary
