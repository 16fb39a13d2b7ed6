#!/usr/bin/env bash
# End-to-end test of the program on a Wayland compositor, natively: the real
# program under a headless sway (pixman, no XWayland) with a pointer and a
# keyboard of wl_input's, once at scale 1 and once at scale 2.
#   - with WAYLAND_DISPLAY set and no X display the program opens its windows
#     on the compositor: the main window ("Setup", the desktop entry's app
#     id) fills the output, with the photograph centred in it, and the help
#     window floats above it (it belongs to the main window);
#   - a circle's popup, which sway's tree never shows (it lives inside the
#     main window), is found on the screen by its frame: resting on the USB
#     circle opens it beside the circle at its own size, leaving closes it, a
#     click pins it; a click in the pull-up jumper's drawing moves the shunt
#     and the option buttons follow;
#   - Alt+S opens the Settings menu with its first item highlighted, F1 shows
#     the help window, File, Exit ends the program with code 0;
#   - at scale 2 the photograph on the screen is the sharp one: nearer the
#     large photograph than the small one enlarged.
# Usage: wayland_native_test.sh PATH_TO_SETTINGS   (any working directory)
# E2E_WL_INPUT names wl_input; E2E_KEEP_SHOTS=FOLDER keeps the screenshots.

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
# shellcheck source=wl_lib.sh
. "$HERE/wl_lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
ASSETS=$(cd "$HERE/../../assets" && pwd)
e2e_trap_cleanup

# The caption colours of the frame the program draws around a popup (active
# and inactive), and the menus' highlight.
CAPTION1="rgb(217,219,224)"
CAPTION2="rgb(238,238,240)"
HIGHLIGHT="rgb(0,120,215)"

# A screenshot with the pointer out of the way unless told to stay.
# Arguments: file, then "stay" to keep the pointer where it is.
shot() {
  [ "${2:-}" = stay ] || e2e_wl_park_pointer >/dev/null
  e2e_grim "$1"
}

# The pointer to a point in the screenshot's pixels.
point() { e2e_wl_input move $(($1 / SCALE)) $(($2 / SCALE)) >/dev/null; }

# The popup's frame: waits for it to show (or, with "gone", to go) in the
# main window. Prints its box. Arguments: what to wait for (shown or gone).
POPUP_BOX=""
wait_popup() {
  local want=$1 i
  for ((i = 0; i < 30; i++)); do
    shot "$WORK/pop.png" stay
    if POPUP_BOX=$(e2e_colour_box "$WORK/pop.png" "$CX" "$CY" "$CW" "$CH" $((400 * SCALE)) "$CAPTION1" "$CAPTION2"); then
      [ "$want" = shown ] && return 0
    else
      POPUP_BOX=""
      [ "$want" = gone ] && return 0
    fi
    sleep 0.1
  done
  return 1
}

run_at() {
  local size=$2 lw lh
  SCALE=$1
  e2e_start_sway "$SCALE" "$size" || return 1
  WORK=$E2E_TMP
  e2e_wl_input_start || return 1
  IFS=x read -r lw lh <<<"$E2E_LAYOUT_SIZE"

  e2e_start_wayland_program "$PROGRAM" "$WORK/run-$SCALE.log"
  local main
  if ! main=$(e2e_sway_window '^Setup$' 20); then
    e2e_check FAIL "scale $SCALE: the main window opens on the compositor" "$(head -c 400 "$WORK/run-$SCALE.log")"
    return 1
  fi
  local app
  app=$(e2e_sway_windows '^Setup$' | awk '{print $6}' | head -n1)
  if [ "$app" = com.quorvex.RX5520Settings ]; then
    e2e_check PASS "scale $SCALE: the main window opens natively, named by its desktop entry" "app_id $app"
  else
    e2e_check FAIL "scale $SCALE: the main window opens natively, named by its desktop entry" "app_id ${app:-none}"
  fi
  local mx my mw mh
  read -r mx my mw mh <<<"$main"
  # The output, less sway's own title bar and borders.
  if ((mw >= lw - 8 && mh >= lh - 40)); then
    e2e_check PASS "scale $SCALE: the main window fills the output" "${mw}x${mh} of ${lw}x${lh}"
  else
    e2e_check FAIL "scale $SCALE: the main window fills the output" "${mw}x${mh} of ${lw}x${lh}"
  fi
  CX=$((mx * SCALE)) CY=$((my * SCALE)) CW=$((mw * SCALE)) CH=$((mh * SCALE))

  local help
  if help=$(e2e_sway_window '^Instructions for Settings utility$' 10); then
    local floating
    floating=$(e2e_swaymsg -r -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n, floating=False):
    if n.get("name") == "Instructions for Settings utility": print("yes" if floating else "no")
    for c in n.get("nodes", []): walk(c, floating)
    for c in n.get("floating_nodes", []): walk(c, True)
walk(json.load(sys.stdin))')
    if [ "$floating" = yes ]; then
      e2e_check PASS "scale $SCALE: the help window opens by itself, floating above the main window" "$help"
    else
      e2e_check FAIL "scale $SCALE: the help window opens by itself, floating above the main window" "tiled: $help"
    fi
  else
    e2e_check FAIL "scale $SCALE: the help window opens by itself"
  fi
  # Put away as the compositor's own close does (Escape would start the
  # tour, whose first popup stays open).
  e2e_swaymsg '[title="^Instructions for Settings utility$"]' kill >/dev/null
  local i gone=""
  for ((i = 0; i < 30; i++)); do
    [ -z "$(e2e_sway_windows '^Instructions for Settings utility$')" ] && gone=1 && break
    sleep 0.1
  done
  [ -n "$gone" ] && e2e_check PASS "scale $SCALE: the compositor's close closes the help window" ||
    e2e_check FAIL "scale $SCALE: the compositor's close closes the help window"
  sleep 0.3

  shot "$WORK/main-$SCALE.png"
  [ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/main-$SCALE.png" "$E2E_KEEP_SHOTS/"
  local px py pw ph
  if ! read -r px py pw ph < <(e2e_photo_bounds_in "$WORK/main-$SCALE.png" "$CX" "$CY" "$CW" "$CH"); then
    e2e_check FAIL "scale $SCALE: the photograph is in the main window"
    return 1
  fi
  # The photograph's own size at the program's resolution (600 x 500 at 96
  # dpi, grown by the text-height factor at 192), centred in the window.
  local ew=600 eh=500
  if [ "$SCALE" = 2 ]; then ew=$((600 * 25 / 13)) eh=$((500 * 25 / 13)); fi
  local off=$(((px - CX) * 2 + pw - CW))
  if ((pw >= ew - 3 && pw <= ew + 3 && ph >= eh - 3 && ph <= eh + 3 && off >= -4 && off <= 4)); then
    e2e_check PASS "scale $SCALE: the photograph is centred in the main window at its size" "${pw}x${ph} at $px,$py"
  else
    e2e_check FAIL "scale $SCALE: the photograph is centred in the main window at its size" \
      "${pw}x${ph} at $px,$py (expected ${ew}x${eh}); client $CX $CY $CW $CH"
  fi
  if [ "$SCALE" = 2 ]; then sharp_check "$WORK/main-$SCALE.png" "$px" "$py" "$pw" "$ph"; fi

  # The USB connector's circle: photograph 0..105 x 176..265 at 96 dpi.
  local k=1 num=1
  [ "$SCALE" = 2 ] && k=25 num=13
  [ "$SCALE" = 1 ] && k=1 num=1
  local onx=$((px + 52 * k / num)) ony=$((py + 220 * k / num))
  local offx=$((px + 300 * k / num)) offy=$((py + 470 * k / num))
  point "$offx" "$offy"
  sleep 0.3
  point "$onx" "$ony"
  if wait_popup shown; then
    local qx qy qw qh
    read -r qx qy qw qh <<<"$POPUP_BOX"
    # The frame's caption-coloured area is the whole popup less its
    # one-pixel outline: the client area is inside the frame's borders.
    local fl=$((2 * SCALE)) ft=$((20 * SCALE)) cw=$((qw + 2 - 4 * SCALE)) ch=$((qh + 2 - 22 * SCALE))
    local ok=0
    if [ "$SCALE" = 1 ]; then [ "$cw $ch" = "233 118" ] && ok=1; else
      awk -v a="$cw" -v b="$ch" 'BEGIN { exit !(a / 233 > 1.87 && a / 233 < 1.98 && b / 118 > 1.87 && b / 118 < 1.98) }' && ok=1
    fi
    if [ "$ok" = 1 ]; then
      e2e_check PASS "scale $SCALE: resting on the USB circle opens its popup at its own size" "client ${cw}x${ch}"
    else
      e2e_check FAIL "scale $SCALE: resting on the USB circle opens its popup at its own size" "client ${cw}x${ch} (box $POPUP_BOX)"
    fi
    local cl=$px ct=$((py + 176 * k / num)) cr=$((px + 105 * k / num)) cb=$((py + 265 * k / num)) m=$((60 * SCALE))
    if ((qx - m < cr && qx + qw + m > cl && qy - m < cb && qy + qh + m > ct)) &&
      ! ((onx >= qx && onx < qx + qw && ony >= qy && ony < qy + qh)); then
      e2e_check PASS "scale $SCALE: the popup opens beside the circle" "at $qx,$qy; circle $cl,$ct"
    else
      e2e_check FAIL "scale $SCALE: the popup opens beside the circle" "at $qx,$qy ${qw}x${qh}; circle $cl,$ct-$cr,$cb"
    fi
    [ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/pop.png" "$E2E_KEEP_SHOTS/popup-$SCALE.png"
    point "$offx" "$offy"
    wait_popup gone && e2e_check PASS "scale $SCALE: the popup closes when the pointer leaves" ||
      e2e_check FAIL "scale $SCALE: the popup closes when the pointer leaves"
    # A click pins it: it stays when the pointer leaves.
    point "$onx" "$ony"
    wait_popup shown
    e2e_wl_input click >/dev/null
    sleep 0.3
    point "$offx" "$offy"
    sleep 0.8
    if wait_popup shown; then
      e2e_check PASS "scale $SCALE: a click pins the popup"
    else
      e2e_check FAIL "scale $SCALE: a click pins the popup"
    fi
    # Its own close box (the frame's) closes it.
    read -r qx qy qw qh <<<"$POPUP_BOX"
    point $((qx + qw - 9 * SCALE)) $((qy + 9 * SCALE))
    e2e_wl_input click >/dev/null
    wait_popup gone && e2e_check PASS "scale $SCALE: the popup's close box closes it" ||
      e2e_check FAIL "scale $SCALE: the popup's close box closes it"
  else
    e2e_check FAIL "scale $SCALE: resting on the USB circle opens its popup"
  fi

  [ "$SCALE" = 1 ] && jumper_check "$px" "$py"

  # From the keyboard: Tab to the first circle, Return pins its popup, which
  # then has the keys: Escape closes it.
  point "$offx" "$offy"
  e2e_wl_input key Tab >/dev/null
  e2e_wl_input key Return >/dev/null
  if wait_popup shown; then
    e2e_wl_input key Escape >/dev/null
    if wait_popup gone; then
      e2e_check PASS "scale $SCALE: a popup pinned from the keyboard takes the keys (Tab, Return, Escape)"
    else
      e2e_check FAIL "scale $SCALE: a popup pinned from the keyboard takes the keys" "Escape left it open"
    fi
  else
    e2e_check FAIL "scale $SCALE: Tab, Return pins the first circle's popup"
  fi

  # Alt+S: the Settings menu, its first item highlighted, under its name.
  point "$offx" "$offy"
  e2e_wl_input key alt+s >/dev/null
  sleep 0.5
  shot "$WORK/menu-$SCALE.png"
  [ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/menu-$SCALE.png" "$E2E_KEEP_SHOTS/"
  local hx hy hw hh
  if read -r hx hy hw hh < <(e2e_colour_box "$WORK/menu-$SCALE.png" "$CX" "$CY" "$CW" $((200 * SCALE)) $((200 * SCALE)) "$HIGHLIGHT"); then
    # The highlight runs from the menu bar's "Settings" (its second item,
    # some 40 pixels in, at the client area's top) down through the first
    # item of the pull-down under it, and no further.
    if ((hy >= CY && hy <= CY + 4 * SCALE && hh >= 30 * SCALE && hh <= 60 * SCALE &&
      hx >= CX + 30 * SCALE && hx <= CX + 60 * SCALE)); then
      e2e_check PASS "scale $SCALE: Alt+S opens the Settings menu with its first item highlighted" "at $hx,$hy ${hw}x${hh}"
    else
      e2e_check FAIL "scale $SCALE: Alt+S opens the Settings menu with its first item highlighted" "highlight at $hx,$hy ${hw}x${hh}"
    fi
  else
    e2e_check FAIL "scale $SCALE: Alt+S opens the Settings menu with its first item highlighted" "no highlight"
  fi
  e2e_wl_input key Escape >/dev/null
  e2e_wl_input key Escape >/dev/null
  sleep 0.3

  e2e_wl_input key F1 >/dev/null
  if e2e_sway_window '^Instructions for Settings utility$' 5 >/dev/null; then
    e2e_check PASS "scale $SCALE: F1 shows the help window"
    e2e_swaymsg '[title="^Instructions for Settings utility$"]' kill >/dev/null
    sleep 0.5
  else
    e2e_check FAIL "scale $SCALE: F1 shows the help window"
  fi

  e2e_wl_input key alt+f >/dev/null
  sleep 0.3
  e2e_wl_input key e >/dev/null
  e2e_expect_exit_zero "scale $SCALE: File, Exit" 10
  if [ -s "$WORK/run-$SCALE.log" ]; then
    e2e_check FAIL "scale $SCALE: the program said nothing" "$(head -c 400 "$WORK/run-$SCALE.log")"
  else
    e2e_check PASS "scale $SCALE: the program said nothing"
  fi
  e2e_wl_input_stop
  e2e_stop_sway
}

# At scale 2 the photograph on the screen is painted from the large one:
# it is much nearer the large photograph brought to its size than the small
# one brought to it, in its middle, where the chips' pins are and no circle
# is. Arguments: screenshot, photograph's box.
sharp_check() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 sharp blurred
  local mid="$((w * 35 / 100))x$((h * 31 / 100))+$((w * 35 / 100))+$((h * 52 / 100))"
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -crop "$mid" +repage "$WORK/photo-shown.png"
  convert "$ASSETS/board@2x.jpg" -resize "${w}x${h}!" -crop "$mid" +repage "$WORK/photo-2x.png"
  convert "$ASSETS/board.jpg" -resize "${w}x${h}!" -crop "$mid" +repage "$WORK/photo-1x.png"
  sharp=$(compare -metric RMSE "$WORK/photo-shown.png" "$WORK/photo-2x.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  blurred=$(compare -metric RMSE "$WORK/photo-shown.png" "$WORK/photo-1x.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  if awk -v s="$sharp" -v b="$blurred" 'BEGIN { exit !(s < b * 0.6) }'; then
    e2e_check PASS "scale 2: the photograph is the sharp one" "RMSE $sharp against the large, $blurred against the small"
  else
    e2e_check FAIL "scale 2: the photograph is the sharp one" "RMSE $sharp against the large, $blurred against the small"
  fi
}

# The pull-up jumper (scale 1): its popup; each click on the drawing moves
# the shunt, and the option button checked follows (Pulled Up, the shunt on
# the right; then Pulled Down on the left; Floating with none; Pulled Up).
jumper_check() {
  local px=$1 py=$2
  point $((px + 400)) $((py + 24))
  if ! wait_popup shown; then
    e2e_check FAIL "the pull-up circle opens its popup"
    return
  fi
  e2e_check PASS "the pull-up circle opens its popup"
  local qx qy qw qh
  read -r qx qy qw qh <<<"$POPUP_BOX"
  # The client area inside the frame (the box lies one pixel inside the
  # outline); the drawing at 67,23 in it, 43 x 18.
  QX=$((qx + 1)) QY=$((qy + 19))
  local jx=$((QX + 67)) jy=$((QY + 23))
  point $((jx + 21)) $((jy + 9))
  sleep 0.3
  local names=("Pulled Up" "Pulled Down" "Floating") expect=("left 1" "none 2" "right 0") step got want
  for step in 0 1 2; do
    e2e_wl_input click >/dev/null
    sleep 0.4
    shot "$WORK/step$step.png" stay
    got="$(e2e_shunt_side "$WORK/step$step.png" "$jx" "$jy") $(e2e_checked_option "$WORK/step$step.png" "$QX" "$QY")"
    want=${expect[$step]}
    if [ "$got" = "$want" ]; then
      e2e_check PASS "click $((step + 1)) on the drawing: shunt and \"${names[${want#* }]}\" agree" "$got"
    else
      e2e_check FAIL "click $((step + 1)) on the drawing: shunt and button" "got $got, want $want"
    fi
  done
  [ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/step0.png" "$E2E_KEEP_SHOTS/jumper.png"
  # Pinned by the clicks: its close box.
  point $((qx + qw - 9)) $((qy + 9))
  e2e_wl_input click >/dev/null
  wait_popup gone
}

# The launcher's activation token goes to the first window shown, once; the
# main window is exported for the portal's dialogs (their parent), and the
# compositor names it.
activation_check() {
  e2e_start_sway 1 1280x800 || return 1
  WORK=$E2E_TMP
  WAYLAND_DEBUG=client XDG_ACTIVATION_TOKEN=launcher-token-1 \
    e2e_start_wayland_program "$PROGRAM" "$WORK/activation.log"
  e2e_sway_window '^Instructions for Settings utility$' 20 >/dev/null
  local surface sent
  # The main window's surface: the first given the xdg_surface role.
  surface=$(sed -n 's/.*get_xdg_surface(new id xdg_surface@[0-9]*, \(wl_surface@[0-9]*\)).*/\1/p' \
    "$WORK/activation.log" | head -n1)
  sent=$(grep -c 'xdg_activation_v1@[0-9]*\.activate("launcher-token-1", '"${surface:-none}"')' "$WORK/activation.log")
  if [ -n "$surface" ] && [ "$sent" = 1 ] && [ "$(grep -c 'activate(' "$WORK/activation.log")" = 1 ]; then
    e2e_check PASS "the launcher's activation token goes to the main window, once" "$surface"
  else
    e2e_check FAIL "the launcher's activation token goes to the main window, once" \
      "surface ${surface:-none}, sent $sent: $(grep 'activat' "$WORK/activation.log" | head -3)"
  fi
  local exported handle
  exported=$(sed -n 's/.*export_toplevel(new id \(zxdg_exported_v2@[0-9]*\), '"${surface:-none}"').*/\1/p' \
    "$WORK/activation.log" | head -n1)
  handle=$(sed -n 's/.*'"${exported:-none}"'\.handle("\([^"]*\)").*/\1/p' "$WORK/activation.log" | head -n1)
  if [ -n "$handle" ]; then
    e2e_check PASS "the main window is exported for the portal's dialogs" "handle $handle"
  else
    e2e_check FAIL "the main window is exported for the portal's dialogs" "${exported:-not exported}"
  fi
  e2e_kill_program
  e2e_stop_sway
}

run_at 1 1280x800
run_at 2 2560x1600
activation_check

e2e_summary
