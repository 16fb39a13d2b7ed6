#!/usr/bin/env bash
# The colour scheme the desktop asks for, end to end, under Xvfb and a window
# manager:
#   - the choice on the command line (light, dark, high-contrast) gives the
#     reference pictures of the main window, with no session bus at all;
#   - the real desktop portal and its GTK back-end on a private session bus,
#     the preference set through gsettings as the desktop's settings panel
#     sets it: dark from the first frame ('prefer-dark' before the start),
#     back to the light look live ('default': the same pixels as with no
#     portal at all), high contrast live; a stopped portal leaves the look as
#     it is and the program working, and the idle program uses no processor;
#   - a portal that never answers (a stand-in holding the portal's name)
#     delays nothing;
#   - without a portal, the session's theme: an XSETTINGS manager (xsettingsd)
#     naming a dark theme, and GTK_THEME.
# The window tells the window manager that it is dark (_GTK_THEME_VARIANT) as
# it maps.
# Usage: color_scheme_test.sh PATH_TO_SETTINGS

set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

for tool in Xvfb xdotool xprop import convert dbus-daemon gsettings gdbus xsettingsd /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/install-deps.sh)"; exit 1; }
done
[ -x /usr/libexec/xdg-desktop-portal ] && [ -x /usr/libexec/xdg-desktop-portal-gtk ] ||
  { echo "missing the desktop portal (run scripts/install-deps.sh)"; exit 1; }

XSETTINGS_PID=""
MUTE_PID=""
cleanup() {
  e2e_kill_program
  [ -n "$MUTE_PID" ] && kill "$MUTE_PID" 2>/dev/null
  [ -n "$XSETTINGS_PID" ] && kill "$XSETTINGS_PID" 2>/dev/null
  # The portal and its back-end go with the bus they were started on.
  e2e_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing of the caller's session may choose for the program.
unset DBUS_SESSION_BUS_ADDRESS GTK_THEME AT_SPI_BUS_ADDRESS
export NO_AT_BRIDGE=1
e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
export XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
xdotool mousemove 5 795

# The main window's client area, as shown.
shoot() {
  local x y w h
  read -r x y w h < <(e2e_client_geometry "$E2E_WIN") || return 1
  import -silent -window root -crop "${w}x${h}+${x}+${y}" +repage "$1"
}
# Waits until the main window shows what the reference shows; false after 5 s.
looks_like() {
  local i
  for ((i = 0; i < 25; i++)); do
    shoot "$WORK/now.png" && cmp -s <(convert "$WORK/now.png" rgb:-) <(convert "$1" rgb:-) && return 0
    sleep 0.2
  done
  return 1
}
variant() { xprop -id "$E2E_WIN" _GTK_THEME_VARIANT 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p'; }
# Starts the program with its arguments, puts the help window away and lets
# the window settle.
start() {
  (cd "$WORK" && exec "$PROGRAM" "$@") >"$WORK/run.log" 2>&1 &
  E2E_PROG_PID=$!
  E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' 20)
  [ -n "$E2E_WIN" ] || e2e_abort_unmapped "$WORK/run.log"
  # The hint is read before anything else happens to the window.
  FIRST_VARIANT=$(variant)
  e2e_put_help_away
  sleep 0.5
}
stop() {
  e2e_kill_program
  sleep 0.2
}

# --- References: the choice on the command line, no session bus -------------
for scheme in light dark high-contrast; do
  start --color-scheme=$scheme
  shoot "$WORK/$scheme.png"
  case $scheme in
    dark) [ "$FIRST_VARIANT" = dark ] && r=PASS || r=FAIL ;;
    *) [ -z "$FIRST_VARIANT" ] && r=PASS || r=FAIL ;;
  esac
  e2e_check $r "--color-scheme=$scheme: the window's theme variant as it maps" "'$FIRST_VARIANT'"
  stop
done
if cmp -s <(convert "$WORK/light.png" rgb:-) <(convert "$WORK/dark.png" rgb:-) ||
  cmp -s <(convert "$WORK/light.png" rgb:-) <(convert "$WORK/high-contrast.png" rgb:-); then
  e2e_check FAIL "the three schemes look different"
else
  e2e_check PASS "the three schemes look different"
fi
start
looks_like "$WORK/light.png" && r=PASS || r=FAIL
e2e_check $r "with no bus and no theme the program is light"
stop

# --- The session's theme without a portal ------------------------------------
printf 'Net/ThemeName "Adwaita-dark"\n' >"$WORK/xsettingsd.conf"
xsettingsd -c "$WORK/xsettingsd.conf" >"$WORK/xsettingsd.log" 2>&1 &
XSETTINGS_PID=$!
for ((i = 0; i < 50; i++)); do
  grep -q 'Took ownership of selection' "$WORK/xsettingsd.log" 2>/dev/null && break
  sleep 0.1
done
start
looks_like "$WORK/dark.png" && [ "$FIRST_VARIANT" = dark ] && r=PASS || r=FAIL
e2e_check $r "an XSETTINGS theme ending in -dark makes the program dark from the start"
stop
kill "$XSETTINGS_PID" 2>/dev/null
wait "$XSETTINGS_PID" 2>/dev/null
XSETTINGS_PID=""
sleep 0.3
GTK_THEME=Adwaita:dark start
looks_like "$WORK/dark.png" && r=PASS || r=FAIL
e2e_check $r "GTK_THEME=Adwaita:dark makes the program dark"
stop

# --- The desktop portal on a private session bus -------------------------------
export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf
e2e_start_session_bus || exit 1
read_portal() {
  gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.portal.Settings.Read "$1" "$2" 2>&1
}
gsettings set org.gnome.desktop.interface color-scheme prefer-dark
gsettings set org.gnome.desktop.a11y.interface high-contrast false
# The portal starts on its first question, as on a desktop it is already up.
for ((i = 0; i < 50; i++)); do
  read_portal org.freedesktop.appearance color-scheme | grep -q 'uint32 1' && break
  sleep 0.2
done
if read_portal org.freedesktop.appearance color-scheme | grep -q 'uint32 1'; then
  e2e_check PASS "the portal says prefer-dark"
else
  e2e_check FAIL "the portal says prefer-dark" "$(read_portal org.freedesktop.appearance color-scheme)"
fi

start
looks_like "$WORK/dark.png" && [ "$FIRST_VARIANT" = dark ] && r=PASS || r=FAIL
e2e_check $r "prefer-dark: dark from the first frame" "variant as it maps: '$FIRST_VARIANT'"

gsettings set org.gnome.desktop.interface color-scheme default
looks_like "$WORK/light.png" && [ -z "$(variant)" ] && r=PASS || r=FAIL
e2e_check $r "switched to 'default' live: the same pixels as with no portal at all"

gsettings set org.gnome.desktop.a11y.interface high-contrast true
looks_like "$WORK/high-contrast.png" && r=PASS || r=FAIL
e2e_check $r "high contrast switched on live"

# The portal stops (its process ends); the program keeps its look and works.
PORTAL_PID=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.portal.Desktop 2>/dev/null |
  sed -n 's/.*uint32 \([0-9]*\).*/\1/p')
if [ -n "$PORTAL_PID" ] && kill "$PORTAL_PID" 2>/dev/null; then
  sleep 1
  looks_like "$WORK/high-contrast.png" && kill -0 "$E2E_PROG_PID" 2>/dev/null && r=PASS || r=FAIL
  e2e_check $r "the portal stopped: the program keeps its look"
  xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1
  xdotool key F1
  [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 5)" ] && r=PASS || r=FAIL
  e2e_check $r "the portal stopped: the program still answers (F1 opens the help)"
  e2e_put_help_away
else
  e2e_check FAIL "the portal's process is found and stopped" "pid '$PORTAL_PID'"
fi

sleep 1
T0=$(awk '{print $14 + $15}' "/proc/$E2E_PROG_PID/stat")
sleep 2
T1=$(awk '{print $14 + $15}' "/proc/$E2E_PROG_PID/stat")
[ $((T1 - T0)) -le 1 ] && r=PASS || r=FAIL
e2e_check $r "the idle program uses no processor" "$((T1 - T0)) ticks in 2 s"
if [ -s "$WORK/run.log" ]; then
  e2e_check FAIL "nothing on the standard error" "$(head -3 "$WORK/run.log")"
else
  e2e_check PASS "nothing on the standard error"
fi
stop
e2e_stop_session_bus

# --- A portal that never answers -----------------------------------------------
# It holds every question: the program opens light, at once, and File, Exit
# ends it at once and silently (nothing waits for the answer, at the start
# or at the end).
e2e_start_session_bus || exit 1
/usr/bin/python3 "$HERE/mute_portal.py" "$WORK/mute.ready" >"$WORK/mute.log" 2>&1 &
MUTE_PID=$!
for ((i = 0; i < 50; i++)); do [ -e "$WORK/mute.ready" ] && break; sleep 0.1; done
[ -e "$WORK/mute.ready" ] && r=PASS || r=FAIL
e2e_check $r "a portal that never answers holds the portal's name"
start
looks_like "$WORK/light.png" && r=PASS || r=FAIL
e2e_check $r "a portal that never answers: the light look"
xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
if e2e_wait_exit "$E2E_PROG_PID" 3 && [ "$E2E_EXIT_CODE" = 0 ] && [ ! -s "$WORK/run.log" ]; then
  e2e_check PASS "a portal that never answers: File, Exit ends the program at once, silently"
else
  e2e_check FAIL "a portal that never answers: File, Exit ends the program at once, silently" \
    "exit $E2E_EXIT_CODE; $(head -2 "$WORK/run.log")"
fi
E2E_PROG_PID=""
kill "$MUTE_PID" 2>/dev/null
wait "$MUTE_PID" 2>/dev/null

e2e_summary
