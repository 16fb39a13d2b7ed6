#!/usr/bin/env bash
# End-to-end test of the menus' keys on a keyboard whose active layout is not
# Latin: the real program under Xvfb and openbox, no session bus (Save Sheet
# writes into the documents folder), keys typed by keycode through XTest
# (xkeys.py) so that the server's active layout says what they are, as a
# keyboard's keys do. Keycodes of Xvfb's evdev keymap: Alt_L 64, Control_L
# 37, the keys marked F 41, S 39, E 26, Y 29 on a US keyboard, Escape 9,
# Return 36.
#   - the layout changes while the program runs, and the program follows:
#     "us" (Alt+F opens the File pull-down: the reference), then "us(dvorak)"
#     (Alt and the key that types f there opens it; the key that typed f
#     before now types u and opens nothing), then "ru,us" with Russian
#     active (Alt and the key that types Cyrillic_a opens it), and Alt+F, E
#     ends the program with code 0;
#   - a program started with "ru,us" active (the keys type Cyrillic): Alt+F
#     opens the File pull-down, Ctrl+S saves the sheet into the documents
#     folder, and Alt+F, E ends the program with code 0; no X error.
# A pull-down is a window the window manager leaves alone (override-redirect):
# the File one is known by its place and size against the main window.
# Usage: keyboard_layout_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
e2e_trap_cleanup

unset DBUS_SESSION_BUS_ADDRESS
e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
mkdir -m 0700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"
echo 'XDG_DOCUMENTS_DIR="$HOME/Documents"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
DOCS="$HOME/Documents"
# The pointer rests away from every circle and menu.
xdotool mousemove 5 795

KEYS=("/usr/bin/python3" "$HERE/xkeys.py")
ALT=64 CTRL=37 KEY_F=41 KEY_S=39 KEY_E=26 KEY_Y=29 ESC=9 RETURN=36

# Sets the layout (setxkbmap's arguments) and checks that the keycodes type
# the keysyms given, in the group now active. Arguments: what the layout is
# called in the checks, then setxkbmap's arguments, "--", then keycode=keysym
# pairs.
set_layout() {
  local name=$1 pair got bad=""
  shift
  local -a args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    args+=("$1")
    shift
  done
  shift
  setxkbmap "${args[@]}"
  for pair in "$@"; do
    got=$("${KEYS[@]}" keysym "${pair%%=*}")
    [ "$got" = "${pair#*=}" ] || bad+="keycode ${pair%%=*} types $got, not ${pair#*=}; "
  done
  if [ -z "$bad" ]; then
    e2e_check PASS "$name is active: $*"
  else
    e2e_check FAIL "$name is active: $*" "$bad"
  fi
  # The server tells its clients of the new keymap; give it a moment.
  sleep 0.5
}

# The override-redirect windows on the screen, "id x y width height".
popups() { "${KEYS[@]}" popups; }
# Types the chords and prints the first new override-redirect window's place
# against the main window's client area and its size ("dx dy width height"),
# or nothing if none maps within the limit. Arguments: limit in seconds, the
# chords.
opened_by() {
  local limit=$1 before now end cx cy x y w h
  shift
  before=$(popups)
  "${KEYS[@]}" keys "$@"
  read -r cx cy _ _ < <(e2e_client_geometry "$E2E_WIN")
  end=$(($(date +%s%N) / 1000000 + limit * 1000))
  while :; do
    now=$(comm -13 <(sort <<<"$before") <(popups | sort) | head -n1)
    if [ -n "$now" ]; then
      read -r _ x y w h <<<"$now"
      echo "$((x - cx)) $((y - cy)) $w $h"
      return
    fi
    [ "$(($(date +%s%N) / 1000000))" -ge "$end" ] && return
    sleep 0.1
  done
}
# Closes whatever menu is open (Esc leaves the pull-down, then the bar) and
# waits until no override-redirect window is left but those there before.
# Argument: the popups before the menu opened.
close_menu() {
  local end=$((SECONDS + 3))
  "${KEYS[@]}" keys "$ESC" "$ESC"
  while [ -n "$(comm -13 <(sort <<<"$1") <(popups | sort))" ] && [ "$SECONDS" -lt "$end" ]; do
    sleep 0.1
  done
}
# Records whether the chords open the File pull-down. Arguments: the check's
# name, the chords.
expect_file_menu() {
  local what=$1 before got
  shift
  before=$(popups)
  got=$(opened_by 3 "$@")
  if [ -n "$FILE_MENU" ] && [ "$got" = "$FILE_MENU" ]; then
    e2e_check PASS "$what"
  else
    e2e_check FAIL "$what" "opened: ${got:-nothing} (the File pull-down: ${FILE_MENU:-unknown})"
  fi
  [ -n "$got" ] && close_menu "$before"
}
# Starts the program, puts the help window away and gives the main window
# the keyboard.
start() {
  e2e_start_program "$PROGRAM" "$1" || e2e_abort_unmapped "$1"
  e2e_put_help_away
  xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null
  sleep 0.3
}

# --- The layout changes while the program runs ------------------------------------
set_layout "us" -layout us -- "$KEY_F=f" "$KEY_E=e"
start "$WORK/changed.log"
BEFORE=$(popups)
FILE_MENU=$(opened_by 3 "$ALT+$KEY_F")
if [ -n "$FILE_MENU" ]; then
  e2e_check PASS "us: Alt+F opens a pull-down" "at $FILE_MENU"
  close_menu "$BEFORE"
else
  e2e_check FAIL "us: Alt+F opens a pull-down"
fi

set_layout "us(dvorak), changed while the program runs," -layout us -variant dvorak -- "$KEY_Y=f" "$KEY_F=u"
expect_file_menu "us(dvorak): Alt and the key that types f there open the File pull-down" "$ALT+$KEY_Y"
BEFORE=$(popups)
got=$(opened_by 1 "$ALT+$KEY_F")
if [ -z "$got" ]; then
  e2e_check PASS "us(dvorak): Alt and the key that typed f in us (u now) open nothing"
else
  e2e_check FAIL "us(dvorak): Alt and the key that typed f in us (u now) open nothing" "opened: $got"
  close_menu "$BEFORE"
fi

set_layout "ru,us with Russian active, changed while the program runs," -layout ru,us -- \
  "$KEY_F=Cyrillic_a" "$KEY_E=Cyrillic_u"
expect_file_menu "ru,us changed to: Alt+F (Cyrillic_a) opens the File pull-down" "$ALT+$KEY_F"
"${KEYS[@]}" keys "$ALT+$KEY_F" "$KEY_E"
e2e_expect_exit_zero "ru,us changed to: Alt+F, E (Cyrillic_a, Cyrillic_u)" 5

# --- Russian active from the start ------------------------------------------------
set_layout "ru,us with Russian active" -layout ru,us -- \
  "$KEY_F=Cyrillic_a" "$KEY_S=Cyrillic_yeru" "$KEY_E=Cyrillic_u"
start "$WORK/ru.log"
expect_file_menu "ru,us from the start: Alt+F (Cyrillic_a) opens the File pull-down" "$ALT+$KEY_F"

"${KEYS[@]}" keys "$CTRL+$KEY_S"
BOX=$(e2e_wait_window '^Settings$' 10)
SHEET="$DOCS/RX-5520 settings.pdf"
for ((i = 0; i < 30; i++)); do
  [ -s "$SHEET" ] && break
  sleep 0.1
done
# The sheet's text with its line breaks as spaces: a caption may wrap.
TEXT=$(pdftotext "$SHEET" - 2>/dev/null | tr -s ' \n' '  ')
if [[ $TEXT == *"Pull-Up Configuration"*"Pulled Up"* ]]; then
  e2e_check PASS "ru,us: Ctrl+S (Cyrillic_yeru) saves the sheet into the documents folder" "$SHEET"
else
  e2e_check FAIL "ru,us: Ctrl+S (Cyrillic_yeru) saves the sheet into the documents folder" \
    "box: ${BOX:-none}; $(ls "$DOCS" 2>&1 | tr '\n' ';')"
fi
if [ -n "$BOX" ]; then
  xdotool windowactivate --sync "$BOX" 2>/dev/null
  "${KEYS[@]}" keys "$RETURN"
  sleep 0.5
fi
xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null
sleep 0.2
"${KEYS[@]}" keys "$ALT+$KEY_F" "$KEY_E"
e2e_expect_exit_zero "ru,us: Alt+F, E (Cyrillic_a, Cyrillic_u)" 5
e2e_expect_no_x_error "$WORK/ru.log"

e2e_summary
