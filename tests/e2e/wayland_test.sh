#!/usr/bin/env bash
# End-to-end test of the program on a Wayland desktop through XWayland (asked
# for with --platform=x11: on its own it opens its windows on the compositor
# itself, which the native tests see to): the real program under weston with
# XWayland.
#   - with WAYLAND_DISPLAY and no X display (DISPLAY unset or empty) the
#     program says in one line that it needs XWayland and exits with code 1;
#   - with WAYLAND_DISPLAY and DISPLAY both set it runs on X11 through
#     XWayland: its "Setup" window maps there with the photograph in it, and
#     the help window opens by itself;
#   - the compositor's pointer resting on the USB connector's circle opens the
#     circle's popup, which goes when the pointer leaves; File, Exit typed on
#     the compositor's keyboard ends the program with code 0; no X error.
# The first two run under weston's headless back-end, a compositor with no
# other X server anywhere. That back-end offers no seat, so no pointer reaches
# any client; XTest is no way round it: XWayland 22.1 dies of a segmentation
# fault on the first XTest pointer motion when its compositor has no seat. The
# pointer and the keys therefore run under weston's x11 back-end in a virtual
# X server: xdotool moves the pointer there, weston turns it into Wayland
# pointer motion and XWayland into X events for the program, the way a real
# mouse's motion travels on a Wayland desktop.
# Usage: wayland_test.sh PATH_TO_SETTINGS [SCREENSHOT.png]   (any working directory)
#   SCREENSHOT.png, if given, receives the screen with the popup open.

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
SHOT=${2:-}
# The program names itself after the file it was started from.
NAME=$(basename "$PROGRAM")

e2e_trap_cleanup

# The virtual X server that holds the second compositor; it also makes the
# scratch folder. Nothing else talks to it until that compositor starts.
e2e_start_display 1600x1000x24 || exit 1
HOST=$DISPLAY
WORK=$E2E_TMP

# Starts the program against the compositor with DISPLAY and WAYLAND_DISPLAY
# both set and waits for its "Setup" window on XWayland. Argument: log file.
start_on_wayland() {
  (cd "$WORK" && exec env DISPLAY="$E2E_XWAYLAND_DISPLAY" \
    WAYLAND_DISPLAY="$E2E_WAYLAND_DISPLAY" XDG_RUNTIME_DIR="$E2E_WESTON_DIR" "$PROGRAM" --platform=x11) >"$1" 2>&1 &
  E2E_PROG_PID=$!
  E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' 20)
  [ -n "$E2E_WIN" ]
}

# Prints the photograph's top-left corner on the XWayland screen (see
# e2e_photo_origin), from a picture of the main window. Argument: the window.
photo_origin() {
  e2e_screenshot_windows "$WORK/photo.png" "$SCREEN" "$1" && e2e_photo_origin "$1" "$WORK/photo.png"
}

# --- Headless compositor --------------------------------------------------------
unset DISPLAY
e2e_start_weston --backend=headless-backend.so --width=1280 --height=800 || exit 1
SCREEN=1280x800

# No X display to use: one line, exit code 1, never a window or a hang.
NO_X_CASES=(
  "DISPLAY unset|-u DISPLAY"
  "DISPLAY empty|DISPLAY="
)
for row in "${NO_X_CASES[@]}"; do
  what="WAYLAND_DISPLAY set, ${row%%|*}"
  read -r -a vars <<<"${row#*|}"
  (cd "$WORK" && exec env "${vars[@]}" WAYLAND_DISPLAY="$E2E_WAYLAND_DISPLAY" \
    XDG_RUNTIME_DIR="$E2E_WESTON_DIR" "$PROGRAM" --platform=x11) >"$WORK/nox.out" 2>"$WORK/nox.err" &
  pid=$!
  if ! e2e_wait_exit "$pid" 5; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  code=$E2E_EXIT_CODE
  lines=$(wc -l <"$WORK/nox.err")
  if [ "$code" = 1 ] && [ "$lines" = 1 ] && grep -q "^$NAME: .*XWayland" "$WORK/nox.err" && [ ! -s "$WORK/nox.out" ]; then
    e2e_check PASS "$what: one line naming XWayland, exit code 1" "$(cat "$WORK/nox.err")"
  else
    e2e_check FAIL "$what: one line naming XWayland, exit code 1" \
      "exit code $code, $lines lines: $(head -c 300 "$WORK/nox.err") $(head -c 100 "$WORK/nox.out")"
  fi
done

export DISPLAY=$E2E_XWAYLAND_DISPLAY
# A window found on XWayland is an X window: had the program drawn on the
# compositor itself, its windows would be Wayland surfaces no X client can
# see.
if start_on_wayland "$WORK/headless.log"; then
  e2e_check PASS 'DISPLAY and WAYLAND_DISPLAY set: the "Setup" window maps on XWayland'
  if [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 5)" ]; then
    e2e_check PASS "the help window opens by itself"
  else
    e2e_check FAIL "the help window opens by itself"
  fi
  if read -r PX PY < <(photo_origin "$E2E_WIN"); then
    e2e_check PASS "the photograph is in the main window" "at $PX,$PY"
  else
    e2e_check FAIL "the photograph is in the main window"
  fi
  e2e_expect_no_x_error "$WORK/headless.log"
else
  e2e_check FAIL 'DISPLAY and WAYLAND_DISPLAY set: the "Setup" window maps on XWayland' \
    "no window; program output: $(head -c 300 "$WORK/headless.log")"
fi
e2e_kill_program
e2e_stop_weston

# --- Compositor with a pointer and a keyboard -------------------------------------
export DISPLAY=$HOST
e2e_start_weston --backend=x11-backend.so --use-pixman --width=1280 --height=800 || exit 1
export DISPLAY=$E2E_XWAYLAND_DISPLAY
# xdotool finds weston's window by its class, not by its name.
OUTPUT=""
for ((i = 0; i < 100; i++)); do
  OUTPUT=$(DISPLAY=$HOST xdotool search --onlyvisible --class '^Weston Compositor$' 2>/dev/null | head -n1)
  [ -n "$OUTPUT" ] && break
  sleep 0.1
done
if [ -z "$OUTPUT" ] || ! read -r OX OY OW OH < <(DISPLAY=$HOST e2e_client_geometry "$OUTPUT"); then
  e2e_check FAIL "weston's window shows on the virtual X server"
  e2e_summary
  exit 1
fi
SCREEN="${OW}x${OH}"
# The pointer and the keys, given on the compositor's screen in XWayland's
# coordinates (weston's one output starts at 0,0 of both).
pointer() { DISPLAY=$HOST xdotool mousemove $((OX + $1)) $((OY + $2)); }
click() { pointer "$1" "$2" && DISPLAY=$HOST xdotool click 1; }
key() { DISPLAY=$HOST xdotool key --clearmodifiers "$@"; }
# weston's x11 back-end learns where the pointer is when it enters its window
# and follows its motion from there: start from outside.
DISPLAY=$HOST xdotool mousemove $((OX + OW + 40)) $((OY + OH + 40))
sleep 0.2

if ! start_on_wayland "$WORK/run.log"; then
  e2e_abort_unmapped "$WORK/run.log"
fi
WIN=$E2E_WIN
HELP=$(e2e_wait_window '^Instructions for Settings utility$' 5)
# Put the help window away as a user would: a click on it, then Escape. It may
# still move just after it shows (weston places it, then the program puts it
# where it belongs, and weston may or may not follow): click where it rests.
if [ -n "$HELP" ]; then
  AT=$(e2e_client_geometry "$HELP")
  for ((i = 0; i < 10; i++)); do
    sleep 0.3
    NOW=$(e2e_client_geometry "$HELP")
    [ "$NOW" = "$AT" ] && break
    AT=$NOW
  done
  read -r HX HY HW _ <<<"$AT"
  click $((HX + HW / 2)) $((HY + 6))
  sleep 0.3
  key Escape
  for ((i = 0; i < 30; i++)); do
    [ -z "$(e2e_find_windows '^Instructions for Settings utility$')" ] && break
    sleep 0.1
  done
fi
if [ -z "$(e2e_find_windows '^Instructions for Settings utility$')" ]; then
  e2e_check PASS "a click and Escape on the compositor's devices close the help window"
else
  e2e_check FAIL "a click and Escape on the compositor's devices close the help window"
fi

if ! read -r PX PY < <(photo_origin "$WIN"); then
  e2e_check FAIL "the photograph is in the main window"
  e2e_summary
  exit 1
fi
# The USB connector's circle: photograph 0..105 x 176..265; and a place on the
# photograph under no circle.
ON_X=$((PX + 52)) ON_Y=$((PY + 220))
OFF_X=$((PX + 300)) OFF_Y=$((PY + 470))
pointer "$OFF_X" "$OFF_Y"
sleep 0.3
POP=""
for nudge in 0 1 2; do
  pointer $((ON_X + nudge)) "$ON_Y"
  POP=$(e2e_wait_window '^USB Connector$' 3) && break
done
# Where XWayland has its pointer now: the compositor's pointer, passed on.
read -r AT_X AT_Y < <(xdotool getmouselocation 2>/dev/null | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')
if [ -n "$POP" ]; then
  e2e_check PASS 'the pointer resting on the USB circle opens the "USB Connector" popup' \
    "XWayland's pointer at $AT_X,$AT_Y"
  sleep 0.3
  e2e_screenshot_windows "$WORK/popup.png" "$SCREEN" "$WIN" "$POP"
  [ -n "$SHOT" ] && cp "$WORK/popup.png" "$SHOT"
  # Its first frame reached the screen: text on a background, not one colour.
  import -silent -window "$POP" "$WORK/popup-only.png"
  SPREAD=$(convert "$WORK/popup-only.png" -colorspace gray -format '%[fx:int(1000*standard_deviation)]' info: 2>/dev/null)
  if [ "${SPREAD:-0}" -gt 20 ]; then
    e2e_check PASS "the popup is painted" "grey spread $SPREAD/1000"
  else
    e2e_check FAIL "the popup is painted" "grey spread ${SPREAD:-none}/1000"
  fi
  pointer "$OFF_X" "$OFF_Y"
  GONE=""
  for ((i = 0; i < 30; i++)); do
    [ -z "$(e2e_find_windows '^USB Connector$')" ] && GONE=1 && break
    sleep 0.1
  done
  if [ -n "$GONE" ]; then
    e2e_check PASS "the popup goes when the pointer leaves the circle"
  else
    e2e_check FAIL "the popup goes when the pointer leaves the circle"
  fi
else
  e2e_check FAIL 'the pointer resting on the USB circle opens the "USB Connector" popup' \
    "XWayland's pointer at ${AT_X:-?},${AT_Y:-?}, the circle at $ON_X,$ON_Y"
fi

# File, Exit: a click on the main window's heading, then the keys.
read -r CX CY CW _ < <(e2e_client_geometry "$WIN")
click $((CX + CW / 2)) $((CY + 40))
sleep 0.3
key alt+f
sleep 0.3
key e
e2e_expect_exit_zero "File, Exit" 10
e2e_expect_no_x_error "$WORK/run.log"

e2e_summary
