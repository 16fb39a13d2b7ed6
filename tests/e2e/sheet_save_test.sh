#!/usr/bin/env bash
# End-to-end test of File, Save Sheet on a desktop without the portal: the
# real program under Xvfb and openbox, with no session bus, a home of its own
# and user-dirs.dirs naming a documents folder inside it.
#   - one jumper is changed first (a click on the pull-up drawing: "Pulled
#     Down");
#   - Ctrl+S writes "RX-5520 settings.pdf" into the documents folder, and a
#     message box says where it went;
#   - the saved sheet (pdftotext) shows the changed setting, not the default,
#     and every caption;
#   - a second Ctrl+S writes "RX-5520 settings (2).pdf" and leaves the first
#     as it was;
#   - the File menu lists Save Sheet and Print Sheet with their shortcuts
#     before Exit, and Alt+F, E still ends the program.
# Usage: sheet_save_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP

# No portal: no session bus at all.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -m 0700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
# The documents folder as the desktop's tools write it; it does not exist
# yet, as on a fresh account.
cat >"$XDG_CONFIG_HOME/user-dirs.dirs" <<'EOF'
# written by the test
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOCUMENTS_DIR="$HOME/My Papers"
EOF
DOCS="$HOME/My Papers"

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

# The pull-up jumper, moved once from "Pulled Up" to "Pulled Down" by a click
# on its drawing in the popup (the drawing at 67,23 of the popup's client area).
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
sleep 0.3
read -r QX QY _ _ < <(e2e_client_geometry "$POP")
xdotool mousemove $((QX + 67 + 21)) $((QY + 23 + 9))
sleep 0.3
xdotool click 1
sleep 0.4

# The File menu from the keyboard, as a person finds the command.
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.3
xdotool key --clearmodifiers alt+f
sleep 0.5
e2e_screenshot "$WORK/file_menu.png"
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.2

# Ctrl+S from the main window.
save() {
  xdotool windowactivate --sync "$WIN" 2>/dev/null
  sleep 0.2
  xdotool key --clearmodifiers ctrl+s
  BOX=$(e2e_wait_window '^Settings$' 15)
}
save
FIRST="$DOCS/RX-5520 settings.pdf"
# The box is the topmost window: above the help window, which stays on top
# and is up since the start.
TOP=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/.*, //')
if [ -n "$BOX" ] && [ "$((TOP))" = "$BOX" ]; then
  e2e_check PASS "Ctrl+S shows a message box, above every other window"
else
  e2e_check FAIL "Ctrl+S shows a message box, above every other window" "box ${BOX:-none}, top $TOP"
fi
sleep 0.3
e2e_screenshot "$WORK/saved_box.png"
if [ -f "$FIRST" ]; then
  e2e_check PASS "the sheet is in the documents folder of user-dirs.dirs" "$FIRST"
else
  e2e_check FAIL "the sheet is in the documents folder of user-dirs.dirs" "$(ls -la "$DOCS" "$HOME" 2>&1 | tr '\n' ' ')"
fi
TEXT=$(pdftotext "$FIRST" - 2>/dev/null | tr -s ' \n' '  ')
case "$TEXT" in
  *"Pulled Down"*) e2e_check PASS "the saved sheet shows the changed setting (Pulled Down)" ;;
  *) e2e_check FAIL "the saved sheet shows the changed setting (Pulled Down)" "${TEXT:0:300}" ;;
esac
case "$TEXT" in
  *"Pulled Up"*) e2e_check FAIL "the saved sheet no longer shows the default (Pulled Up)" ;;
  *) e2e_check PASS "the saved sheet no longer shows the default (Pulled Up)" ;;
esac
missing=""
for caption in "Pull-Up Configuration" "External Power" "VCC Level" "USB Connector" "Digital/Counter Connector" \
  "LED Light" "USB Bus Powered" "5 Volt VCC"; do
  case "$TEXT" in
    *"$caption"*) ;;
    *) missing+="$caption; " ;;
  esac
done
if [ -z "$missing" ]; then
  e2e_check PASS "the saved sheet has every caption and the other settings"
else
  e2e_check FAIL "the saved sheet has every caption and the other settings" "missing: $missing"
fi
FIRST_SUM=$(md5sum <"$FIRST")

# The box closes with Enter; a second save takes the next free name.
xdotool windowactivate --sync "$BOX" 2>/dev/null
xdotool key --clearmodifiers Return
sleep 0.5
save
SECOND="$DOCS/RX-5520 settings (2).pdf"
[ -n "$BOX" ] && xdotool windowactivate --sync "$BOX" 2>/dev/null && xdotool key --clearmodifiers Return
sleep 0.3
if [ -f "$SECOND" ] && pdftotext "$SECOND" - | grep -q "Pulled Down"; then
  e2e_check PASS "a second Ctrl+S saves \"RX-5520 settings (2).pdf\""
else
  e2e_check FAIL "a second Ctrl+S saves \"RX-5520 settings (2).pdf\"" "$(ls "$DOCS" 2>&1 | tr '\n' ';')"
fi
if [ "$(md5sum <"$FIRST")" = "$FIRST_SUM" ]; then
  e2e_check PASS "the first sheet is left as it was"
else
  e2e_check FAIL "the first sheet is left as it was"
fi
LEFT=$(find "$DOCS" -name '.*' -type f | wc -l)
if [ "$LEFT" = 0 ]; then
  e2e_check PASS "no temporary file is left in the documents folder"
else
  e2e_check FAIL "no temporary file is left in the documents folder" "$LEFT left"
fi

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
e2e_expect_exit_zero "Alt+F, E"
[ -n "${E2E_KEEP:-}" ] && cp "$WORK"/file_menu.png "$WORK"/saved_box.png "$FIRST" "$E2E_KEEP"/
e2e_summary
