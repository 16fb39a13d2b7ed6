#!/usr/bin/env bash
# `make run`: starts the program. On a machine without a display (no DISPLAY
# and no WAYLAND_DISPLAY) it runs the program inside a virtual X server with a
# window manager instead, takes a screenshot once the main window is up,
# writes it next to the program (build/screenshot.png), says where it is and
# ends the program, so that a headless machine still shows what it looks like.
# Usage: run.sh [PATH_TO_SETTINGS]   (default build/settings)

set -u

PROGRAM=${1:-build/settings}
if [ ! -x "$PROGRAM" ]; then
  echo "run: $PROGRAM is not built" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$PROGRAM"
fi

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"

for tool in Xvfb openbox xdotool import xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "run: no display, and $tool for a virtual one is missing (run scripts/install-deps.sh)" >&2
    exit 1
  fi
done

PROGRAM=$(realpath "$PROGRAM")
SHOT="$(dirname "$PROGRAM")/screenshot.png"
# The program, the window manager and the X server end with this script.
e2e_trap_cleanup

echo "run: no display; starting the program on a virtual X server (1280x800) with openbox"
e2e_start_display 1280x800x24 || exit 1

# Started here, not by e2e_start_program: the program's output goes to the
# terminal and it runs in the caller's folder, as it would with a display.
"$PROGRAM" &
E2E_PROG_PID=$!

WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' 30)
if [ -z "$WIN" ]; then
  if e2e_wait_exit "$E2E_PROG_PID" 0; then
    echo "run: the program ended (exit code $E2E_EXIT_CODE) before its window appeared" >&2
  else
    echo "run: the \"Setup\" window did not appear within 30 s" >&2
  fi
  exit 1
fi

# Give the start-up work (first paint, the help window) a moment.
sleep 1.5
rm -f "$SHOT"
if ! e2e_screenshot "$SHOT"; then
  echo "run: taking the screenshot failed" >&2
  exit 1
fi
echo "run: screenshot written to $SHOT"

# Close it as a user would: activate the main window and press Alt+F4, which
# the window manager turns into a polite close request.
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1
xdotool key alt+F4 >/dev/null 2>&1
if ! e2e_wait_exit "$E2E_PROG_PID" 5; then
  echo "run: the program did not close within 5 s; stopping it" >&2
  kill "$E2E_PROG_PID" 2>/dev/null
  e2e_wait_exit "$E2E_PROG_PID" 2 || e2e_kill_program
  exit 1
fi
E2E_PROG_PID=""
echo "run: the program closed with exit code $E2E_EXIT_CODE"
exit "$E2E_EXIT_CODE"
