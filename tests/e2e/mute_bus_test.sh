#!/usr/bin/env bash
# End-to-end test of the program on a desktop whose session bus is stuck: it
# takes the connection and never says a word (lib.sh's mute bus, a stand-in).
# The real program under Xvfb and openbox, no accessibility bus named.
#   - the program started there maps its "Setup" window and puts its first
#     frame on the screen (the photograph's colours in the window) about as
#     soon as it does with no session bus at all, on the same display: within
#     5 s, and no more than 1 s after the start without a bus. This is a hang
#     check with room to spare, not a measure of speed (bench/ measures
#     that);
#   - the program did go to that bus (the bus took a connection): else the
#     test would show nothing;
#   - after the first frame it goes on: the help window opens by itself, the
#     idle program uses no processor while its question goes unanswered, and
#     File, Exit ends it with code 0 within 3 s, nothing waiting for the bus;
#   - it prints nothing.
# Usage: mute_bus_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
e2e_trap_cleanup

unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
# A runtime folder with no bus in it: without an address a client looks for
# the session bus there, and must find none.
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The pointer rests away from every circle.
xdotool mousemove 5 795

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The number of colours in a window's client area as the screen shows it:
# a few while it is unpainted (its background, or what lies under it), the
# photograph's many once the first frame is up.
client_colours() {
  local x y w h
  read -r x y w h < <(e2e_client_geometry "$1") || return 1
  import -silent -window root -crop "${w}x${h}+${x}+${y}" +repage miff:- 2>/dev/null |
    convert miff:- -format '%k' info: 2>/dev/null
}

# Starts the program and times its start from the launch: MAP_MS until its
# "Setup" window is viewable, FRAME_MS until that window shows more than 500
# colours. Either stays empty if it did not happen within the limit; the
# program is left running. Arguments: log file, limit in seconds.
MAP_MS=""
FRAME_MS=""
timed_start() {
  local log=$1 limit=$2 t0 end w state colours
  MAP_MS=""
  FRAME_MS=""
  E2E_WIN=""
  t0=$(now_ms)
  (cd "$WORK" && exec "$PROGRAM") >"$log" 2>&1 &
  E2E_PROG_PID=$!
  end=$((t0 + limit * 1000))
  while [ "$(now_ms)" -lt "$end" ]; do
    if [ -z "$E2E_WIN" ]; then
      w=$(xdotool search --onlyvisible --name '^Setup$' 2>/dev/null | head -n1)
      if [ -n "$w" ]; then
        MAP_MS=$(($(now_ms) - t0))
        E2E_WIN=$w
      fi
    fi
    if [ -n "$E2E_WIN" ]; then
      colours=$(client_colours "$E2E_WIN")
      if [ "${colours:-0}" -gt 500 ]; then
        FRAME_MS=$(($(now_ms) - t0))
        return 0
      fi
    fi
    state=$(awk '{print $3}' "/proc/$E2E_PROG_PID/stat" 2>/dev/null)
    { [ -z "$state" ] || [ "$state" = Z ]; } && return 1
    sleep 0.05
  done
  return 1
}

# --- The start without any session bus: the yardstick ---------------------------
if ! timed_start "$WORK/none.log" 20; then
  e2e_check FAIL "without a session bus the window maps and is painted" \
    "mapped after ${MAP_MS:-never} ms, painted after ${FRAME_MS:-never} ms; $(head -c 300 "$WORK/none.log")"
  e2e_summary
  exit 1
fi
BASE_MAP=$MAP_MS
BASE_FRAME=$FRAME_MS
e2e_kill_program
sleep 0.3

# --- A session bus that never answers --------------------------------------------
e2e_start_mute_bus DBUS_SESSION_BUS_ADDRESS || exit 1
timed_start "$WORK/mute.log" 5
# Arguments: what, the time measured (empty: never), the bus-less one.
within_slack() {
  local what=$1 got=$2 base=$3
  if [ -n "$got" ] && [ "$got" -le 5000 ] && [ "$got" -le $((base + 1000)) ]; then
    e2e_check PASS "a bus that never answers: $what as without a bus" "$got ms, without a bus $base ms"
  else
    e2e_check FAIL "a bus that never answers: $what as without a bus" \
      "${got:-not within 5 s}${got:+ ms}, without a bus $base ms (allowed: 5 s, and 1 s more than without)"
  fi
}
within_slack 'the "Setup" window maps' "$MAP_MS" "$BASE_MAP"
within_slack "the first frame is on the screen" "$FRAME_MS" "$BASE_FRAME"
TAKEN=$(wc -l <"$E2E_MUTE_BUS_LOG")
if [ "$TAKEN" -ge 1 ]; then
  e2e_check PASS "the program went to the session bus" "$TAKEN connections taken"
else
  e2e_check FAIL "the program went to the session bus" "no connection: this run shows nothing"
fi
if [ -z "$FRAME_MS" ]; then
  e2e_kill_program
  echo "program output: $(head -c 300 "$WORK/mute.log")"
  e2e_summary
  exit 1
fi
WIN=$E2E_WIN

if [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 5)" ]; then
  e2e_check PASS "the help window opens by itself"
else
  e2e_check FAIL "the help window opens by itself"
fi

sleep 1
T0=$(awk '{print $14 + $15}' "/proc/$E2E_PROG_PID/stat")
sleep 2
T1=$(awk '{print $14 + $15}' "/proc/$E2E_PROG_PID/stat")
if [ $((T1 - T0)) -le 1 ]; then
  e2e_check PASS "the idle program uses no processor while the bus says nothing" "$((T1 - T0)) ticks in 2 s"
else
  e2e_check FAIL "the idle program uses no processor while the bus says nothing" "$((T1 - T0)) ticks in 2 s"
fi

e2e_file_exit "$WIN" 3
if [ -s "$WORK/mute.log" ]; then
  e2e_check FAIL "the program prints nothing" "$(head -c 300 "$WORK/mute.log")"
else
  e2e_check PASS "the program prints nothing"
fi

e2e_summary
