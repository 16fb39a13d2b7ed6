#!/usr/bin/env bash
# End-to-end test of the program natively under weston (headless, pixman, no
# XWayland), a compositor that draws no window frames and has no seat at all:
#   - the main window shows maximised with the frame the program draws itself
#     (its title, maximise and close buttons) and the photograph centred in
#     it; the help window shows with a frame of its own;
#   - nothing of it needs a pointer or a keyboard;
#   - when the compositor goes away the program says so in one line and ends
#     with exit code 1.
# Usage: wayland_weston_test.sh PATH_TO_SETTINGS   (any working directory)
# E2E_KEEP_SHOTS=FOLDER keeps the screenshot.

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
# shellcheck source=wl_lib.sh
. "$HERE/wl_lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
NAME=$(basename "$PROGRAM")
e2e_trap_cleanup

# The frame's caption as the program draws it in the light scheme: the
# inactive one (with no seat nothing has the keyboard, so no window is
# active), and the active one.
INACTIVE="rgb(238,238,240)"
ACTIVE="rgb(217,219,224)"

e2e_start_weston_native 1280x800 || exit 1
WORK=$E2E_TMP
e2e_start_wayland_program "$PROGRAM" "$WORK/run.log"

# The windows are on the screen once both frames are: the main window's
# across the output, the help window's inside it, off its edges.
MAIN="" HELP=""
for ((i = 0; i < 40; i++)); do
  sleep 0.5
  e2e_weston_screenshot "$WORK/shot.png" 2>/dev/null || continue
  MAIN=$(e2e_colour_box "$WORK/shot.png" 0 0 1280 800 2000 "$INACTIVE" "$ACTIVE") || MAIN=""
  [ -n "$MAIN" ] || continue
  read -r MX MY MW MH <<<"$MAIN"
  HELP=$(e2e_colour_box "$WORK/shot.png" $((MX + 20)) $((MY + 40)) $((MW - 40)) $((MH - 60)) 2000 \
    "$INACTIVE" "$ACTIVE") || HELP=""
  [ -n "$HELP" ] && break
done
[ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/shot.png" "$E2E_KEEP_SHOTS/weston.png"

if [ -z "$MAIN" ]; then
  e2e_check FAIL "the main window shows with its own frame" "program output: $(head -c 300 "$WORK/run.log")"
  e2e_summary
  exit 1
fi
read -r MX MY MW MH <<<"$MAIN"
# Maximised: the frame spans the output.
if ((MX <= 1 && MY <= 1 && MW >= 1270 && MY + MH >= 795)); then
  e2e_check PASS "the main window shows maximised with its own frame" "frame box $MAIN"
else
  e2e_check FAIL "the main window shows maximised with its own frame" "frame box $MAIN"
fi
# The caption: the title at its left, the maximise and close glyphs in the
# last two squares at its right (each dark on the caption).
dark_in() {
  convert "$WORK/shot.png" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 60% -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
CAPTION_TOP=$((MY + 3)) CAPTION_H=24
TITLE=$(dark_in $((MX + 4)) "$CAPTION_TOP" 80 "$CAPTION_H")
CLOSE=$(dark_in $((MX + MW - 30)) "$CAPTION_TOP" 26 "$CAPTION_H")
MAXIMISE=$(dark_in $((MX + MW - 56)) "$CAPTION_TOP" 26 "$CAPTION_H")
if [ "${TITLE:-0}" -ge 20 ] && [ "${CLOSE:-0}" -ge 8 ] && [ "${MAXIMISE:-0}" -ge 8 ]; then
  e2e_check PASS "its caption has the title, a maximise and a close button" \
    "dark pixels: title $TITLE, maximise $MAXIMISE, close $CLOSE"
else
  e2e_check FAIL "its caption has the title, a maximise and a close button" \
    "dark pixels: title ${TITLE:-?}, maximise ${MAXIMISE:-?}, close ${CLOSE:-?}"
fi

# The photograph, where the main window centres it: on the window's outer
# width (frame included), from the client area's left.
CX=$((MX + 3)) CY=$((MY + 29)) CW=$((MW - 6)) CH=$((MH - 32))
if read -r PX PY PW PH < <(e2e_photo_bounds_in "$WORK/shot.png" "$CX" "$CY" "$CW" "$CH"); then
  OFF=$((PX - CX - (MW + 2 - 600) / 2))
  if ((PW >= 597 && PW <= 603 && OFF >= -3 && OFF <= 3)); then
    e2e_check PASS "the photograph is centred in the main window" "${PW}x${PH} at $PX,$PY"
  else
    e2e_check FAIL "the photograph is centred in the main window" "${PW}x${PH} at $PX,$PY; client $CX $CY $CW $CH"
  fi
else
  e2e_check FAIL "the photograph is in the main window"
fi

if [ -n "$HELP" ]; then
  read -r _ _ HW HH <<<"$HELP"
  # The help window's client area (488 wide) in a frame four pixels wide
  # each side.
  if ((HW >= 490 && HW <= 500)); then
    e2e_check PASS "the help window shows with its own frame" "frame box $HELP"
  else
    e2e_check FAIL "the help window shows with its own frame" "frame box $HELP"
  fi
else
  e2e_check FAIL "the help window shows with its own frame"
fi

# The compositor goes away: one line, exit code 1.
e2e_stop_weston
if e2e_wait_exit "$E2E_PROG_PID" 10; then
  code=$E2E_EXIT_CODE
  lines=$(wc -l <"$WORK/run.log")
  if [ "$code" = 1 ] && [ "$lines" = 1 ] && grep -q "^$NAME: lost the connection to the Wayland compositor" "$WORK/run.log"; then
    e2e_check PASS "the compositor gone, the program says so in one line and ends with code 1" "$(cat "$WORK/run.log")"
  else
    e2e_check FAIL "the compositor gone, the program says so in one line and ends with code 1" \
      "exit code $code, $lines lines: $(head -c 300 "$WORK/run.log")"
  fi
else
  e2e_check FAIL "the compositor gone, the program ends" "still running after 10 s"
fi
E2E_PROG_PID=""

e2e_summary
