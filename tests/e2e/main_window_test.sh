#!/usr/bin/env bash
# End-to-end test of the main window: the real program under Xvfb and openbox
# (or i3, with E2E_WM=i3).
#   - the "Setup" window maps, maximised over the work area (under i3: tiled,
#     filling its tile, the whole screen);
#   - the board photograph sits where the centring rule puts it: the form's
#     outer size (frame and menu bar included) centres the 600 x 500 picture,
#     and the form's client area starts below the menu bar;
#   - File, Exit from the keyboard (Alt+F, then E) ends the program with code 0;
#   - the close box and Alt+F4 end it with code 0 (under i3, which draws no
#     close box: its own Super+Shift+Q).
# Usage: main_window_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
BOARD=${SETTINGS_BOARD_JPG:-$ROOT/assets/board.jpg}
PHOTO_W=600
PHOTO_H=500
# Highlight circles are painted over the photograph inside these rectangles
# (photograph pixels: left top width height); the pixel comparison skips them.
HIGHLIGHTS="272 0 257 49;24 264 57 33;0 176 105 89;0 360 89 73;544 40 53 425;0 88 89 41;120 4 65 41"

for tool in Xvfb "$E2E_WM" xdotool import convert xwininfo xprop od awk; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing tool: $tool (run scripts/install-deps.sh)" >&2
    exit 2
  fi
done
if [ ! -f "$BOARD" ]; then
  echo "missing photograph: $BOARD" >&2
  exit 2
fi

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP

# Starts the program and waits for its main window; sets WIN (empty, and
# returns 1, when no window mapped within 20 s).
start_program() {
  e2e_start_program "$PROGRAM" "$1"
  local mapped=$?
  WIN=$E2E_WIN
  return "$mapped"
}

# Waits until the screen stops changing (the help window opens by itself a
# moment after start-up), at least `min` and at most `max` seconds.
wait_settled() {
  local min=${1:-1} max=${2:-6} prev="" cur i
  sleep "$min"
  for ((i = 0; i < max * 4; i++)); do
    cur=$(import -silent -window root rgb:- 2>/dev/null | md5sum)
    [ "$cur" = "$prev" ] && return 0
    prev=$cur
    sleep 0.25
  done
  return 1
}

# Outer rectangles ("x y w h" per line) of the visible windows other than $1,
# which may cover parts of it.
other_windows() {
  local main=$1 w
  for w in $(e2e_find_windows '.'); do
    [ "$w" = "$main" ] && continue
    e2e_outer_geometry "$w"
  done
}

# --- Run 1: mapping, maximised bounds, the photograph, File > Exit ------------
start_program "$WORK/run1.log" || e2e_abort_unmapped "$WORK/run1.log"
e2e_check PASS 'the "Setup" window maps'
wait_settled 1.5 6 || echo "note: the screen was still changing after 6 s"

read -r WA_X WA_Y WA_W WA_H < <(e2e_workarea)
read -r CX CY CW CH < <(e2e_client_geometry "$WIN")
read -r FL FT FR FB < <(e2e_frame_extents "$WIN")
OUTER="$((CX - FL)) $((CY - FT)) $((CW + FL + FR)) $((CH + FT + FB))"
if [ "$OUTER" = "$WA_X $WA_Y $WA_W $WA_H" ]; then
  e2e_check PASS "the window covers the work area" "outer $OUTER"
else
  e2e_check FAIL "the window covers the work area" "outer $OUTER, work area $WA_X $WA_Y $WA_W $WA_H"
fi
if [ "$E2E_WM" = i3 ]; then
  # A tiling window manager has no maximised windows: it tiles it.
  PLACED=$(e2e_i3_placement "$WIN")
  if [ "$PLACED" = tiled ]; then
    e2e_check PASS "i3 tiles it"
  else
    e2e_check FAIL "i3 tiles it" "i3 holds it: ${PLACED:-not at all}"
  fi
else
  STATE=$(e2e_wm_state "$WIN")
  if [[ $STATE == *_NET_WM_STATE_MAXIMIZED_VERT* && $STATE == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]; then
    e2e_check PASS "the window manager has it maximised"
  else
    e2e_check FAIL "the window manager has it maximised" "state: ${STATE:-none}"
  fi
fi

# The centring rule: Left = (outer width - 600) div 2, Top = (outer height -
# 500) div 2, in the form's client coordinates. Horizontally the form's client
# area starts at the X window's left edge; vertically it starts below the menu
# bar, whose height the test does not know: it finds the one offset below
# (client top + Top) at which the screen shows the photograph, and requires
# the photograph there and white background all around it.
OUTER_W=$((CW + FL + FR))
OUTER_H=$((CH + FT + FB))
LEFT=$(((OUTER_W - PHOTO_W) / 2))
TOP=$(((OUTER_H - PHOTO_H) / 2))
PX=$((CX + LEFT))
BASE_Y=$((CY + TOP))
MAX_MENU=60
SHOT="$WORK/screenshot.png"
e2e_screenshot "$SHOT"
# E2E_KEEP_SHOT=FILE keeps the screenshot for a look after the run.
[ -n "${E2E_KEEP_SHOT:-}" ] && cp "$SHOT" "$E2E_KEEP_SHOT"

convert "$BOARD" -depth 8 rgb:"$WORK/board.rgb"
convert "$SHOT" -crop "$((PHOTO_W + 2))x$((PHOTO_H + MAX_MENU + 2))+$((PX - 1))+$((BASE_Y - 1))" +repage \
  -depth 8 rgb:"$WORK/shot.rgb"
other_windows "$WIN" >"$WORK/covered.txt"

# awk reads: the highlight rectangles, the covering windows, then the two
# images as byte lists. The crop starts one pixel left of and above the
# photograph's place at offset 0, so the border lies inside it.
RESULT=$(
  {
    echo "$HIGHLIGHTS" | tr ';' '\n' | sed 's/^/H /'
    sed 's/^/W /' "$WORK/covered.txt"
    echo "B"
    od -An -v -tu1 "$WORK/board.rgb"
    echo "S"
    od -An -v -tu1 "$WORK/shot.rgb"
  } | awk -v pw="$PHOTO_W" -v ph="$PHOTO_H" -v maxd="$MAX_MENU" -v ox="$PX" -v oy="$BASE_Y" '
    $1 == "H" { hx[++nh] = $2; hy[nh] = $3; hw[nh] = $4; hh[nh] = $5; next }
    $1 == "W" { wx[++nw] = $2; wy[nw] = $3; ww[nw] = $4; wh[nw] = $5; next }
    $1 == "B" { into = "B"; n = 0; next }
    $1 == "S" { into = "S"; n = 0; next }
    { for (i = 1; i <= NF; i++) { if (into == "B") b[n++] = $i; else s[n++] = $i } }
    function covered(x, y,   k) {      # screen point under another window
      for (k = 1; k <= nw; k++)
        if (x >= wx[k] && x < wx[k] + ww[k] && y >= wy[k] && y < wy[k] + wh[k]) return 1
      return 0
    }
    function lit(x, y,   k) {          # photograph point under a highlight
      for (k = 1; k <= nh; k++)
        if (x >= hx[k] - 2 && x < hx[k] + hw[k] + 2 && y >= hy[k] - 2 && y < hy[k] + hh[k] + 2) return 1
      return 0
    }
    function diff(i, j,   d, m, c) {   # largest channel difference
      m = 0
      for (c = 0; c < 3; c++) { d = b[i + c] - s[j + c]; if (d < 0) d = -d; if (d > m) m = d }
      return m
    }
    function white(j) { return s[j] >= 248 && s[j + 1] >= 248 && s[j + 2] >= 248 }
    END {
      cw = pw + 2
      # Sample points of the photograph, away from highlights and covering windows.
      np = 0
      for (y = 6; y < ph; y += 12) for (x = 6; x < pw; x += 12) {
        if (lit(x, y)) continue
        okAll = 1
        for (d = 0; d <= maxd; d++) if (covered(ox + x, oy + d + y)) { okAll = 0; break }
        if (!okAll) continue
        sx[++np] = x; sy[np] = y
      }
      best = -1; bestBad = np + 1
      for (d = 0; d <= maxd; d++) {
        bad = 0
        for (k = 1; k <= np; k++) {
          i = (sy[k] * pw + sx[k]) * 3
          j = ((sy[k] + d + 1) * cw + sx[k] + 1) * 3
          if (diff(i, j) > 24) bad++
          if (bad >= bestBad) break
        }
        if (bad < bestBad) { bestBad = bad; best = d }
      }
      # White background just outside the photograph at the best offset.
      edgeBad = 0; edges = 0
      for (x = -1; x <= pw; x += 7) for (e = 0; e < 2; e++) {
        y = e ? ph : -1
        if (covered(ox + x, oy + best + y)) continue
        edges++
        if (!white(((y + best + 1) * cw + x + 1) * 3)) edgeBad++
      }
      for (y = 0; y < ph; y += 7) for (e = 0; e < 2; e++) {
        x = e ? pw : -1
        if (covered(ox + x, oy + best + y)) continue
        edges++
        if (!white(((y + best + 1) * cw + x + 1) * 3)) edgeBad++
      }
      printf "%d %d %d %d %d\n", best, np, bestBad, edges, edgeBad
    }'
)
read -r MENU_H SAMPLES BAD EDGES EDGE_BAD <<<"$RESULT"
# Where the menu bar ends on screen, when it is not white itself: the first
# white row at the right end of the window, where no menu title is drawn.
BAR_END=""
# shellcheck disable=SC2046  # the coordinates are meant to split into arguments
mapfile -t COLUMN < <(e2e_pixels "$SHOT" $(for ((i = 0; i <= MAX_MENU; i++)); do echo "$((CX + CW - 3)) $((CY + i))"; done))
if [ "$(e2e_color_diff "${COLUMN[0]}" "255 255 255")" -gt 8 ]; then
  for ((i = 1; i <= MAX_MENU; i++)); do
    if [ "$(e2e_color_diff "${COLUMN[$i]}" "255 255 255")" -le 8 ]; then
      BAR_END=$i
      break
    fi
  done
fi
DETAIL="photo expected at x $PX, y $BASE_Y + menu bar; photo found at menu bar height $MENU_H"
[ -n "$BAR_END" ] && DETAIL+=", menu bar seen ${BAR_END} px high"
# A one-line menu bar is between 12 and 40 pixels high; offsets outside that
# mean the picture was centred by some other rule.
if [ "${SAMPLES:-0}" -lt 100 ]; then
  e2e_check FAIL "the photograph is where the centring rule puts it" "only ${SAMPLES:-0} visible sample points"
elif [ "$BAD" -le $((SAMPLES / 50)) ] && [ "$MENU_H" -ge 12 ] && [ "$MENU_H" -le 40 ] &&
  { [ -z "$BAR_END" ] || [ "$BAR_END" = "$MENU_H" ]; }; then
  e2e_check PASS "the photograph is where the centring rule puts it" \
    "$DETAIL; $((SAMPLES - BAD)) of $SAMPLES pixels match"
else
  e2e_check FAIL "the photograph is where the centring rule puts it" \
    "$DETAIL; $((SAMPLES - BAD)) of $SAMPLES pixels match"
fi
if [ "$EDGES" -gt 0 ] && [ "$EDGE_BAD" -eq 0 ]; then
  e2e_check PASS "white background just outside the photograph" "$EDGES pixels"
else
  e2e_check FAIL "white background just outside the photograph" "$EDGE_BAD of $EDGES pixels are not white"
fi

# File, Exit from the keyboard. The help window opens on top by itself, so the
# main window is made active first, as a user would click it.
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1
sleep 0.3
xdotool key alt+f
sleep 0.5
xdotool key e
e2e_expect_exit_zero "Alt+F, E (File, Exit)"

# --- Run 2: the close box -------------------------------------------------------
if [ "$E2E_WM" = i3 ]; then
  echo "SKIP: the close box (i3 draws none; run 3 closes the window as i3 does)"
else
  start_program "$WORK/run2.log"
  if [ -z "$WIN" ]; then
    e2e_check FAIL "the close box ends the program with exit code 0" "the window did not map"
  else
    wait_settled 1 6
    read -r OX OY OW _ < <(e2e_outer_geometry "$WIN")
    read -r FL FT FR FB < <(e2e_frame_extents "$WIN")
    # The close box is the last button at the right end of the caption bar.
    xdotool mousemove $((OX + OW - 1 - FR - FT / 2)) $((OY + FT / 2)) click 1
    e2e_expect_exit_zero "the close box"
  fi
fi

# --- Run 3: Alt+F4 (the window manager asks the window to close) ----------------
CLOSE_KEYS=$(e2e_close_keys)
start_program "$WORK/run3.log"
if [ -z "$WIN" ]; then
  e2e_check FAIL "$CLOSE_KEYS ends the program with exit code 0" "the window did not map"
else
  wait_settled 1 6
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1
  sleep 0.3
  xdotool key "$CLOSE_KEYS"
  e2e_expect_exit_zero "$CLOSE_KEYS"
fi

e2e_summary
