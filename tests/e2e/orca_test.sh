#!/usr/bin/env bash
# End-to-end test of the program as a blind person hears it: the real Orca
# screen reader, on a private session bus with the accessibility bus, under
# Xvfb and openbox. Orca's debug log records every utterance as
# "SPEECH OUTPUT: '...'" before any synthesiser is reached, so no sound
# device or speech server is needed. Orca starts once; then each step of the
# table plays its keys with xdotool and waits for its words in the lines the
# log gained since the step began.
# Usage: orca_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS

ORCA_PID=""
cleanup() {
  e2e_kill_program
  [ -n "$ORCA_PID" ] && kill "$ORCA_PID" 2>/dev/null && wait "$ORCA_PID" 2>/dev/null
  e2e_stop_accessibility_bus
  e2e_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! command -v orca >/dev/null; then
  echo "orca is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795
# Orca's settings and the session's runtime files stay in the scratch folder.
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
mkdir -p "$HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"

e2e_start_session_bus || exit 1
e2e_start_accessibility_bus "$WORK/launcher.log"

LOG=$WORK/orca.log
/usr/bin/python3 "$HERE/orca_line_buffered.py" --debug-file="$LOG" >"$WORK/orca.out" 2>&1 &
ORCA_PID=$!
for ((i = 0; i < 150; i++)); do
  grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$LOG" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$LOG" 2>/dev/null; then
  e2e_check FAIL "Orca starts" "$(tail -5 "$WORK/orca.out")"
  e2e_summary
  exit 1
fi
e2e_check PASS "Orca starts and speaks"

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
e2e_put_help_away
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 1

# What Orca said since line $1 of its log, one utterance a line.
said_since() { tail -n +"$(($1 + 1))" "$LOG" | sed -n "s/.*SPEECH OUTPUT: '\(.*\)'.*/\1/p"; }

# One step: keys (xdotool key names, space apart), then every expected phrase
# must be heard, in order, within a few seconds.
step() {
  local what=$1 keys=$2
  shift 2
  local start k heard i ok
  start=$(wc -l <"$LOG")
  for k in $keys; do
    xdotool key --clearmodifiers "$k"
    sleep 0.4
  done
  for ((i = 0; i < 50; i++)); do
    heard=$(said_since "$start")
    ok=1
    local rest=$heard phrase
    for phrase in "$@"; do
      case $rest in
        *"$phrase"*) rest=${rest#*"$phrase"} ;;
        *) ok=0; break ;;
      esac
    done
    [ "$ok" = 1 ] && break
    sleep 0.1
  done
  # The speech of a step ends before the next key.
  sleep 0.5
  if [ "$ok" = 1 ]; then
    e2e_check PASS "$what"
  else
    e2e_check FAIL "$what" "heard: $(said_since "$start" | tr '\n' '|')"
  fi
}

step "Tab reaches the first circle" "Tab" \
  "Pull-Up Configuration push button"
step "Alt+S opens the Settings menu, heard with its first item and its check state" "alt+s" \
  "Settings menu" "Pull-Up Configuration check menu item not checked"
step "Down moves to the next item" "Down" \
  "External Power check menu item not checked"
step "Enter on an item opens its popup" "Return" \
  "External Power" "window"
step "Esc returns to the circle" "Escape" \
  "Setup frame" "External Power push button"
step "the Help menu" "alt+h" \
  "Help menu" "How to use this program"
step "Esc goes back to the bar" "Escape" \
  "Help menu"
step "a second Esc leaves the menus, and the focus is heard again" "Escape" \
  "External Power push button"
step "F1 shows the help window" "F1" \
  "Instructions for Settings utility window" "Start push button"
step "Tab into the help text speaks its first line" "Tab" \
  "read only text" "Quorvex RX-5520 Settings Program"
step "the down arrow speaks the next line (a blank one)" "Down" \
  "blank"
step "and the next" "Down" \
  "This program will help you configure"
step "the up arrow goes back" "Up" \
  "blank"

e2e_file_exit "$WIN"

# A message box is read out as it opens: the program shows one only when
# something fails, so the library's probe (built beside the tests) shows it,
# with the adaptor beside it where the loader looks.
PROBE=$(dirname "$PROGRAM")/tests/message_box_probe
if [ -x "$PROBE" ]; then
  mkdir -p "$WORK/probe"
  cp "$PROBE" "$(dirname "$PROGRAM")/settings-accessibility.so" "$WORK/probe/"
  start=$(wc -l <"$LOG")
  (cd "$WORK" && exec "$WORK/probe/message_box_probe" --after 1500) >"$WORK/probe.out" 2>&1 &
  E2E_PROG_PID=$!
  for ((i = 0; i < 80; i++)); do
    said_since "$start" | grep -q "Go on?" && break
    sleep 0.1
  done
  if said_since "$start" | grep -q "Go on?"; then
    e2e_check PASS "a message box is read out as it opens"
  else
    e2e_check FAIL "a message box is read out as it opens" "heard: $(said_since "$start" | tr '\n' '|'); probe: $(tr '\n' '|' <"$WORK/probe.out")"
  fi
  xdotool key Return
  e2e_wait_exit "$E2E_PROG_PID" 10
else
  echo "SKIP: no message box probe beside the program ($PROBE)"
fi

[ -n "${E2E_KEEP:-}" ] && cp "$LOG" "$E2E_KEEP"/
e2e_summary
