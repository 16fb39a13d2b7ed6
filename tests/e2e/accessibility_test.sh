#!/usr/bin/env bash
# End-to-end test of what a screen reader gets: the real program under Xvfb
# and openbox with a private session bus (lib.sh's) and the accessibility
# bus (at-spi2-core's launcher), read through AT-SPI with python3-pyatspi
# (accessibility_probe.py). Then the idle program with the bridge loaded, a
# bus that goes away, a bus that never answers, and no bus at all.
# Usage: accessibility_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS
PYTHON=/usr/bin/python3  # Debian's, where python3-pyatspi is

# The accessibility bus's launcher, then the session bus with whatever else
# is on it.
stop_buses() {
  e2e_stop_accessibility_bus
  e2e_stop_session_bus
}
cleanup() {
  e2e_cleanup
  stop_buses
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The process's voluntary and involuntary context switches, all threads.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}'
}
# Lines of the log that say accessibility is off.
off_lines() { grep -c 'accessibility is off' "$1" 2>/dev/null; }
module_loaded() { grep -q 'settings-accessibility.so' /proc/"$1"/maps 2>/dev/null; }

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795

# --- A desktop with both buses ------------------------------------------------
e2e_start_session_bus || exit 1
e2e_start_accessibility_bus "$WORK/launcher.log"

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
if module_loaded "$E2E_PROG_PID"; then
  e2e_check PASS "with an accessibility bus the adaptor is loaded"
else
  for ((i = 0; i < 30; i++)); do module_loaded "$E2E_PROG_PID" && break; sleep 0.1; done
  module_loaded "$E2E_PROG_PID" && e2e_check PASS "with an accessibility bus the adaptor is loaded" ||
    e2e_check FAIL "with an accessibility bus the adaptor is loaded"
fi

# The keyboard on the board, as heard: the help window is put away first,
# and comes back with F1 when the probe is done.
e2e_put_help_away
timeout 60 "$PYTHON" "$HERE/accessibility_probe.py" --events "$WIN" >"$WORK/events.log" 2>&1
events=$?
timeout 120 "$PYTHON" "$HERE/accessibility_probe.py" >"$WORK/probe.log" 2>&1
probe=$?
cat "$WORK/events.log"
E2E_PASSED=$((E2E_PASSED + $(grep -c '^PASS' "$WORK/events.log")))
E2E_FAILED=$((E2E_FAILED + $(grep -c '^FAIL' "$WORK/events.log")))
[ "$events" -eq 0 ] || e2e_check FAIL "the event probe ran to its end" "exit code $events; $(tail -3 "$WORK/events.log")"
cat "$WORK/probe.log"
E2E_PASSED=$((E2E_PASSED + $(grep -c '^PASS' "$WORK/probe.log")))
E2E_FAILED=$((E2E_FAILED + $(grep -c '^FAIL' "$WORK/probe.log")))
[ "$probe" -eq 0 ] || e2e_check FAIL "the probe ran to its end" "exit code $probe; $(tail -3 "$WORK/probe.log")"

# Idle with the bridge loaded: nobody is woken while nothing happens.
sleep 1
before=$(switches "$E2E_PROG_PID")
sleep 2
after=$(switches "$E2E_PROG_PID")
if [ "$((after - before))" -eq 0 ]; then
  e2e_check PASS "the idle program wakes nobody with the bridge loaded"
else
  e2e_check FAIL "the idle program wakes nobody with the bridge loaded" "$((after - before)) wake-ups in 2 s"
fi

threads=$(ls /proc/"$E2E_PROG_PID"/task 2>/dev/null | wc -l)
if [ "$threads" -eq 1 ]; then
  e2e_check PASS "one thread with the bridge loaded"
else
  e2e_check FAIL "one thread with the bridge loaded" "$threads threads"
fi

# The accessibility bus goes away: one line, and the program goes on.
stop_buses
for ((i = 0; i < 50; i++)); do
  [ "$(off_lines "$WORK/run.log")" -ge 1 ] && break
  sleep 0.1
done
if [ "$(off_lines "$WORK/run.log")" -eq 1 ] && kill -0 "$E2E_PROG_PID" 2>/dev/null; then
  e2e_check PASS "a bus that goes away switches accessibility off with one line" "$(grep 'accessibility is off' "$WORK/run.log")"
else
  e2e_check FAIL "a bus that goes away switches accessibility off with one line" "$(cat "$WORK/run.log")"
fi
e2e_file_exit "$WIN"

# --- A bus that takes the connection and never answers -------------------------
e2e_start_mute_bus AT_SPI_BUS_ADDRESS || exit 1
start=$SECONDS
e2e_start_program "$PROGRAM" "$WORK/silent.log" || e2e_abort_unmapped "$WORK/silent.log"
mapped=$((SECONDS - start))
WIN=$E2E_WIN
for ((i = 0; i < 100; i++)); do
  [ "$(off_lines "$WORK/silent.log")" -ge 1 ] && break
  sleep 0.1
done
if [ "$mapped" -le 3 ] && [ "$(off_lines "$WORK/silent.log")" -eq 1 ]; then
  e2e_check PASS "a bus that never answers costs the window nothing and gives one line" \
    "$(grep 'accessibility is off' "$WORK/silent.log")"
else
  e2e_check FAIL "a bus that never answers costs the window nothing and gives one line" \
    "mapped after ${mapped} s; $(cat "$WORK/silent.log")"
fi
# Still alive and answering the keyboard.
xdotool mousemove 5 795
e2e_file_exit "$WIN"
e2e_stop_mute_bus

# --- No bus at all: nothing is loaded, nothing is said --------------------------
xprop -root -remove AT_SPI_BUS 2>/dev/null
e2e_start_program "$PROGRAM" "$WORK/none.log" || e2e_abort_unmapped "$WORK/none.log"
WIN=$E2E_WIN
sleep 1
if ! module_loaded "$E2E_PROG_PID" && [ ! -s "$WORK/none.log" ]; then
  e2e_check PASS "without a bus the adaptor is not loaded and nothing is said"
else
  e2e_check FAIL "without a bus the adaptor is not loaded and nothing is said" "$(cat "$WORK/none.log")"
fi
e2e_file_exit "$WIN"

e2e_summary
