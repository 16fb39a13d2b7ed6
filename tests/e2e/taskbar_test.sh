#!/usr/bin/env bash
# End-to-end test of the task bar: the real program under Xvfb and openbox (or
# i3, with E2E_WM=i3) with a real panel, tint2, whose task list shows each
# window that asks for a task of its own as a red box (tint2rc beside this
# file). The main window has one; the help window that opens by itself, the
# support window and a popup belong to the main window and have none.
# Usage: taskbar_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
for tool in tint2 xdotool import convert od awk; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing tool: $tool (run scripts/install-deps.sh)" >&2
    exit 2
  fi
done

PANEL_PID=""
stop_panel() {
  if [ -n "$PANEL_PID" ]; then
    kill "$PANEL_PID" 2>/dev/null
    wait "$PANEL_PID" 2>/dev/null
  fi
  PANEL_PID=""
}
trap 'stop_panel; e2e_cleanup' EXIT
trap 'exit 130' INT TERM

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 700

# The panel, with no settings of the developer's.
XDG_CONFIG_HOME="$WORK/config" tint2 -c "$HERE/tint2rc" >"$WORK/tint2.log" 2>&1 &
PANEL_PID=$!
if [ -z "$(e2e_wait_window '^tint2$' 10)" ]; then
  e2e_check FAIL "the panel starts" "$(tail -5 "$WORK/tint2.log")"
  e2e_summary
  exit 1
fi

# The tasks on the panel: the red runs along the screen's bottom row, below
# the icon and the text a task may show.
tasks() {
  import -silent -window root "$WORK/screen.png" || return 1
  convert "$WORK/screen.png" -gravity south -crop x1+0+0 +repage -depth 8 rgb:- | od -An -v -tu1 |
    awk '{for (i = 1; i <= NF; i++) v[n++] = $i}
      END {
        for (p = 0; p < n; p += 3) {
          red = v[p] > 200 && v[p + 1] < 60 && v[p + 2] < 60
          if (red && !was) runs++
          was = red
        }
        print runs + 0
      }'
}
# Records the number of tasks once the panel has caught up. Argument: what
# is on the screen.
one_task() {
  local n i
  for ((i = 0; i < 10; i++)); do
    sleep 0.3
    n=$(tasks)
    [ "$n" = 1 ] && break
  done
  if [ "$n" = 1 ]; then
    e2e_check PASS "one task with $1"
  else
    e2e_check FAIL "one task with $1" "$n tasks"
  fi
}

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
if [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 5)" ]; then
  one_task "the main window and the help window"
else
  e2e_check FAIL "the help window opens by itself"
fi

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key t
if [ -n "$(e2e_wait_window '^Technical Support$' 5)" ]; then
  one_task "the support window too"
else
  e2e_check FAIL "Help, Technical Support shows the support window"
fi

e2e_screenshot "$WORK/start.png"
read -r PX PY < <(e2e_photo_origin "$WIN" "$WORK/start.png")
# The USB connector's circle, near its left edge: the help window, centred
# on the main window, covers its right part.
xdotool mousemove $((PX + 20)) $((PY + 220))
if [ -n "$(e2e_wait_window '^USB Connector$' 5)" ]; then
  one_task "a popup too"
else
  e2e_check FAIL "the USB connector's popup opens on hover"
fi

e2e_kill_program
e2e_summary
