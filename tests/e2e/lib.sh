# shellcheck shell=bash disable=SC2034  # E2E_* variables are read by the scripts that source this
# Shell library for the end-to-end tests: a virtual X server with a real
# window manager, windows found by name, their geometry and frame, screenshots
# and their pixels, and processes waited for with a time limit.
#
# Source it from bash. Every function prefixes its name with e2e_; results are
# printed on standard output, failures return non-zero.
#
# The window manager is openbox unless E2E_WM names another: i3 (a tiling
# one, with the tests' own i3.config beside this file).

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_WM=${E2E_WM:-openbox}
E2E_TMP=""
E2E_XVFB_PID=""
E2E_WM_PID=""
# Extra arguments for Xvfb, split on spaces as given (e.g. "-extension
# MIT-SHM" for a server without shared memory).
E2E_XVFB_ARGS=${E2E_XVFB_ARGS:-}
E2E_PASSED=0
E2E_FAILED=0

# Starts Xvfb on a free display number with the window manager (E2E_WM) on
# it and exports DISPLAY. Xvfb also gets E2E_XVFB_ARGS.
# Argument: the screen as WIDTHxHEIGHTxDEPTH (default 1280x800x24).
e2e_start_display() {
  local screen=${1:-1280x800x24}
  case "$E2E_WM" in
    openbox | i3) ;;
    *)
      echo "e2e: unknown window manager E2E_WM=$E2E_WM (openbox or i3)" >&2
      return 1
      ;;
  esac
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX") || return 1
  local -a extra=()
  read -r -a extra <<<"$E2E_XVFB_ARGS"
  # -displayfd makes the server pick a free display number and tell us which.
  Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp -noreset "${extra[@]}" \
    9>"$E2E_TMP/displayfd" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$E2E_TMP/displayfd" ] && break
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  local num
  num=$(head -n1 "$E2E_TMP/displayfd" 2>/dev/null | tr -dc '0-9')
  if [ -z "$num" ]; then
    echo "e2e: Xvfb did not start:" >&2
    cat "$E2E_TMP/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$num"
  unset WAYLAND_DISPLAY

  # The window manager reads its configuration from a private folder, so a
  # developer's own settings (theme, key bindings) do not change what the
  # tests see: openbox then falls back to the system's rc.xml, and i3 reads
  # the tests' own. i3 keeps its socket under XDG_RUNTIME_DIR, here in the
  # scratch folder, which goes with the run.
  mkdir -p "$E2E_TMP/config"
  if [ "$E2E_WM" = i3 ]; then
    mkdir -m 0700 "$E2E_TMP/run"
    XDG_CONFIG_HOME="$E2E_TMP/config" XDG_RUNTIME_DIR="$E2E_TMP/run" \
      i3 -c "$E2E_LIB_DIR/i3.config" >"$E2E_TMP/$E2E_WM.log" 2>&1 &
  else
    XDG_CONFIG_HOME="$E2E_TMP/config" openbox --sm-disable >"$E2E_TMP/$E2E_WM.log" 2>&1 &
  fi
  E2E_WM_PID=$!
  for ((i = 0; i < 100; i++)); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    kill -0 "$E2E_WM_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "e2e: $E2E_WM did not start:" >&2
  cat "$E2E_TMP/$E2E_WM.log" >&2
  return 1
}

# Stops the window manager and the X server and removes the scratch folder.
e2e_stop_display() {
  local pid
  for pid in "$E2E_WM_PID" "$E2E_XVFB_PID"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  E2E_WM_PID=""
  E2E_XVFB_PID=""
  [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
  E2E_TMP=""
}

# Waits until a viewable window whose name matches the regular expression
# exists and prints its id. Arguments: name regex, timeout in seconds.
# NOTE: one search per try, not xdotool's own --sync wait: a search walks the
# whole window tree, and a window that goes meanwhile (a frame the window
# manager destroys as another window hides) ends that xdotool with an X error.
e2e_wait_window() {
  local name=$1 limit=${2:-10} w end
  end=$((SECONDS + limit))
  while :; do
    w=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}

# Like e2e_wait_window, but gives up as soon as the process that should show
# the window has ended. Arguments: pid, name regex, timeout in seconds.
e2e_wait_window_of() {
  local pid=$1 name=$2 limit=${3:-10} i w state
  for ((i = 0; i < limit * 10; i++)); do
    w=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    { [ -z "$state" ] || [ "$state" = Z ]; } && return 1
    sleep 0.1
  done
  return 1
}

# Prints the ids of the viewable windows whose names match (maybe none),
# leaving out the frames i3 draws around windows, which carry names too.
e2e_find_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"i3-frame"' || echo "$w"
  done
}

# Prints a window's client area as "x y width height" in screen coordinates.
e2e_client_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ {x = $NF}
    /Absolute upper-left Y:/ {y = $NF}
    /^ *Width:/ {w = $NF}
    /^ *Height:/ {h = $NF}
    END {if (w == "") exit 1; print x, y, w, h}'
}

# Prints the frame the window manager drew around a window as
# "left top right bottom" (0 0 0 0 for a window without a frame).
e2e_frame_extents() {
  local v
  v=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [ -n "$v" ]; then
    # The property's order is left, right, top, bottom.
    echo "$v" | awk -F, '{print $1, $3, $2, $4}'
    return
  fi
  # i3 does not say: its frame is the window's parent, and the window sits
  # inside it. A window whose parent is the root has no frame.
  local parent x y w h pw ph
  parent=$(xwininfo -children -id "$1" 2>/dev/null | awk '
    /Root window id:/ {root = $4}
    /Parent window id:/ {parent = $4}
    END {if (parent != root) print parent}')
  if [ -z "$parent" ]; then
    echo "0 0 0 0"
    return
  fi
  read -r x y w h < <(xwininfo -id "$1" | awk '
    /Relative upper-left X:/ {x = $NF}
    /Relative upper-left Y:/ {y = $NF}
    /^ *Width:/ {w = $NF}
    /^ *Height:/ {h = $NF}
    END {print x, y, w, h}')
  read -r pw ph < <(xwininfo -id "$parent" | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w, h}')
  echo "$x $y $((pw - w - x)) $((ph - h - y))"
}

# Prints a window's outer bounds (frame included) as "x y width height".
e2e_outer_geometry() {
  local x y w h l t r b
  read -r x y w h < <(e2e_client_geometry "$1") || return 1
  read -r l t r b < <(e2e_frame_extents "$1")
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Prints the work area of the current desktop as "x y width height": the
# whole screen when the window manager names none (i3, without a bar).
e2e_workarea() {
  local v
  v=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | awk -F', *' '{print $1, $2, $3, $4}')
  if [ -n "$v" ]; then
    echo "$v"
    return
  fi
  xwininfo -root | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print 0, 0, w, h}'
}

# Under i3: prints how i3 holds a window, "floating" or "tiled", from its
# layout tree; fails under another window manager or for a window i3 does
# not manage.
e2e_i3_placement() {
  [ "$E2E_WM" = i3 ] || return 1
  i3-msg -t get_tree 2>/dev/null | python3 -c '
import json, sys
want = int(sys.argv[1], 0)
def walk(node, floating):
    if node.get("window") == want:
        print("floating" if floating else "tiled")
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)
sys.exit(1)' "$1"
}

# Records what the desktop learns of a window that belongs to the main one:
# WM_TRANSIENT_FOR names the main window, its type is the given one, and
# under i3 it floats. Arguments: the window, the main window, the type
# (DIALOG, UTILITY), what the window is (for the checks' names).
e2e_check_secondary() {
  local win=$1 main=$2 type=$3 what=$4 owner got placed
  owner=$(xprop -id "$win" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
  if [ -n "$owner" ] && [ "$((owner))" = "$((main))" ]; then
    e2e_check PASS "the $what belongs to the main window"
  else
    e2e_check FAIL "the $what belongs to the main window" "WM_TRANSIENT_FOR: ${owner:-none}"
  fi
  got=$(xprop -id "$win" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= *//p')
  if [ "$got" = "_NET_WM_WINDOW_TYPE_$type" ]; then
    e2e_check PASS "the $what is of type $type"
  else
    e2e_check FAIL "the $what is of type $type" "${got:-no type}"
  fi
  [ "$E2E_WM" = i3 ] || return 0
  placed=$(e2e_i3_placement "$win")
  if [ "$placed" = floating ]; then
    e2e_check PASS "i3 floats the $what"
  else
    e2e_check FAIL "i3 floats the $what" "i3 holds it: ${placed:-not at all}"
  fi
}

# The keys with which the window manager asks the active window to close.
e2e_close_keys() {
  if [ "$E2E_WM" = i3 ]; then echo super+shift+q; else echo alt+F4; fi
}

# Prints the window manager's state atoms of a window, one line.
e2e_wm_state() {
  xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= *//p'
}

# Screenshot of the whole screen into a PNG file.
e2e_screenshot() {
  import -silent -window root "$1"
}

# Prints the photograph's top-left corner on the screen as "x y": centred on
# the main window's outer width; its top is the first dark row of a column
# near its left edge, which the centred header line above it does not reach.
# Arguments: the main window, a screenshot of the screen.
e2e_photo_origin() {
  local win=$1 shot=$2 cx cy cw ch fl ft fr fb px py
  read -r cx cy cw ch < <(e2e_client_geometry "$win") || return 1
  read -r fl ft fr fb < <(e2e_frame_extents "$win")
  px=$((cx + (cw + fl + fr - 600) / 2))
  py=$(convert "$shot" -crop "1x$((ch))+$((px + 5))+$((cy + 22))" +repage -depth 8 gray:- | od -An -v -tu1 |
    awk -v y0=$((cy + 22)) '{for (i = 1; i <= NF; i++) { if ($i < 200) { print y0 + n; exit } n++ }}')
  [ -n "$py" ] || return 1
  echo "$px $py"
}

# Prints the photograph's bounds on the screen as "x y width height", from a
# screenshot with no other window over the main window: its rows are the
# longest run of rows of the client area that are not all white (the menu bar
# and the header line above it are short runs), its columns the non-white
# ones in those rows. Arguments: the main window, the screenshot.
e2e_photo_bounds() {
  local win=$1 shot=$2 cx cy cw ch
  read -r cx cy cw ch < <(e2e_client_geometry "$win") || return 1
  e2e_photo_bounds_in "$shot" "$cx" "$cy" "$cw" "$ch"
}

# The same, from the client area's place in the screenshot, "x y w h" in its
# pixels (where no X window tells it: a Wayland compositor's).
# Arguments: the screenshot, x, y, w, h.
e2e_photo_bounds_in() {
  local shot=$1 cx=$2 cy=$3 cw=$4 ch=$5 top height box
  read -r top height < <(
    convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage -colorspace gray \
      -scale "1x${ch}!" -depth 8 gray:- | od -An -v -tu1 |
      awk '{ for (i = 1; i <= NF; i++) {
               if ($i < 255) { if (!run) start = n; run++; if (run > best) { best = run; bstart = start } }
               else run = 0
               n++ } }
           END { if (best) print bstart, best }')
  [ -n "${height:-}" ] || return 1
  # The trim box of the band against its white corners: "WxH+X+Y".
  box=$(convert "$shot" -crop "${cw}x${height}+${cx}+$((cy + top))" +repage -fuzz 10% -format '%@' info:)
  [[ $box =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+[0-9]+$ ]] || return 1
  echo "$((cx + BASH_REMATCH[2])) $((cy + top)) ${BASH_REMATCH[1]} $height"
}

# The pull-up jumper's popup, in a screenshot at 96 dpi. The shunt is the
# drawing's dark red: which side of the 43 x 18 drawing it covers (left,
# right, middle or none), by the middle of its pixels (it spans two of the
# three pins). Arguments: screenshot, the drawing's corner.
e2e_shunt_side() {
  convert "$1" -crop "43x18+$2+$3" +repage -depth 8 rgb:- | od -An -v -tu1 |
    awk '{for (i = 1; i <= NF; i++) v[n++] = $i}
      END {
        count = 0; sum = 0
        for (p = 0; p < n / 3; p++) {
          r = v[p * 3]; g = v[p * 3 + 1]; b = v[p * 3 + 2]
          if (r > 100 && g < 40 && b < 40) { count++; sum += p % 43 }
        }
        if (count < 20) print "none"; else if (sum / count < 20) print "left"; else if (sum / count > 22) print "right"
        else print "middle"
      }'
}

# Which of its three option buttons carries the dark dot in its mark: 0, 1,
# 2 or none. Arguments: screenshot, the popup's client corner.
e2e_checked_option() {
  local shot=$1 qx=$2 qy=$3 i hex
  for i in 0 1 2; do
    hex=$(convert "$shot" -format "%[hex:p{$((qx + 48 + 6)),$((qy + 72 + 16 * i + 8))}]" info:)
    if [ $((16#${hex:0:2})) -lt 80 ]; then
      echo "$i"
      return
    fi
  done
  echo none
}

# Prints "r g b" (decimal) for each pixel of an image file.
# Arguments: file, then x y pairs.
e2e_pixels() {
  local file=$1 fmt=""
  shift
  while [ $# -ge 2 ]; do
    fmt+="%[hex:p{$1,$2}]\n"
    shift 2
  done
  convert "$file" -format "$fmt" info: 2>/dev/null |
    while read -r hex; do
      [ -n "$hex" ] && echo "$((16#${hex:0:2})) $((16#${hex:2:2})) $((16#${hex:4:2}))"
    done
}

# The largest difference of one channel between two "r g b" colours.
e2e_color_diff() {
  local r1 g1 b1 r2 g2 b2
  read -r r1 g1 b1 <<<"$1"
  read -r r2 g2 b2 <<<"$2"
  local d m=0
  for d in $((r1 - r2)) $((g1 - g2)) $((b1 - b2)); do
    ((d < 0)) && d=$((-d))
    ((d > m)) && m=$d
  done
  echo "$m"
}

# Waits for a child process of this shell to end and sets E2E_EXIT_CODE to its
# exit status; sets it to "timeout" and returns 1 when the process is still
# running after the limit. Call it directly, not in $(...): only this shell
# can collect its own child's status. Arguments: pid, timeout in seconds.
E2E_EXIT_CODE=""
e2e_wait_exit() {
  local pid=$1 limit=${2:-10} i state
  for ((i = 0; i <= limit * 20; i++)); do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    # An ended child stays a zombie until it is waited for.
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$pid"
      E2E_EXIT_CODE=$?
      return 0
    fi
    ((i < limit * 20)) && sleep 0.05
  done
  E2E_EXIT_CODE=timeout
  return 1
}

# The program under test: E2E_PROG_PID while it runs (empty once it has been
# waited for), E2E_WIN its main window.
E2E_PROG_PID=""
E2E_WIN=""

# Prints the absolute path of the program a test script was given, or says how
# to call the script and returns 2. Arguments: the script's $0, then its own.
e2e_program_argument() {
  local script=$1
  shift
  if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $script PATH_TO_SETTINGS (an executable)" >&2
    return 2
  fi
  realpath "$1"
}

# Ends the program under test at once if it still runs.
e2e_kill_program() {
  if [ -n "$E2E_PROG_PID" ] && kill -0 "$E2E_PROG_PID" 2>/dev/null; then
    kill -9 "$E2E_PROG_PID" 2>/dev/null
    wait "$E2E_PROG_PID" 2>/dev/null
  fi
  E2E_PROG_PID=""
}

# Whatever way the script ends, the program, the session bus with its
# clients, the window manager and the X server end with it; an interrupt ends
# the script.
e2e_cleanup() {
  e2e_kill_program
  # A native Wayland desktop's, when wl_lib.sh is sourced too.
  if declare -F e2e_wl_cleanup >/dev/null; then e2e_wl_cleanup; fi
  e2e_stop_session_bus
  e2e_stop_mute_bus
  e2e_stop_weston
  e2e_stop_display
}
e2e_trap_cleanup() {
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

# Puts the help window away with its close box, as it opens by itself over
# the photograph (Esc there would start the tour). Waits for it at most 5 s.
e2e_put_help_away() {
  local help
  help=$(e2e_wait_window '^Instructions for Settings utility$' 5)
  [ -n "$help" ] && xdotool windowclose "$help" 2>/dev/null
  sleep 0.3
}

# Starts the program in the scratch folder on the virtual display, its output
# in a log, and waits for its "Setup" window. Sets E2E_PROG_PID and E2E_WIN;
# returns 1 when no window mapped in time. Arguments: program, log file,
# timeout in seconds.
e2e_start_program() {
  local program=$1 log=$2 limit=${3:-20}
  (cd "$E2E_TMP" && exec "$program") >"$log" 2>&1 &
  E2E_PROG_PID=$!
  E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' "$limit")
  [ -n "$E2E_WIN" ]
}

# Records that the "Setup" window did not map, with the program's output, and
# ends the script. Argument: the program's log file.
e2e_abort_unmapped() {
  e2e_check FAIL 'the "Setup" window maps' "no window; program output:"
  sed 's/^/    /' "$1"
  e2e_summary
  exit 1
}

# Waits for the program under test to end and records whether it ended with
# code 0; one still running after the time limit is killed. Arguments: what
# should have ended it (the check reads "WHAT ends the program with exit code
# 0"), timeout in seconds.
e2e_expect_exit_zero() {
  local what=$1 limit=${2:-10} code
  e2e_wait_exit "$E2E_PROG_PID" "$limit"
  code=$E2E_EXIT_CODE
  if [ "$code" = timeout ]; then
    e2e_kill_program
    e2e_check FAIL "$what ends the program" "still running after $limit s"
  elif [ "$code" = 0 ]; then
    e2e_check PASS "$what ends the program with exit code 0"
  else
    e2e_check FAIL "$what ends the program with exit code 0" "exit code $code"
  fi
  E2E_PROG_PID=""
}

# Chooses File, Exit from the keyboard in the main window, as a user would
# after clicking it, and records whether the program ended with code 0.
# Arguments: the main window, timeout in seconds.
e2e_file_exit() {
  local win=$1 limit=${2:-10}
  xdotool windowactivate --sync "$win" 2>/dev/null
  sleep 0.2
  xdotool key --clearmodifiers alt+f
  sleep 0.3
  xdotool key e
  e2e_expect_exit_zero "File, Exit" "$limit"
}

# Records whether the program printed no X error. Argument: its log file.
e2e_expect_no_x_error() {
  if grep -q "X Error\|X error" "$1"; then
    e2e_check FAIL "no X error is printed" "$(grep -m3 "X Error\|X error" "$1")"
  else
    e2e_check PASS "no X error is printed"
  fi
}

# Records one check. Arguments: PASS or FAIL (or a status 0 / non-zero), the
# check's name, and optional detail.
e2e_check() {
  local result=$1 name=$2 detail=${3:-}
  if [ "$result" = PASS ] || [ "$result" = 0 ]; then
    E2E_PASSED=$((E2E_PASSED + 1))
    echo "PASS: $name${detail:+ ($detail)}"
  else
    E2E_FAILED=$((E2E_FAILED + 1))
    echo "FAIL: $name${detail:+ ($detail)}"
  fi
}

# Prints the summary line and returns non-zero when any check failed.
e2e_summary() {
  echo "$E2E_PASSED passed, $E2E_FAILED failed"
  [ "$E2E_FAILED" -eq 0 ]
}

# --- A Wayland desktop: weston with XWayland ----------------------------------

E2E_WESTON_PID=""
E2E_WESTON_DIR=""
E2E_WAYLAND_DISPLAY=""
E2E_XWAYLAND_DISPLAY=""

# Prints "pid start-time" for each process whose parent is the given pid (from
# /proc, so that no process tools are needed).
e2e_children() {
  local parent=$1 f stat pid
  local -a fields
  for f in /proc/[0-9]*/stat; do
    { stat=$(<"$f"); } 2>/dev/null || continue
    pid=${stat%% *}
    # The fields after the command's name, which may itself hold spaces:
    # state, parent, ... and the start time 19 further on.
    read -r -a fields <<<"${stat##*) }"
    [ "${fields[1]}" = "$parent" ] && echo "$pid ${fields[19]}"
  done
}

# Whether a process runs (a zombie has ended) and is the one that started at
# the given time, not a later one given the same id. Arguments: pid, start.
e2e_running_since() {
  local stat
  { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 1
  local -a fields
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] && [ "${fields[19]}" = "$2" ]
}

# The scratch folder (made if there is none yet) and a fresh runtime folder
# for a weston (E2E_WESTON_DIR, its clients' XDG_RUNTIME_DIR), with the
# name of its socket there (E2E_WAYLAND_DISPLAY).
e2e_new_weston_dir() {
  if [ -z "$E2E_TMP" ]; then
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX") || return 1
  fi
  E2E_WESTON_DIR=$(mktemp -d "$E2E_TMP/weston.XXXXXX") || return 1
  chmod 0700 "$E2E_WESTON_DIR"
  E2E_WAYLAND_DISPLAY=wayland-e2e
}

# Starts weston with XWayland, its socket in a private runtime folder (mode
# 0700, as an XDG_RUNTIME_DIR must be), and waits until XWayland answers on
# the X display weston chose for it. Sets E2E_WESTON_PID, E2E_WESTON_DIR (the
# XDG_RUNTIME_DIR its clients need), E2E_WAYLAND_DISPLAY and
# E2E_XWAYLAND_DISPLAY (":N"). Arguments: the back-end and its options, e.g.
# --backend=headless-backend.so --width=1280 --height=800. weston sees the
# caller's environment: its x11 back-end opens the caller's DISPLAY.
e2e_start_weston() {
  e2e_new_weston_dir || return 1
  local log="$E2E_WESTON_DIR/weston.log"
  # No weston.ini of the developer's, and no locked screen when a slow run
  # sits idle. XWayland starts on the first X client; weston names its
  # display as soon as it listens there.
  XDG_RUNTIME_DIR="$E2E_WESTON_DIR" env -u WAYLAND_DISPLAY weston "$@" --xwayland \
    --socket="$E2E_WAYLAND_DISPLAY" --no-config --idle-time=0 --log="$log" \
    >"$E2E_WESTON_DIR/weston.out" 2>&1 &
  E2E_WESTON_PID=$!
  local i num=""
  for ((i = 0; i < 200; i++)); do
    num=$(sed -n 's/.*xserver listening on display :\([0-9][0-9]*\).*/\1/p' "$log" 2>/dev/null | head -n1)
    [ -n "$num" ] && [ -S "$E2E_WESTON_DIR/$E2E_WAYLAND_DISPLAY" ] && break
    num=""
    kill -0 "$E2E_WESTON_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$num" ]; then
    echo "e2e: weston did not start with XWayland:" >&2
    cat "$log" "$E2E_WESTON_DIR/weston.out" >&2 2>/dev/null
    return 1
  fi
  E2E_XWAYLAND_DISPLAY=":$num"
  # The first X client makes weston start XWayland: wait until it answers.
  local end=$((SECONDS + 15))
  while [ "$SECONDS" -lt "$end" ]; do
    timeout 5 xdpyinfo -display "$E2E_XWAYLAND_DISPLAY" >/dev/null 2>&1 && return 0
    kill -0 "$E2E_WESTON_PID" 2>/dev/null || break
    sleep 0.2
  done
  echo "e2e: XWayland does not answer on $E2E_XWAYLAND_DISPLAY:" >&2
  cat "$log" "$E2E_WESTON_DIR/weston.out" >&2 2>/dev/null
  return 1
}

# Stops weston, then whatever it started (XWayland, its shell's helpers) that
# outlives it, each by its process id, and removes its runtime folder.
e2e_stop_weston() {
  [ -n "$E2E_WESTON_PID" ] || return 0
  local kids pid start i
  kids=$(e2e_children "$E2E_WESTON_PID")
  kill "$E2E_WESTON_PID" 2>/dev/null
  # weston is this shell's child: it stays a zombie until waited for.
  local state
  for ((i = 0; i < 100; i++)); do
    state=$(awk '{print $3}' "/proc/$E2E_WESTON_PID/stat" 2>/dev/null)
    { [ -z "$state" ] || [ "$state" = Z ]; } && break
    sleep 0.05
  done
  [ "$i" -eq 100 ] && kill -9 "$E2E_WESTON_PID" 2>/dev/null
  wait "$E2E_WESTON_PID" 2>/dev/null
  while read -r pid start; do
    [ -n "$pid" ] || continue
    e2e_running_since "$pid" "$start" || continue
    kill "$pid" 2>/dev/null
    for ((i = 0; i < 40; i++)); do
      e2e_running_since "$pid" "$start" || break
      sleep 0.05
    done
    e2e_running_since "$pid" "$start" && kill -9 "$pid" 2>/dev/null
  done <<<"$kids"
  [ -n "$E2E_WESTON_DIR" ] && rm -rf "$E2E_WESTON_DIR"
  [ "${E2E_WAYLAND_DIR:-}" = "$E2E_WESTON_DIR" ] && E2E_WAYLAND_DIR=""
  E2E_WESTON_PID=""
  E2E_WESTON_DIR=""
  E2E_WAYLAND_DISPLAY=""
  E2E_XWAYLAND_DISPLAY=""
}

# A picture of the screen made of the given windows' own pictures, each at its
# place, the later on top: XWayland keeps no picture of its root window, so
# `import -window root` fails there. Arguments: PNG file, the screen as
# WIDTHxHEIGHT, then window ids.
e2e_screenshot_windows() {
  local file=$1 size=$2 w x y cw ch
  local -a layers=()
  shift 2
  for w in "$@"; do
    read -r x y cw ch < <(e2e_client_geometry "$w") || return 1
    import -silent -window "$w" "$file.$w.png" || return 1
    layers+=("$file.$w.png" -geometry "+$x+$y" -composite)
  done
  convert -size "$size" xc:gray50 "${layers[@]}" "$file"
  local rc=$?
  for w in "$@"; do rm -f "$file.$w.png"; done
  return "$rc"
}

# --- Session buses: a private one, and one that never answers -------------------

E2E_BUS_PID=""
E2E_BUS_ADDRESS=""
E2E_MUTE_BUS_PID=""
E2E_MUTE_BUS_ADDRESS=""
E2E_MUTE_BUS_VARIABLE=""
E2E_MUTE_BUS_LOG=""

# Prints "pid start-time" for every process under the given one, children
# before their own children.
e2e_descendants() {
  local pid start
  while read -r pid start; do
    [ -n "$pid" ] || continue
    echo "$pid $start"
    e2e_descendants "$pid"
  done < <(e2e_children "$1")
}

# Ends each process of a list of "pid start-time" lines that still runs as
# the process it was: politely, then, 2 s on, for good.
e2e_end_processes() {
  local list=$1 pid start i left
  while read -r pid start; do
    [ -n "$pid" ] && e2e_running_since "$pid" "$start" && kill "$pid" 2>/dev/null
  done <<<"$list"
  for ((i = 0; i < 40; i++)); do
    left=""
    while read -r pid start; do
      [ -n "$pid" ] && e2e_running_since "$pid" "$start" && left=1 && break
    done <<<"$list"
    [ -z "$left" ] && break
    sleep 0.05
  done
  while read -r pid start; do
    [ -n "$pid" ] && e2e_running_since "$pid" "$start" && kill -9 "$pid" 2>/dev/null
  done <<<"$list"
  # Those that are this shell's children are collected, so that none is
  # left a zombie.
  while read -r pid start; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
  done <<<"$list"
  return 0
}

# Starts a private session bus: a dbus-daemon of its own, with the session
# configuration (so that it starts a service such as the desktop portal on
# its first question, with the environment this shell has now) or with the
# configuration file given, listening on a socket in the scratch folder.
# Exports DBUS_SESSION_BUS_ADDRESS; sets E2E_BUS_PID and E2E_BUS_ADDRESS.
# e2e_stop_session_bus (and e2e_cleanup) stops it. Argument: optional
# configuration file.
e2e_start_session_bus() {
  local config=${1:-} i
  if [ -n "$E2E_BUS_PID" ]; then
    echo "e2e: a session bus runs already ($E2E_BUS_ADDRESS)" >&2
    return 1
  fi
  if [ -z "$E2E_TMP" ]; then
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX") || return 1
  fi
  local dir
  dir=$(mktemp -d "$E2E_TMP/bus.XXXXXX") || return 1
  local -a how=(--session)
  [ -n "$config" ] && how=(--config-file="$config")
  # The daemon writes its address once it listens.
  dbus-daemon "${how[@]}" --nofork --nopidfile --address="unix:dir=$dir" --print-address=3 \
    3>"$dir/address" >"$dir/daemon.log" 2>&1 &
  E2E_BUS_PID=$!
  for ((i = 0; i < 100; i++)); do
    [ -s "$dir/address" ] && break
    kill -0 "$E2E_BUS_PID" 2>/dev/null || break
    sleep 0.05
  done
  E2E_BUS_ADDRESS=$(head -n1 "$dir/address" 2>/dev/null)
  if [ -z "$E2E_BUS_ADDRESS" ]; then
    echo "e2e: the session bus did not start:" >&2
    cat "$dir/daemon.log" >&2
    kill "$E2E_BUS_PID" 2>/dev/null
    wait "$E2E_BUS_PID" 2>/dev/null
    E2E_BUS_PID=""
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
}

# Stops the private session bus. Its clients (a portal and its back-end, a
# screen reader, the accessibility bus's launcher) and whatever the bus
# started for them would outlive it: each is ended first, by its process id,
# as the bus knows it, and with what runs under it; the program under test is
# left to e2e_kill_program. Unsets DBUS_SESSION_BUS_ADDRESS if it still names
# this bus.
e2e_stop_session_bus() {
  [ -n "$E2E_BUS_PID" ] || return 0
  local name pid stat list=""
  local -a fields
  for name in $(timeout 5 dbus-send --bus="$E2E_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.ListNames 2>/dev/null | sed -n 's/.*string "\(:[0-9.]*\)".*/\1/p'); do
    pid=$(timeout 5 dbus-send --bus="$E2E_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '/uint32/ {print $2}')
    [ -n "$pid" ] || continue
    [ "$pid" = "${E2E_PROG_PID:-}" ] || [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
    { stat=$(<"/proc/$pid/stat"); } 2>/dev/null || continue
    read -r -a fields <<<"${stat##*) }"
    list+="$pid ${fields[19]}"$'\n'
    list+=$(e2e_descendants "$pid")$'\n'
  done
  list+=$(e2e_descendants "$E2E_BUS_PID")
  e2e_end_processes "$list"
  kill "$E2E_BUS_PID" 2>/dev/null
  wait "$E2E_BUS_PID" 2>/dev/null
  [ "${DBUS_SESSION_BUS_ADDRESS:-}" = "$E2E_BUS_ADDRESS" ] && unset DBUS_SESSION_BUS_ADDRESS
  E2E_BUS_PID=""
  E2E_BUS_ADDRESS=""
}

# The accessibility bus, as a desktop session starts it: at-spi2-core's
# launcher, on the session bus already started, announces it on the screen
# (AT_SPI_BUS); this waits at most 5 s for that. Sets E2E_A11Y_PID;
# e2e_stop_accessibility_bus stops it (as does the session bus's stop, which
# ends every client of the bus). Argument: the launcher's log file.
E2E_A11Y_PID=""
e2e_start_accessibility_bus() {
  local i
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$1" 2>&1 &
  E2E_A11Y_PID=$!
  for ((i = 0; i < 50; i++)); do
    xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: && break
    sleep 0.1
  done
}
e2e_stop_accessibility_bus() {
  if [ -n "$E2E_A11Y_PID" ]; then
    kill "$E2E_A11Y_PID" 2>/dev/null
    wait "$E2E_A11Y_PID" 2>/dev/null
  fi
  E2E_A11Y_PID=""
}

# Starts a session bus that never answers: a stand-in, as no real bus can be
# made to hang at will. A process (mute_bus.py) listens on a socket in the
# scratch folder, takes every connection and then says nothing, not even in
# the authentication that opens a connection: what a client meets when the
# desktop's bus is stuck. Each connection taken is a line of
# E2E_MUTE_BUS_LOG. Exports the address in the variable named (default
# DBUS_SESSION_BUS_ADDRESS); sets E2E_MUTE_BUS_PID and E2E_MUTE_BUS_ADDRESS.
# Argument: optional variable name (e.g. AT_SPI_BUS_ADDRESS).
e2e_start_mute_bus() {
  local variable=${1:-DBUS_SESSION_BUS_ADDRESS} i
  if [ -n "$E2E_MUTE_BUS_PID" ]; then
    echo "e2e: a mute bus runs already ($E2E_MUTE_BUS_ADDRESS)" >&2
    return 1
  fi
  if [ -z "$E2E_TMP" ]; then
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX") || return 1
  fi
  local dir
  dir=$(mktemp -d "$E2E_TMP/mute.XXXXXX") || return 1
  E2E_MUTE_BUS_LOG="$dir/accepted"
  : >"$E2E_MUTE_BUS_LOG"
  /usr/bin/python3 "$E2E_LIB_DIR/mute_bus.py" "$dir/socket" "$dir/ready" "$E2E_MUTE_BUS_LOG" \
    >"$dir/mute.log" 2>&1 &
  E2E_MUTE_BUS_PID=$!
  for ((i = 0; i < 100; i++)); do
    [ -e "$dir/ready" ] && break
    kill -0 "$E2E_MUTE_BUS_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -e "$dir/ready" ]; then
    echo "e2e: the mute bus did not start:" >&2
    cat "$dir/mute.log" >&2
    e2e_stop_mute_bus
    return 1
  fi
  E2E_MUTE_BUS_ADDRESS="unix:path=$dir/socket"
  E2E_MUTE_BUS_VARIABLE=$variable
  export "$variable=$E2E_MUTE_BUS_ADDRESS"
}

# Stops the mute bus and unsets the variable it was given in, if that still
# names it.
e2e_stop_mute_bus() {
  [ -n "$E2E_MUTE_BUS_PID" ] || return 0
  kill "$E2E_MUTE_BUS_PID" 2>/dev/null
  wait "$E2E_MUTE_BUS_PID" 2>/dev/null
  if [ -n "$E2E_MUTE_BUS_VARIABLE" ] && [ "${!E2E_MUTE_BUS_VARIABLE:-}" = "$E2E_MUTE_BUS_ADDRESS" ]; then
    unset "$E2E_MUTE_BUS_VARIABLE"
  fi
  E2E_MUTE_BUS_PID=""
  E2E_MUTE_BUS_ADDRESS=""
  E2E_MUTE_BUS_VARIABLE=""
}
