#!/usr/bin/env bash
# End-to-end test of File, Save Sheet and Print Sheet through the desktop
# portal: the real program under Xvfb and openbox, a private session bus,
# and the real portal (xdg-desktop-portal with its GTK back-end), all
# started and stopped by the test.
#   - Ctrl+S opens the portal's "Save Sheet" dialog, offering "RX-5520
#     settings.pdf" in the documents folder; the name typed there is where
#     the sheet goes, with no message box of ours;
#   - Esc in that dialog saves nothing;
#   - Ctrl+P opens the portal's print dialog; its "Print to File" printer
#     then writes the sheet, captions and all;
#   - the window keeps painting while a portal dialog is up.
# Usage: sheet_portal_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

PORTAL_PIDS=()
# The portal and its back-end, also when they never reached the bus; then the
# bus with everything on it (the services it started for them).
stop_session() {
  local p
  for p in "${PORTAL_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PORTAL_PIDS[@]}"; do wait "$p" 2>/dev/null; done
  PORTAL_PIDS=()
  e2e_cleanup
}
trap 'e2e_kill_program; stop_session' EXIT
trap 'exit 130' INT TERM

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP

mkdir -m 0700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
DOCS="$HOME/Documents"
mkdir -p "$XDG_CONFIG_HOME" "$DOCS"
echo 'XDG_DOCUMENTS_DIR="$HOME/Documents"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
# The GTK back-end serves desktops that call themselves GNOME; its settings
# in memory, no accessibility bus, and no print server: its print dialog
# offers "Print to File" alone.
export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
export CUPS_SERVER="$WORK/no-print-server.sock"

e2e_start_session_bus || exit 1
/usr/libexec/xdg-desktop-portal-gtk -r >"$WORK/portal-gtk.log" 2>&1 &
PORTAL_PIDS+=($!)
/usr/libexec/xdg-desktop-portal -r >"$WORK/portal.log" 2>&1 &
PORTAL_PIDS+=($!)
READY=""
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.portal.FileChooser string:version >/dev/null 2>&1; then
    READY=1
    break
  fi
  sleep 0.1
done
if [ -z "$READY" ]; then
  e2e_check FAIL "the portal answers on the private session bus" "$(tail -n 5 "$WORK/portal.log")"
  e2e_summary
  exit 1
fi
e2e_check PASS "the portal answers on the private session bus"

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
sleep 1.5
e2e_put_help_away
e2e_screenshot "$WORK/start.png"
read -r PX PY < <(e2e_photo_origin "$WIN" "$WORK/start.png")

no_box() { [ -z "$(e2e_wait_window '^Settings$' "${1:-1}")" ]; }

# ---- Save through the portal's file dialog -------------------------------------
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+s
DIALOG=$(e2e_wait_window '^Save Sheet$' 20)
if [ -n "$DIALOG" ]; then
  e2e_check PASS "Ctrl+S opens the portal's \"Save Sheet\" dialog"
else
  e2e_check FAIL "Ctrl+S opens the portal's \"Save Sheet\" dialog" "$(tail -n 5 "$WORK/portal-gtk.log")"
  e2e_summary
  exit 1
fi
sleep 1
e2e_screenshot "$WORK/save_dialog.png"
# While the dialog is up the program goes on: resting the pointer on the
# pull-up circle still opens its popup.
POP=""
if [ -n "${PY:-}" ]; then
  for nudge in 0 1 2; do
    xdotool mousemove $((PX + 400 + nudge)) $((PY + 24))
    POP=$(e2e_wait_window '^Pull-Up Configuration$' 3) && break
  done
fi
[ -n "$POP" ] && e2e_check PASS "with the portal's dialog up, the window still answers (a circle's popup opens)" ||
  e2e_check FAIL "with the portal's dialog up, the window still answers (a circle's popup opens)"
xdotool mousemove 5 790
sleep 0.5
xdotool windowactivate --sync "$DIALOG" 2>/dev/null
sleep 0.3
# Accepting what it offers first: the documents folder and the sheet's name.
xdotool key --clearmodifiers Return
OFFERED="$DOCS/RX-5520 settings.pdf"
for _ in $(seq 50); do [ -s "$OFFERED" ] && break; sleep 0.1; done
if [ -s "$OFFERED" ] && pdftotext "$OFFERED" - | grep -q "Pulled Up"; then
  e2e_check PASS "Enter saves the sheet as offered: \"RX-5520 settings.pdf\" in the documents folder"
else
  e2e_check FAIL "Enter saves the sheet as offered" "$(find "$HOME" -name '*.pdf' | tr '\n' ' ')"
fi
no_box 2 && e2e_check PASS "the portal's dialog was the answer: no message box" ||
  e2e_check FAIL "the portal's dialog was the answer: no message box"

# A name of the user's choosing.
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+s
DIALOG=$(e2e_wait_window '^Save Sheet$' 20)
sleep 1
xdotool windowactivate --sync "$DIALOG" 2>/dev/null
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "bench copy.pdf"
sleep 0.3
xdotool key --clearmodifiers Return
CHOSEN="$DOCS/bench copy.pdf"
for _ in $(seq 50); do [ -s "$CHOSEN" ] && break; sleep 0.1; done
TEXT=$(pdftotext "$CHOSEN" - 2>/dev/null | tr -s ' \n' '  ')
case "$TEXT" in
  *"Pull-Up Configuration"*"Digital/Counter Connector"*) e2e_check PASS "the name typed in the dialog is where the sheet goes" ;;
  *) e2e_check FAIL "the name typed in the dialog is where the sheet goes" "$(ls "$DOCS" | tr '\n' ';')" ;;
esac

# Esc: nothing saved, nothing said.
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
BEFORE=$(ls "$DOCS" | wc -l)
xdotool key --clearmodifiers ctrl+s
DIALOG=$(e2e_wait_window '^Save Sheet$' 20)
sleep 1
xdotool windowactivate --sync "$DIALOG" 2>/dev/null
xdotool key --clearmodifiers Escape
sleep 1
e2e_screenshot "$WORK/after_esc.png"
if [ "$(ls "$DOCS" | wc -l)" = "$BEFORE" ] && no_box 1; then
  e2e_check PASS "Esc in the dialog saves nothing and says nothing"
else
  e2e_check FAIL "Esc in the dialog saves nothing and says nothing" "$(ls "$DOCS" | tr '\n' ';')"
fi

# ---- Print through the portal's print dialog -----------------------------------
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+p
PRINT=$(e2e_wait_window '^RX-5520 settings$' 20)
if [ -n "$PRINT" ]; then
  e2e_check PASS "Ctrl+P opens the portal's print dialog"
else
  e2e_check FAIL "Ctrl+P opens the portal's print dialog" "$(tail -n 5 "$WORK/portal-gtk.log")"
fi
sleep 1.5
xdotool windowactivate --sync "$PRINT" 2>/dev/null
# The printer list has the keyboard: Down chooses its one printer, "Print
# to File", whose file is output.pdf in the documents folder.
xdotool key --clearmodifiers Down
sleep 0.5
e2e_screenshot "$WORK/print_dialog.png"
xdotool key --clearmodifiers Return
PRINTED="$DOCS/output.pdf"
# The file is there as soon as the job starts: done when it reads whole.
for _ in $(seq 100); do pdfinfo "$PRINTED" >/dev/null 2>&1 && break; sleep 0.1; done
TEXT=$(pdftotext "$PRINTED" - 2>/dev/null | tr -s ' \n' '  ')
[ -n "${E2E_KEEP:-}" ] && cp "$PRINTED" "$E2E_KEEP/portal-output.pdf"
case "$TEXT" in
  *"Pull-Up Configuration"*"External Power"*"VCC Level"*"LED Light"*)
    e2e_check PASS "the portal printed the sheet (Print to File)" ;;
  *) e2e_check FAIL "the portal printed the sheet (Print to File)" "$(ls "$DOCS" | tr '\n' ';')" ;;
esac
no_box 1 && e2e_check PASS "a print that went through shows no message box" ||
  e2e_check FAIL "a print that went through shows no message box"

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
e2e_expect_exit_zero "Alt+F, E"
[ -n "${E2E_KEEP:-}" ] && cp "$WORK"/save_dialog.png "$WORK"/print_dialog.png "$WORK"/after_esc.png "$WORK"/portal*.log "$E2E_KEEP"/
e2e_summary
