#!/usr/bin/env bash
# End-to-end test of the program on an X server without shared memory (as
# over a network, or a server built without it): the real program under an
# Xvfb started with "-extension MIT-SHM" and openbox, then under an Xvfb with
# shared memory, one after the other, each showing the same two pictures:
#   - "main": the main window's client area with the help window put away
#     (a whole frame);
#   - "hover": the whole screen with the USB connector's circle lit and its
#     popup open (a part of the main window painted again, and a second
#     window).
# Checks:
#   - each server is what it should be: MIT-SHM missing from the first, there
#     on the second;
#   - without shared memory the main window shows the photograph (not an
#     empty window), and each picture is the same, byte for byte, as with
#     shared memory: the pixels reach the screen whole either way;
#   - without shared memory no X error is printed, and File, Exit ends the
#     program with code 0.
# Usage: no_shared_memory_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

unset DBUS_SESSION_BUS_ADDRESS
# The pictures outlive each display's scratch folder.
SHOTS=$(mktemp -d "${TMPDIR:-/tmp}/e2e-shm.XXXXXX") || exit 1
trap 'e2e_cleanup; rm -rf "$SHOTS"' EXIT
trap 'exit 130' INT TERM

# A picture as raw RGB in FILE, its size in FILE.size. Arguments: the file,
# what: "main" (the main window's client area) or "hover" (the screen).
shoot() {
  local file=$1 what=$2 x y w h
  if [ "$what" = main ]; then
    read -r x y w h < <(e2e_client_geometry "$E2E_WIN") || return 1
  else
    read -r x y w h < <(xwininfo -root | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print 0, 0, w, h}')
  fi
  import -silent -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- >"$file"
  echo "${w}x${h}" >"$file.size"
}
same() { cmp -s "$1.size" "$2.size" && cmp -s "$1" "$2"; }

# Lights the USB connector's circle (photograph 0..105 x 176..265) and waits
# for its popup; a place under no circle first. The same moves on both
# servers. Returns 1 if no popup opened.
hover_usb() {
  local px py nudge
  e2e_screenshot "$E2E_TMP/start.png"
  read -r px py < <(e2e_photo_origin "$E2E_WIN" "$E2E_TMP/start.png") || return 1
  xdotool mousemove $((px + 300)) $((py + 470))
  sleep 0.2
  for nudge in 0 1 2; do
    xdotool mousemove $((px + 52 + nudge)) $((py + 220))
    [ -n "$(e2e_wait_window '^USB Connector$' 3)" ] && return 0
  done
  return 1
}

# Starts a display (Xvfb gets the arguments given), checks whether it has
# shared memory as it should, starts the program with the help window put
# away, and leaves the pictures in $SHOTS/RUN.main and $SHOTS/RUN.hover
# (empty if the popup did not open).
# Arguments: the run ("without" or "with"), whether MIT-SHM should be there
# (yes or no), Xvfb's extra arguments.
run_on() {
  local run=$1 want=$2 has=no name="$1 shared memory"
  E2E_XVFB_ARGS=$3 e2e_start_display 1280x800x24 || exit 1
  xdpyinfo -queryExtensions 2>/dev/null | grep -q '^ *MIT-SHM' && has=yes
  if [ "$has" = "$want" ]; then
    e2e_check PASS "$name: MIT-SHM is there: $has"
  else
    e2e_check FAIL "$name: MIT-SHM is there: $want" "it is there: $has"
  fi
  xdotool mousemove 5 795
  e2e_start_program "$PROGRAM" "$E2E_TMP/run.log" || e2e_abort_unmapped "$E2E_TMP/run.log"
  e2e_put_help_away
  xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null
  sleep 1
  shoot "$SHOTS/$run.main" main
  if hover_usb; then
    sleep 1
    shoot "$SHOTS/$run.hover" hover
  else
    e2e_check FAIL "$name: resting on the USB circle opens its popup"
    : >"$SHOTS/$run.hover"
  fi
  xdotool mousemove 5 795
  sleep 0.5
}

# --- Without shared memory -----------------------------------------------------
run_on without no "-extension MIT-SHM"
COLOURS=$(convert -size "$(cat "$SHOTS/without.main.size")" -depth 8 "rgb:$SHOTS/without.main" \
  -format '%k' info: 2>/dev/null)
if [ "${COLOURS:-0}" -gt 500 ]; then
  e2e_check PASS "without shared memory the main window shows the photograph" "$COLOURS colours"
else
  e2e_check FAIL "without shared memory the main window shows the photograph" "${COLOURS:-0} colours"
fi
cp "$E2E_TMP/run.log" "$SHOTS/without.log"
e2e_file_exit "$E2E_WIN" 5
e2e_expect_no_x_error "$SHOTS/without.log"
e2e_stop_display

# --- With shared memory, and the pictures compared -------------------------------
# The main window is shot again, if it differs, as it is now, once the popup
# has gone; the hover picture is taken again with the popup open.
run_on with yes ""
for what in main hover; do
  if [ ! -s "$SHOTS/without.$what" ] || [ ! -s "$SHOTS/with.$what" ]; then
    e2e_check FAIL "$what: the same pixels with and without shared memory" "a picture is missing"
    continue
  fi
  SAME=""
  [ "$what" = hover ] && ! same "$SHOTS/without.$what" "$SHOTS/with.$what" && hover_usb && sleep 0.5
  for ((i = 0; i < 10; i++)); do
    same "$SHOTS/without.$what" "$SHOTS/with.$what" && SAME=1 && break
    sleep 0.3
    shoot "$SHOTS/with.$what" "$what"
  done
  if [ -n "$SAME" ]; then
    e2e_check PASS "$what: the same pixels with and without shared memory" "$(cat "$SHOTS/with.$what.size")"
  else
    DIFF=$(cmp -l "$SHOTS/without.$what" "$SHOTS/with.$what" 2>/dev/null | wc -l)
    e2e_check FAIL "$what: the same pixels with and without shared memory" \
      "$(cat "$SHOTS/without.$what.size") and $(cat "$SHOTS/with.$what.size"); $DIFF bytes differ"
    if [ -n "${E2E_KEEP:-}" ]; then
      for run in without with; do
        convert -size "$(cat "$SHOTS/$run.$what.size")" -depth 8 "rgb:$SHOTS/$run.$what" "$E2E_KEEP/$what-$run-shm.png"
      done
    fi
  fi
done
e2e_kill_program

e2e_summary
