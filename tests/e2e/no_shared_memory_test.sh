#!/usr/bin/env bash
# End-to-end test of the program on an X server without shared memory (as
# over a network, or a server built without it): the real program under an
# Xvfb started with "-extension MIT-SHM" and openbox, then under an Xvfb with
# shared memory, one after the other.
#   - each server is what it should be: MIT-SHM missing from the first, there
#     on the second;
#   - on both the "Setup" window maps and, with the help window put away,
#     its client area shows the same pixels, byte for byte: the pixels reach
#     the screen whole without shared memory too (and they are the
#     photograph's, not an empty window's);
#   - without shared memory no X error is printed, and File, Exit ends the
#     program with code 0.
# Usage: no_shared_memory_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
e2e_trap_cleanup

unset DBUS_SESSION_BUS_ADDRESS
# The pictures outlive each display's scratch folder.
SHOTS=$(mktemp -d "${TMPDIR:-/tmp}/e2e-shm.XXXXXX") || exit 1
trap 'e2e_cleanup; rm -rf "$SHOTS"' EXIT

# The main window's client area as the screen shows it, as raw RGB.
shoot() {
  local x y w h
  read -r x y w h < <(e2e_client_geometry "$E2E_WIN") || return 1
  import -silent -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- >"$1"
  echo "${w}x${h}" >"$1.size"
}

# Starts a display (Xvfb gets the arguments given), checks whether it has
# shared memory as it should, starts the program with the help window put
# away, and leaves the picture of the main window in $SHOTS/NAME.rgb.
# Arguments: name, whether MIT-SHM should be there (yes or no), Xvfb's extra
# arguments.
run_on() {
  local name=$1 want=$2 has=no
  E2E_XVFB_ARGS=$3 e2e_start_display 1280x800x24 || exit 1
  xdpyinfo -queryExtensions 2>/dev/null | grep -q '^ *MIT-SHM' && has=yes
  if [ "$has" = "$want" ]; then
    e2e_check PASS "$name: the X server has shared memory: $has"
  else
    e2e_check FAIL "$name: the X server has shared memory: $want" "it has: $has"
  fi
  xdotool mousemove 5 795
  e2e_start_program "$PROGRAM" "$E2E_TMP/run.log" || e2e_abort_unmapped "$E2E_TMP/run.log"
  e2e_put_help_away
  xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null
  sleep 1
  shoot "$SHOTS/$name.rgb"
}

# --- Without shared memory -----------------------------------------------------
run_on "without shared memory" no "-extension MIT-SHM"
cp "$E2E_TMP/run.log" "$SHOTS/without.log"
COLOURS=$(convert -size "$(cat "$SHOTS/without shared memory.rgb.size")" -depth 8 \
  "rgb:$SHOTS/without shared memory.rgb" -format '%k' info: 2>/dev/null)
if [ "${COLOURS:-0}" -gt 500 ]; then
  e2e_check PASS "without shared memory the window shows the photograph" "$COLOURS colours"
else
  e2e_check FAIL "without shared memory the window shows the photograph" "${COLOURS:-0} colours"
fi
e2e_file_exit "$E2E_WIN" 5
e2e_expect_no_x_error "$SHOTS/without.log"
e2e_stop_display

# --- With shared memory ----------------------------------------------------------
run_on "with shared memory" yes ""
# The same picture, once the window has settled: a few tries.
SAME=""
for ((i = 0; i < 10; i++)); do
  if cmp -s "$SHOTS/without shared memory.rgb.size" "$SHOTS/with shared memory.rgb.size" &&
    cmp -s "$SHOTS/without shared memory.rgb" "$SHOTS/with shared memory.rgb"; then
    SAME=1
    break
  fi
  sleep 0.3
  shoot "$SHOTS/with shared memory.rgb"
done
if [ -n "$SAME" ]; then
  e2e_check PASS "the main window shows the same pixels with and without shared memory" \
    "$(cat "$SHOTS/with shared memory.rgb.size")"
else
  DIFF=$(cmp -l "$SHOTS/without shared memory.rgb" "$SHOTS/with shared memory.rgb" 2>/dev/null | wc -l)
  e2e_check FAIL "the main window shows the same pixels with and without shared memory" \
    "$(cat "$SHOTS/without shared memory.rgb.size") and $(cat "$SHOTS/with shared memory.rgb.size"); $DIFF bytes differ"
  if [ -n "${E2E_KEEP:-}" ]; then
    for f in "without shared memory" "with shared memory"; do
      convert -size "$(cat "$SHOTS/$f.rgb.size")" -depth 8 "rgb:$SHOTS/$f.rgb" "$E2E_KEEP/${f// /_}.png"
    done
  fi
fi
e2e_kill_program

e2e_summary
