#!/usr/bin/env bash
# Whole-program benchmark (bench/README.md): the program against three
# windows of its size, side by side under Xvfb with openbox, at two
# resolutions at once: 96 dpi on a 1280 x 1024 screen and 192 dpi (Xft.dpi)
# on a 2560 x 1600 one, every program on both displays:
#   bare SDL  bare_window, SDL2 + cairo/pango: the reference every ratio is
#             taken against
#   bare XCB  bare_xcb_window, the same window on plain libxcb: the floor
#   GTK 3     gtk3_window, the photograph under a menu bar written with
#             GTK 3 (GDK_SCALE=2 at 192 dpi): a toolkit-built program
# For each it measures exec -> window mapped, exec -> first frame on screen,
# peak memory (VmHWM, once the help window has opened), the X server's growth
# (its resident memory then, less before the exec), the hover (pointer onto
# the USB connector's circle -> its popup's first frame; the other windows
# open a second window of the popup's size instead) and the repeat hover (the
# hidden popup shown again), its thread count and wakeups while idle. See
# first_frame.cpp for how each is seen.
#
# Three rounds of RUNS runs each. Within a run every program runs once on
# every display, one after the other, so that a burst of background load hits
# them alike; the order turns from run to run. The figures are medians over
# all runs; the noise of a ratio is the spread (largest less smallest) of its
# three round medians, and that of a figure the spread of its own. The script
# fails when a goal is missed by more than that noise, or when the idle
# program wakes or keeps a second thread.
#
# Usage: startup_bench.sh [-n RUNS] [-a] [-p] [-r RES] [-c PROGRAM] BUILD_DIR
#   BUILD_DIR holds settings, and bench/bare_window, bench/bare_xcb_window,
#      bench/gtk3_window and bench/first_frame (`make bench` installs SDL2
#      and GTK 3 and builds them).
#   -n RUNS per round (default 5).
#   -r 96 or 192 measures at that resolution only (default both).
#   -c PROGRAM runs another build of the program in the same rounds (an
#      earlier commit's, say) and reports it beside this one: two builds
#      compared side by side, not from two runs of the bench.
#   -a runs the programs on a desktop with an accessibility bus (a private
#      session bus and at-spi2-core's launcher), so that the program loads its
#      accessibility adaptor (and the GTK 3 window its bridge); without it no
#      bus is in reach, whatever the caller's session has.
#   -p runs the programs with the desktop portal (and its GTK back-end) on a
#      private session bus, already up as on a desktop, so that the program
#      asks it for the colour scheme; without -a the accessibility adaptor
#      stays off (NO_AT_BRIDGE), so that the portal's cost is seen alone.
#   -w measures the Wayland row alone (below), none of the X11 displays.
#
# The Wayland row, after the X11 tables: the program natively on a headless
# sway, against bench/bare_wl_window (the floor on Wayland: one wl_shm buffer
# with the main window's first frame in essence), at scale 1 on a 1280 x 1024
# output (96) and at scale 2 on a 2560 x 1600 one (192), measured by
# bench/wl_first_frame from each client's own protocol trace (see there). It
# has no goal: it is reported, never fails the bench, and is skipped, saying
# so, where sway or those two are missing.

set -u

RUNS=5
ROUNDS=3
A11Y=0
PORTAL=0
ONLY=""
OTHER=""
WL_ONLY=0
usage() { echo "usage: $0 [-n RUNS] [-a] [-p] [-r 96|192] [-c PROGRAM] [-w] BUILD_DIR" >&2; exit 2; }
while getopts "n:apr:c:w" opt; do
  case $opt in
    n) RUNS=$OPTARG ;;
    a) A11Y=1 ;;
    p) PORTAL=1 ;;
    r) ONLY=$OPTARG ;;
    c) OTHER=$(realpath "$OPTARG") ;;
    w) WL_ONLY=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
BUILD=$(realpath "$1")
PROGRAM=$BUILD/settings
SDL_BARE=$BUILD/bench/bare_window
XCB_BARE=$BUILD/bench/bare_xcb_window
GTK_WINDOW=$BUILD/bench/gtk3_window
PROBE=$BUILD/bench/first_frame
WL_BARE=$BUILD/bench/bare_wl_window
WL_PROBE=$BUILD/bench/wl_first_frame
for f in "$PROGRAM" "$SDL_BARE" "$XCB_BARE" "$GTK_WINDOW" "$PROBE" ${OTHER:+"$OTHER"}; do
  [ "$WL_ONLY" = 1 ] && [ "$f" != "$PROGRAM" ] && continue
  if [ ! -x "$f" ]; then
    echo "missing $f (bash scripts/install-deps.sh bench, then configure the build again and build" >&2
    echo "settings, bare_window, bare_xcb_window, gtk3_window and first_frame; make bench does all that)" >&2
    exit 2
  fi
done
ASSETS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../assets" && pwd)

# Resolution, screen, the GTK 3 window's scale, and the goals of each
# display: first frame and peak memory (ratios, and below the GTK 3
# window's), new popup and popup shown again (ratios), the X server's growth
# (MB, or - for none).
RESOLUTIONS=()
[ "$ONLY" = "" ] || [ "$ONLY" = 96 ] && RESOLUTIONS+=("96 1280x1024 1 0.80 0.90 1.50 1.20 8")
[ "$ONLY" = "" ] || [ "$ONLY" = 192 ] && RESOLUTIONS+=("192 2560x1600 2 0.80 0.90 1.50 1.20 -")
[ ${#RESOLUTIONS[@]} -gt 0 ] || usage
# The Wayland row's scales: 1 for 96, 2 for 192, with the output's size.
WL_SCALES=()
[ "$ONLY" = "" ] || [ "$ONLY" = 96 ] && WL_SCALES+=("96 1 1280x1024")
[ "$ONLY" = "" ] || [ "$ONLY" = 192 ] && WL_SCALES+=("192 2 2560x1600")
[ "$WL_ONLY" = 1 ] && RESOLUTIONS=()

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$HERE/../tests/e2e/lib.sh"

# Every display's server, window manager and scratch folder, by index; and
# every sway of the Wayland row, its folder and its clients' runtime folder.
D_DISPLAY=() D_TMP=() D_XVFB=() D_WM=()
W_SWAY=() W_SWAY_DIR=() W_DIR=() W_SOCK=() W_IPC=() W_TMP=""
# The Wayland row's helpers (e2e_start_sway, e2e_stop_sway), sourced here so
# that the cleanup has them whenever a sway was started.
# shellcheck source=../tests/e2e/wl_lib.sh
. "$HERE/../tests/e2e/wl_lib.sh"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX") || exit 1
LAUNCHER_PID=""
cleanup() {
  local k
  e2e_kill_program
  for k in "${!D_DISPLAY[@]}"; do
    E2E_TMP=${D_TMP[k]} E2E_XVFB_PID=${D_XVFB[k]} E2E_WM_PID=${D_WM[k]}
    e2e_stop_display
  done
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
  # The portal and its back-end leave with the bus they were started on.
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  for k in "${!W_SWAY[@]}"; do
    E2E_SWAY_PID=${W_SWAY[k]} E2E_SWAY_DIR=${W_SWAY_DIR[k]} E2E_WAYLAND_DIR=${W_DIR[k]}
    e2e_stop_sway
  done
  [ -n "$W_TMP" ] && rm -rf "$W_TMP"
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

unset SDL_VIDEODRIVER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE GDK_SCALE GDK_DPI_SCALE
if [ "$A11Y" = 1 ] || [ "$PORTAL" = 1 ]; then
  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS
fi
[ "$A11Y" = 1 ] && echo "With an accessibility bus: the program loads its adaptor." >&2
if [ "$PORTAL" = 1 ]; then
  if [ ! -x /usr/libexec/xdg-desktop-portal ] || [ ! -x /usr/libexec/xdg-desktop-portal-gtk ]; then
    echo "missing the desktop portal (run scripts/install-deps.sh)" >&2
    exit 2
  fi
  # The GTK back-end reads the desktop's settings as GNOME's do.
  export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf
  [ "$A11Y" = 1 ] || export NO_AT_BRIDGE=1
  echo "With the desktop portal on a private session bus." >&2
fi
PORTAL_UP=0
HELP_TITLE="Instructions for Settings utility"
POPUP_TITLE="USB Connector"

# Per display: where to hover, found once on a run of the program that is
# looked at. The USB connector's circle covers the photograph's 0..105 x
# 176..265 at 96 dpi; the place away from it is on the photograph under no
# circle and no popup. Both grow with the photograph. The other windows'
# second window opens over the left half of their window and hides over the
# right half.
P_ON=() P_OFF=() B_ON=() B_OFF=() POP_SIZE=() D_SCALE=()
setup_display() {
  local k=$1 dpi=$2 screen=$3 scale=$4 w h px py pw ph popup pop_w pop_h
  e2e_start_display "${screen}x24" || return 1
  D_DISPLAY[k]=$DISPLAY D_TMP[k]=$E2E_TMP D_XVFB[k]=$E2E_XVFB_PID D_WM[k]=$E2E_WM_PID D_SCALE[k]=$scale
  # The server's resource database, as xrdb would set it.
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
  if [ "$A11Y" = 1 ] && [ -z "$LAUNCHER_PID" ]; then
    # One accessibility bus, on the session bus: the launcher also announces
    # it on the first display; the programs on the others ask the session bus.
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    LAUNCHER_PID=$!
    local i
    for ((i = 0; i < 50; i++)); do
      xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: && break
      sleep 0.1
    done
  fi
  if [ "$PORTAL" = 1 ] && [ "$PORTAL_UP" = 0 ]; then
    # The portal starts on its first question (its GTK back-end on this
    # display); on a desktop it is up before any program asks. The bus was
    # started before any display, so it is told which one to start them on.
    local i
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.UpdateActivationEnvironment \
      "{'DISPLAY': '$DISPLAY', 'XDG_CURRENT_DESKTOP': 'GNOME', 'GSETTINGS_BACKEND': 'dconf'}" >/dev/null ||
      return 1
    for ((i = 0; i < 100; i++)); do
      gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
        -m org.freedesktop.portal.Settings.Read org.freedesktop.appearance color-scheme 2>/dev/null |
        grep -q uint32 && break
      sleep 0.1
    done
    if [ "$i" = 100 ]; then
      echo "the desktop portal did not answer" >&2
      return 1
    fi
    PORTAL_UP=1
  fi
  w=${screen%x*} h=${screen#*x}
  xdotool mousemove 5 $((h - 5))
  e2e_start_program "$PROGRAM" "$E2E_TMP/setup.log" || { cat "$E2E_TMP/setup.log" >&2; return 1; }
  if HELP=$(e2e_wait_window "^$HELP_TITLE\$" 5); then
    xdotool windowclose "$HELP" 2>/dev/null
    sleep 0.3
  fi
  e2e_screenshot "$E2E_TMP/setup.png"
  if ! read -r px py pw ph < <(e2e_photo_bounds "$E2E_WIN" "$E2E_TMP/setup.png"); then
    echo "the photograph is not on the screen at $dpi dpi" >&2
    return 1
  fi
  P_ON[k]="$((px + 52 * pw / 600)),$((py + 220 * ph / 500))"
  P_OFF[k]="$((px + 300 * pw / 600)),$((py + 470 * ph / 500))"
  popup=""
  for try in 1 2 3; do
    [ -n "$popup" ] && break
    # shellcheck disable=SC2086  # "x y" is meant to split
    xdotool mousemove ${P_OFF[k]/,/ } sleep 0.3 mousemove ${P_ON[k]/,/ }
    popup=$(e2e_wait_window "^$POPUP_TITLE\$" 3)
  done
  [ -n "$popup" ] || { echo "no popup on the USB connector's circle at $dpi dpi" >&2; return 1; }
  read -r _ _ pop_w pop_h < <(e2e_client_geometry "$popup")
  POP_SIZE[k]="${pop_w}x${pop_h}"
  xdotool mousemove 5 $((h - 5))
  e2e_kill_program
  B_ON[k]="$((w / 4)),$((h / 2))"
  B_OFF[k]="$((w * 3 / 4)),$((h / 2))"
}

# The columns of a measurement's line, in the order of the files below.
FIELDS="map_ms first_frame_ms peak_kb hover_ms rehover_ms threads idle_wakeups server_kb"
# One measurement on display k; appends "map frame peak_kb hover rehover
# threads wakeups server_kb" to the file named by $2. A run that fails is run
# once more (a busy machine now and then loses a pointer motion), and counts
# only when that one succeeds.
measure() {
  local k=$1 out=$2 name=$3 close=$4 on=$5 off=$6 popup=$7
  shift 7
  local line try
  for try in 1 2; do
    if line=$(DISPLAY=${D_DISPLAY[k]} "$PROBE" --name "$name" --settle 1000 --close "$close" --hover "$on" \
      --away "$off" --popup "$popup" --repeats 3 --server "${D_XVFB[k]}" -- "$@"); then
      break
    fi
    echo "run of $* failed (try $try): $line" >&2
    [ "$try" = 2 ] && return 1
  done
  echo "$line" | awk -v fields="$FIELDS" '{
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    n = split(fields, f, " ")
    for (i = 1; i <= n; i++) {
      if (!(f[i] in v)) { print "first_frame did not give " f[i] > "/dev/stderr"; exit 1 }
      printf "%s%s", v[f[i]], (i < n ? " " : "\n")
    } }' >>"$out"
}
# Arguments: display index, file, program.
measure_program() { measure "$1" "$2" Setup "$HELP_TITLE" "${P_ON[$1]}" "${P_OFF[$1]}" "$POPUP_TITLE" "$3"; }
measure_sdl() {
  measure "$1" "$2" "Bare" "" "${B_ON[$1]}" "${B_OFF[$1]}" "Bare popup" "$SDL_BARE" "Bare" --second "${POP_SIZE[$1]}"
}
measure_xcb() {
  measure "$1" "$2" "Bare XCB" "" "${B_ON[$1]}" "${B_OFF[$1]}" "Bare XCB popup" \
    "$XCB_BARE" "Bare XCB" --second "${POP_SIZE[$1]}"
}
# The GTK 3 window at the display's scale. Without -a it runs without the
# accessibility bridge, as the program runs without its adaptor: no bus is
# in reach, and the bridge would otherwise start a session bus of its own.
measure_gtk() {
  local args=("$1" "$2" "GTK 3" "" "${B_ON[$1]}" "${B_OFF[$1]}" "GTK 3 popup"
    "$GTK_WINDOW" "GTK 3" --assets "$ASSETS" --second "${POP_SIZE[$1]}")
  if [ "$A11Y" = 1 ]; then
    GDK_SCALE=${D_SCALE[$1]} measure "${args[@]}"
  else
    GDK_SCALE=${D_SCALE[$1]} NO_AT_BRIDGE=1 measure "${args[@]}"
  fi
}

# The programs measured, by column of the tables: this build, the other
# build (-c), the bare XCB window, the GTK 3 window and the bare SDL window.
KINDS=(program)
[ -n "$OTHER" ] && KINDS+=(other)
KINDS+=(xcb gtk sdl)
measure_kind() {
  local k=$1 kind=$2 out=$3
  case $kind in
    program) measure_program "$k" "$out" "$PROGRAM" ;;
    other) measure_program "$k" "$out" "$OTHER" ;;
    xcb) measure_xcb "$k" "$out" ;;
    gtk) measure_gtk "$k" "$out" ;;
    sdl) measure_sdl "$k" "$out" ;;
  esac
}

for k in "${!RESOLUTIONS[@]}"; do
  read -r dpi screen scale _ <<<"${RESOLUTIONS[k]}"
  setup_display "$k" "$dpi" "$screen" "$scale" || exit 1
  mkdir -p "$SCRATCH/$k"
done
# One run of each first, not counted: it brings the libraries and fonts into
# the page cache so that the first counted run is not an outlier.
for k in "${!RESOLUTIONS[@]}"; do
  for kind in "${KINDS[@]}"; do measure_kind "$k" "$kind" /dev/null || exit 1; done
done
# The order turns from one run to the next, displays and programs alike: a
# program started just after another (on either display) meets the server
# and the window manager still tidying up after that one, and no program is
# to meet that more often than the others.
NK=${#KINDS[@]}
ND=${#RESOLUTIONS[@]}
n=0
for ((r = 1; r <= ROUNDS; r++)); do
  for ((i = 1; i <= RUNS; i++)); do
    for ((dk = 0; dk < ND; dk++)); do
      k=$(((dk + n) % ND))
      for ((j = 0; j < NK; j++)); do
        kind=${KINDS[(j + n) % NK]}
        measure_kind "$k" "$kind" "$SCRATCH/$k/$kind.$r" || exit 1
      done
    done
    n=$((n + 1))
    [ "$ND" -gt 0 ] && printf '\rround %d of %d, run %d of %d' "$r" "$ROUNDS" "$i" "$RUNS" >&2
  done
done
echo >&2

# Median of one column of a file.
median() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Largest value of one column of a file.
largest() { cut -d' ' -f"$2" "$1" | sort -n | tail -n1; }

CPU=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
echo "Machine: $CPU, $(nproc) processors, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo); $(uname -sr)"
if [ "$ND" -gt 0 ]; then
  echo "Xvfb + openbox; medians of $((ROUNDS * RUNS)) runs each ($ROUNDS rounds of $RUNS, interleaved);"
  echo "ratios against the bare SDL window; noise: the spread of the settings ratio's $ROUNDS round medians"
  echo "(of the settings figure's own, in MB, for the X server's growth)."
  [ -n "$OTHER" ] && echo "other: $OTHER, in the same rounds."
fi
failed=0
# The ratio of a column of kind's files to ref's, with its noise. Prints
# "ratio noise", or "- -" when ref's figure is 0 in a round. Arguments:
# display index (or the Wayland row's folder), kind, ref, column.
ratio() {
  local k=$1 kind=$2 ref=$3 col=$4 figures="" r
  for ((r = 1; r <= ROUNDS; r++)); do
    figures+="$(median "$SCRATCH/$k/$kind.$r" "$col") $(median "$SCRATCH/$k/$ref.$r" "$col") "
  done
  awk -v p="$(median "$SCRATCH/$k/$kind.all" "$col")" -v b="$(median "$SCRATCH/$k/$ref.all" "$col")" \
    -v figures="$figures" 'BEGIN {
    n = split(figures, f, " ")
    if (b == 0) { print "- -"; exit }
    for (i = 1; i < n; i += 2) {
      if (f[i + 1] == 0) { print "- -"; exit }
      r = f[i] / f[i + 1]
      if (i == 1 || r < lo) lo = r
      if (i == 1 || r > hi) hi = r
    }
    printf "%.4f %.4f\n", p / b, hi - lo }'
}
# The spread of a figure's round medians. Arguments: display index, kind, column.
spread() {
  local k=$1 kind=$2 col=$3 r medians=""
  for ((r = 1; r <= ROUNDS; r++)); do medians+="$(median "$SCRATCH/$k/$kind.$r" "$col") "; done
  awk -v m="$medians" 'BEGIN { n = split(m, v, " "); lo = v[1]; hi = v[1]
    for (i = 2; i <= n; i++) { if (v[i] < lo) lo = v[i]; if (v[i] > hi) hi = v[i] }
    print hi - lo }'
}
two() { if [ "$1" = - ]; then echo -; else printf '%.2f' "$1"; fi; }
declare -A HEADING=([program]=settings [other]=other [xcb]="bare XCB" [gtk]="GTK 3" [sdl]="bare SDL")
# The kinds that have a ratio column of their own besides the program's.
RATIO_KINDS=()
for kind in "${KINDS[@]}"; do
  case $kind in program | sdl) ;; *) RATIO_KINDS+=("$kind") ;; esac
done
for k in "${!RESOLUTIONS[@]}"; do
  read -r dpi screen scale g_frame g_peak g_hover g_rehover g_server <<<"${RESOLUTIONS[k]}"
  for kind in "${KINDS[@]}"; do cat "$SCRATCH/$k/$kind".[0-9]* >"$SCRATCH/$k/$kind.all"; done
  echo
  echo "$dpi dpi, $screen; popup \"$POPUP_TITLE\" ${POP_SIZE[k]}, the other windows' second window the same size;"
  echo "the GTK 3 window at GDK_SCALE=$scale."
  line=$(printf '%-24s' "")
  for kind in "${KINDS[@]}"; do line+=$(printf ' %9s' "${HEADING[$kind]}"); done
  line+=$(printf ' %6s %6s' ratio noise)
  for kind in "${RATIO_KINDS[@]}"; do line+=$(printf ' %8s' "${HEADING[$kind]}"); done
  echo "$line  goal"
  # Arguments: label, column, unit divisor, what the goal is (ratio;
  # below-gtk: a ratio, and below the GTK 3 window's figure; mb: the
  # program's own figure, whose noise column is then its spread in MB; none),
  # the goal (- for none).
  row() {
    local label=$1 col=$2 div=$3 how=$4 goal=${5:--} kind line rp np rg ng ro v spreadv verdict="" text=""
    line=$(printf '%-24s' "$label")
    for kind in "${KINDS[@]}"; do
      line+=$(awk -v v="$(median "$SCRATCH/$k/$kind.all" "$col")" -v d="$div" 'BEGIN {printf " %9.1f", v / d}')
    done
    read -r rp np < <(ratio "$k" program sdl "$col")
    if [ "$how" = mb ]; then
      spreadv=$(spread "$k" program "$col")
      np=$(awk -v s="$spreadv" -v d="$div" 'BEGIN {print s / d}')
    fi
    line+=$(printf ' %6s %6s' "$(two "$rp")" "$(two "$np")")
    for kind in "${RATIO_KINDS[@]}"; do
      read -r ro _ < <(ratio "$k" "$kind" sdl "$col")
      line+=$(printf ' %8s' "$(two "$ro")")
    done
    case $how in
      ratio | below-gtk)
        text=$goal
        if [ "$rp" != - ] && awk -v r="$rp" -v n="$np" -v g="$goal" 'BEGIN {exit !(r <= g + n)}'; then
          verdict=met
        else
          verdict=MISSED
        fi
        if [ "$how" = below-gtk ]; then
          # Against the GTK 3 window's figure of the same rounds, with that
          # ratio's own noise.
          text="$goal, < GTK 3"
          read -r rg ng < <(ratio "$k" program gtk "$col")
          if [ "$rg" = - ] || ! awk -v r="$rg" -v n="$ng" 'BEGIN {exit !(r <= 1 + n)}'; then
            verdict="MISSED (x$(two "$rg") of GTK 3's)"
          fi
        fi
        ;;
      mb)
        [ "$goal" = - ] && goal=""
        [ -z "$goal" ] && text=- || text="$goal MB"
        v=$(median "$SCRATCH/$k/program.all" "$col")
        if [ -z "$goal" ]; then
          verdict=""
        elif awk -v v="$v" -v s="$spreadv" -v g="$goal" 'BEGIN {exit !(v <= (g * 1024) + s)}'; then
          verdict=met
        else
          verdict=MISSED
        fi
        ;;
    esac
    [[ $verdict == MISSED* ]] && failed=1
    printf '%s  %-14s %s\n' "$line" "${text:--}" "$verdict"
  }
  row "mapped (ms)" 1 1 none
  row "first frame (ms)" 2 1 below-gtk "$g_frame"
  row "peak memory (MB)" 3 1024 below-gtk "$g_peak"
  row "hover, new popup (ms)" 4 1 ratio "$g_hover"
  row "hover, shown again (ms)" 5 1 ratio "$g_rehover"
  row "X server growth (MB)" 8 1024 mb "$g_server"
  # The idle figures: the largest of every run, and only the program's are
  # goals.
  for what in "threads once started:6:1" "wakeups in 1 s idle:7:0"; do
    IFS=: read -r label col goal <<<"$what"
    line=$(printf '%-24s' "$label")
    for kind in "${KINDS[@]}"; do line+=$(printf ' %9s' "$(largest "$SCRATCH/$k/$kind.all" "$col")"); done
    line+=$(printf ' %6s %6s' "" "")
    for kind in "${RATIO_KINDS[@]}"; do line+=$(printf ' %8s' ""); done
    if [ "$(largest "$SCRATCH/$k/program.all" "$col")" = "$goal" ]; then verdict=met; else
      verdict=MISSED
      failed=1
    fi
    printf '%s  %-14s %s\n' "$line" "$goal" "$verdict"
  done
done
# --- The Wayland row ---------------------------------------------------------
# The program natively on a headless sway (pixman), against the bare wl_shm
# window, at each scale of WL_SCALES. Each client runs twice in every run:
# with its protocol trace, which gives the first frame (wl_first_frame), and
# without, which gives the map alone; the difference of the maps is what the
# trace costs. The kinds are measured in turn, their order turning from run
# to run as above. The row has no goal and never fails the bench: a run that
# fails twice is left out, and a row that cannot be measured says why.
WL_FIELDS="map_ms first_frame_ms peak_kb threads idle_wakeups"
WL_KINDS=(wprog wbare wprog_n wbare_n)
# One measurement of a kind on sway k, appended to the file $3.
wl_measure() {
  local k=$1 kind=$2 out=$3 line try name program trace=()
  case $kind in
    wprog | wprog_n) name=Setup program=$PROGRAM ;;
    *) name="Bare wl_shm" program=$WL_BARE ;;
  esac
  [[ $kind == *_n ]] && trace=(--no-trace)
  for try in 1 2; do
    if line=$(env -u DISPLAY XDG_RUNTIME_DIR="${W_DIR[k]}" WAYLAND_DISPLAY="${W_SOCK[k]}" "$WL_PROBE" \
      --name "$name" --swaysock "${W_IPC[k]}" "${trace[@]}" -- "$program") && [[ $line == map_ms=* ]]; then
      break
    fi
    echo "Wayland run of $kind failed (try $try): $line" >&2
    [ "$try" = 2 ] && return 1
  done
  echo "$line" | awk -v fields="$WL_FIELDS" '{
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    n = split(fields, f, " ")
    for (i = 1; i <= n; i++) printf "%s%s", v[f[i]], (i < n ? " " : "\n") }' >>"$out"
}
wayland_row() {
  local missing="" f k dk j r i n=0 kind dpi scale screen
  command -v sway >/dev/null || missing+=" sway"
  command -v swaymsg >/dev/null || missing+=" swaymsg"
  for f in "$PROGRAM" "$WL_BARE" "$WL_PROBE"; do [ -x "$f" ] || missing+=" $f"; done
  if [ -n "$missing" ]; then
    echo
    echo "Wayland row skipped: missing$missing (scripts/install-deps.sh, then build bare_wl_window and wl_first_frame)."
    return 0
  fi
  # sway runs as an unprivileged user when the bench runs as root: its
  # folders lie in one that others may traverse.
  W_TMP=$(mktemp -d "${TMPDIR:-/tmp}/bench-wl.XXXXXX") || return 0
  for k in "${!WL_SCALES[@]}"; do
    read -r dpi scale screen <<<"${WL_SCALES[k]}"
    E2E_TMP=$W_TMP E2E_SWAY_PID=""
    if ! e2e_start_sway "$scale" "$screen" >&2; then
      echo
      echo "Wayland row skipped: sway did not start at scale $scale."
      return 0
    fi
    W_SWAY[k]=$E2E_SWAY_PID W_SWAY_DIR[k]=$E2E_SWAY_DIR W_DIR[k]=$E2E_WAYLAND_DIR
    W_SOCK[k]=$E2E_WAYLAND_DISPLAY W_IPC[k]=$E2E_SWAYSOCK
    mkdir -p "$SCRATCH/wl$k"
  done
  # One run of each, not counted: the page cache.
  for k in "${!WL_SCALES[@]}"; do
    for kind in "${WL_KINDS[@]}"; do wl_measure "$k" "$kind" /dev/null >/dev/null; done
  done
  local nk=${#WL_KINDS[@]} nd=${#WL_SCALES[@]}
  for ((r = 1; r <= ROUNDS; r++)); do
    for ((i = 1; i <= RUNS; i++)); do
      for ((dk = 0; dk < nd; dk++)); do
        k=$(((dk + n) % nd))
        for ((j = 0; j < nk; j++)); do
          kind=${WL_KINDS[(j + n) % nk]}
          touch "$SCRATCH/wl$k/$kind.$r"
          wl_measure "$k" "$kind" "$SCRATCH/wl$k/$kind.$r"
        done
      done
      n=$((n + 1))
      printf '\rWayland: round %d of %d, run %d of %d' "$r" "$ROUNDS" "$i" "$RUNS" >&2
    done
  done
  echo >&2
  local version
  version=$(sway --version 2>/dev/null | awk '{print $3}')
  echo
  echo "Wayland: headless sway ${version:-?} (pixman), the program natively; medians of $((ROUNDS * RUNS)) runs each"
  echo "($ROUNDS rounds of $RUNS, interleaved with the scales and the kinds); ratios against the bare wl_shm window;"
  echo "noise: the spread of the ratio's $ROUNDS round medians. First frame: the client's first commit of a"
  echo "buffer of its maximised size, from its own protocol trace (WAYLAND_DEBUG); no goal."
  for k in "${!WL_SCALES[@]}"; do
    read -r dpi scale screen <<<"${WL_SCALES[k]}"
    local wk="wl$k" empty=0
    for kind in "${WL_KINDS[@]}"; do
      cat "$SCRATCH/$wk/$kind".[0-9]* >"$SCRATCH/$wk/$kind.all"
      [ -s "$SCRATCH/$wk/$kind.all" ] || empty=1
      for ((r = 1; r <= ROUNDS; r++)); do [ -s "$SCRATCH/$wk/$kind.$r" ] || empty=1; done
    done
    echo
    echo "$dpi: scale $scale, a $screen output."
    if [ "$empty" = 1 ]; then
      echo "  not measured: a kind has no run that succeeded in a round (above, the failures)."
      continue
    fi
    printf '%-28s %9s %12s %6s %6s\n' "" settings "bare wl_shm" ratio noise
    # Arguments: label, kind of the program, kind of the bare window,
    # column, unit divisor.
    wl_row() {
      local rp np a b
      a=$(median "$SCRATCH/$wk/$2.all" "$4")
      b=$(median "$SCRATCH/$wk/$3.all" "$4")
      read -r rp np < <(ratio "$wk" "$2" "$3" "$4")
      awk -v a="$a" -v b="$b" -v d="$5" -v l="$1" -v rp="$(two "$rp")" -v np="$(two "$np")" \
        'BEGIN { printf "%-28s %9.1f %12.1f %6s %6s\n", l, a / d, b / d, rp, np }'
    }
    wl_row "mapped (ms)" wprog wbare 1 1
    wl_row "first frame (ms)" wprog wbare 2 1
    wl_row "peak memory (MB)" wprog wbare 3 1024
    wl_row "mapped, untraced (ms)" wprog_n wbare_n 1 1
    wl_row "peak memory, untraced (MB)" wprog_n wbare_n 3 1024
    local tp tb
    tp=$(awk -v a="$(median "$SCRATCH/$wk/wprog.all" 1)" -v b="$(median "$SCRATCH/$wk/wprog_n.all" 1)" \
      'BEGIN { printf "%+.1f", a - b }')
    tb=$(awk -v a="$(median "$SCRATCH/$wk/wbare.all" 1)" -v b="$(median "$SCRATCH/$wk/wbare_n.all" 1)" \
      'BEGIN { printf "%+.1f", a - b }')
    printf '%-28s %9s %12s\n' "the trace's cost (ms)" "$tp" "$tb"
    printf '%-28s %9s %12s\n' "threads once started" "$(largest "$SCRATCH/$wk/wprog.all" 4)" \
      "$(largest "$SCRATCH/$wk/wbare.all" 4)"
    printf '%-28s %9s %12s\n' "wakeups in 1 s idle" "$(largest "$SCRATCH/$wk/wprog.all" 5)" \
      "$(largest "$SCRATCH/$wk/wbare.all" 5)"
  done
  echo
  echo "(the trace's cost: the median map traced less the median map untraced; it weighs on both first frames)"
}
# Reported only: whatever it finds, the bench's verdict is the X11 tables'.
wayland_row
[ "$failed" = 0 ] || echo "a goal was missed (above, MISSED)" >&2
exit $failed
