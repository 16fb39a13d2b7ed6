#!/usr/bin/env bash
# End-to-end test of the tests' own pointer and keyboard on a native Wayland
# desktop (wl_input under a headless sway), against a native client that
# prints what it receives (weston-eventdemo), before any test of the program
# leans on them:
#   - the pointer moved to a place in the layout arrives at that place in
#     the window's coordinates, once per move;
#   - a click is one press and one release of the left button; a wheel step
#     one vertical axis event of 15 with its discrete step;
#   - each key arrives once, pressed and released, with the right key code,
#     symbol and modifiers (Alt held for alt+s, Shift for "A", nothing stuck
#     after a chord), and a held key repeats until let go;
#   - the keyboard enters the window once and never leaves around keys;
#   - a command wl_input cannot carry out is refused, not passed on.
# Usage: wayland_input_test.sh [PATH_TO_WL_INPUT]   (default: E2E_WL_INPUT)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
# shellcheck source=wl_lib.sh
. "$HERE/wl_lib.sh"

[ $# -ge 1 ] && E2E_WL_INPUT=$1
e2e_trap_cleanup

e2e_start_sway 1 1280x800 || exit 1
# shellcheck disable=SC2119  # no options for wl_input
e2e_wl_input_start || exit 1
WORK=$E2E_TMP

# The client's own log (line-buffered) and its side of the wire, where the
# keyboard's enter and leave show.
EVENTS=$WORK/events.log
WIRE=$WORK/wire.log
# It stands where the program under test would, so that e2e_cleanup ends it.
# shellcheck disable=SC2016  # $0 is the inner shell's
e2e_start_wayland_program sh "$EVENTS" -c 'WAYLAND_DEBUG=client exec stdbuf -oL weston-eventdemo \
  --title=input-probe --log-key --log-button --log-axis --log-motion 2>"$0"' "$WIRE"
if ! read -r X Y _ _ < <(e2e_sway_window '^input-probe$' 10); then
  e2e_check FAIL "the probe window maps" "$(cat "$EVENTS" "$WIRE" | tail -n 5)"
  e2e_summary
  exit 1
fi

# Waits (at most 2 s) until the client has printed, since line FROM of its
# log, COUNT lines matching the pattern, then a little longer for any that
# should not come. Arguments: FROM, pattern, COUNT.
settle() {
  local i
  for ((i = 0; i < 40; i++)); do
    [ "$(count "$1" "$2")" -ge "$3" ] && break
    sleep 0.05
  done
  sleep 0.2
}
# Prints how many lines since line FROM match. Arguments: FROM, pattern.
count() { tail -n +"$(($1 + 1))" "$EVENTS" | grep -cE "$2"; }
mark() { wc -l <"$EVENTS"; }

# --- Pointer -----------------------------------------------------------------
# The first move brings the pointer into the window; the second is a motion
# whose place the client prints in its own coordinates.
e2e_wl_input move $((X + 100)) $((Y + 80))
from=$(mark)
e2e_wl_input move $((X + 150)) $((Y + 120))
settle "$from" '^motion ' 1
n=$(count "$from" '^motion .* x: 150\.000000, y: 120\.000000$')
all=$(count "$from" '^motion ')
if [ "$n" = 1 ] && [ "$all" = 1 ]; then
  e2e_check PASS "a move arrives once, at its place in the window"
else
  e2e_check FAIL "a move arrives once, at its place in the window" \
    "window at $X,$Y; got: $(tail -n +"$((from + 1))" "$EVENTS" | grep '^motion' | head -n 3)"
fi

from=$(mark)
e2e_wl_input click
settle "$from" '^button .*released' 1
down=$(count "$from" '^button .* button: 272, state: pressed, x: 150, y: 120$')
up=$(count "$from" '^button .* button: 272, state: released, x: 150, y: 120$')
e2e_check "$([ "$down$up" = 11 ] && echo PASS)" "a click is one press and one release of the left button there" \
  "presses $down, releases $up"

from=$(mark)
e2e_wl_input wheel 2
settle "$from" '^axis time' 1
axis=$(count "$from" '^axis time: .*, axis: vertical, value: 30\.000000$')
steps=$(count "$from" '^axis discrete axis: 0 value: 2$')
e2e_check "$([ "$axis$steps" = 11 ] && echo PASS)" "two wheel steps are one vertical axis event of 30 and 2 steps" \
  "axis events $axis, discrete $steps"

# --- Keys ----------------------------------------------------------------------
# SPEC|evdev code|the symbol's code point|the client's modifier flags while
# the key is down (Shift 0x1, Alt 0x2, Ctrl 0x4).
KEY_CASES=(
  "a|30|97|0x0"
  "Return|28|65293|0x0"
  "Escape|1|65307|0x0"
  "F1|59|65470|0x0"
  "alt+s|31|115|0x2"
  "A|30|65|0x1"
  "ctrl+shift+p|25|80|0x5"
  # After the chords, nothing is left held.
  "b|48|98|0x0"
)
for row in "${KEY_CASES[@]}"; do
  IFS='|' read -r spec code sym mods <<<"$row"
  from=$(mark)
  if ! e2e_wl_input key "$spec"; then
    e2e_check FAIL "key $spec is taken"
    continue
  fi
  settle "$from" "^key key: $code, .*state: released" 1
  down=$(count "$from" "^key key: $code, unicode: $sym, state: pressed, modifiers: $mods\$")
  up=$(count "$from" "^key key: $code, unicode: $sym, state: released, ")
  presses=$(count "$from" "^key key: $code, .*state: pressed")
  if [ "$down$up$presses" = 111 ]; then
    e2e_check PASS "key $spec arrives once, with modifiers $mods"
  else
    e2e_check FAIL "key $spec arrives once, with modifiers $mods" \
      "got: $(tail -n +"$((from + 1))" "$EVENTS" | grep '^key' | tr '\n' ';')"
  fi
done

# A key held for a second repeats (the client's own repeat, at sway's 600 ms
# delay and 25 a second) and is let go once.
from=$(mark)
e2e_wl_input keydown c && e2e_wl_input sleep 1000 && e2e_wl_input keyup c
settle "$from" '^key key: 46, .*state: released' 1
presses=$(count "$from" '^key key: 46, unicode: 99, state: pressed')
releases=$(count "$from" '^key key: 46, unicode: 99, state: released')
if [ "$presses" -ge 2 ] && [ "$releases" = 1 ]; then
  e2e_check PASS "a held key repeats and is released once" "$presses presses"
else
  e2e_check FAIL "a held key repeats and is released once" "$presses presses, $releases releases"
fi

enters=$(grep -v -- ' -> ' "$WIRE" | grep -cE 'wl_keyboard@[0-9]+\.enter\(')
leaves=$(grep -v -- ' -> ' "$WIRE" | grep -cE 'wl_keyboard@[0-9]+\.leave\(')
e2e_check "$([ "$enters$leaves" = 10 ] && echo PASS)" "the keyboard enters the window once and never leaves" \
  "enters $enters, leaves $leaves"

# --- Refusals ------------------------------------------------------------------
REFUSED_CASES=(
  "key nosuchkey"
  "key hyper+a"
  "move 1280 10"
  "keyup d"
  "frobnicate"
)
from=$(mark)
for cmd in "${REFUSED_CASES[@]}"; do
  # shellcheck disable=SC2086  # the command's words
  if e2e_wl_input $cmd 2>/dev/null; then
    e2e_check FAIL "wl_input refuses '$cmd'"
  else
    e2e_check PASS "wl_input refuses '$cmd'"
  fi
done
e2e_wl_input sleep 0
settle "$from" . 1
n=$(count "$from" .)
e2e_check "$([ "$n" = 0 ] && echo PASS)" "nothing refused reaches the window" "$n events"

e2e_kill_program
e2e_summary
