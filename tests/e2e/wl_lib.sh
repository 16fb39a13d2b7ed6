# shellcheck shell=bash disable=SC2034  # E2E_* variables are read by the scripts that source this
# Shell library for the end-to-end tests on a native Wayland desktop: a
# headless sway with one output, a pointer and a keyboard on its seat
# (wl_input), its windows found by app_id or title with their place on the
# screen, and screenshots; and a headless weston that renders, for pictures
# under a second compositor.
#
# Source it from bash after lib.sh. Like lib.sh, every function prefixes its
# name with e2e_, prints results on standard output and returns non-zero on
# failure; e2e_cleanup (so e2e_trap_cleanup) also stops what these start.
#
# Who runs what: sway refuses to run as root. A test run by root starts it as
# an unprivileged user of its own, E2E_SWAY_USER (made once with useradd),
# whose runtime folder lies in the scratch folder. Clients, the program under
# test among them, may stay root: root reaches that user's sockets. A test run
# by another user runs sway as itself.
#
# wl_input is found through E2E_WL_INPUT (CMake sets it on the e2e tests).

E2E_SWAY_USER=${E2E_SWAY_USER:-settings-e2e}
E2E_SWAY_PID=""
E2E_SWAY_DIR=""
E2E_WAYLAND_DIR=""
E2E_SWAYSOCK=""
# The output layout's size in logical pixels, "WxH": what wl_input's
# absolute motion spans.
E2E_LAYOUT_SIZE=""
E2E_WL_INPUT=${E2E_WL_INPUT:-}
E2E_WL_INPUT_PID=""
E2E_WL_INPUT_DIR=""
E2E_WL_INPUT_IN=""
E2E_WL_INPUT_OUT=""
# Seconds to wait for wl_input's answer to one command (its own sleep aside).
E2E_WL_INPUT_TIMEOUT=${E2E_WL_INPUT_TIMEOUT:-10}

# Runs a command as a client of the Wayland compositor started last (sway or
# the native weston): its runtime folder and socket, and no X display. Not
# for a process put in the background whose id matters: a function run with
# & is a subshell of its own, whose id is not the command's (see
# e2e_start_wayland_program).
e2e_on_wayland() {
  env -u DISPLAY XDG_RUNTIME_DIR="$E2E_WAYLAND_DIR" WAYLAND_DISPLAY="$E2E_WAYLAND_DISPLAY" "$@"
}

# Starts a client of the compositor started last in the scratch folder, its
# output in a log, as the program under test: sets E2E_PROG_PID, which
# e2e_kill_program and e2e_cleanup end. Arguments: program, log file, then
# the program's own. Extra environment goes before, as in
# "VAR=value e2e_start_wayland_program ...".
e2e_start_wayland_program() {
  local program=$1 log=$2
  shift 2
  (
    e2e_wl_input_close_fds
    cd "$E2E_TMP" && exec env -u DISPLAY XDG_RUNTIME_DIR="$E2E_WAYLAND_DIR" \
      WAYLAND_DISPLAY="$E2E_WAYLAND_DISPLAY" "$program" "$@"
  ) >"$log" 2>&1 &
  E2E_PROG_PID=$!
}

# Makes sure the unprivileged user that runs sway for root exists, and that it
# can reach the scratch folder: the folder becomes traversable (not readable)
# by others, and each folder above it must already be.
e2e_sway_user_ready() {
  if ! getent passwd "$E2E_SWAY_USER" >/dev/null; then
    # Two tests at once may both try; what counts is that it exists after.
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      --user-group "$E2E_SWAY_USER" 2>/dev/null
    getent passwd "$E2E_SWAY_USER" >/dev/null || {
      echo "e2e: could not make the user $E2E_SWAY_USER for sway" >&2
      return 1
    }
  fi
  chmod o+x "$E2E_TMP" || return 1
  local d
  d=$(dirname "$E2E_TMP")
  while [ "$d" != / ]; do
    if ! setpriv --reuid="$E2E_SWAY_USER" --regid="$E2E_SWAY_USER" --clear-groups test -x "$d"; then
      echo "e2e: $E2E_SWAY_USER cannot reach $d (set TMPDIR to a folder others may traverse)" >&2
      return 1
    fi
    d=$(dirname "$d")
  done
}

# Starts sway on the headless back-end with one output, HEADLESS-1, of the
# given size in pixels and scale, and a configuration of its own (title bars,
# no bar, no wallpaper, no key bindings, no XWayland, focus only by clicking
# or by command), then waits until its output is up. Exports
# E2E_WAYLAND_DISPLAY, E2E_WAYLAND_DIR (the clients' XDG_RUNTIME_DIR),
# E2E_SWAYSOCK and E2E_LAYOUT_SIZE (logical: the size over the scale); sets
# E2E_SWAY_PID. Arguments: scale (default 1), size as WxH (default 1280x800).
e2e_start_sway() {
  local scale=${1:-1} size=${2:-1280x800} i
  if [ -n "$E2E_SWAY_PID" ]; then
    echo "e2e: sway runs already" >&2
    return 1
  fi
  if [ -z "$E2E_TMP" ]; then
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX") || return 1
  fi
  E2E_SWAY_DIR=$(mktemp -d "$E2E_TMP/sway.XXXXXX") || return 1
  local run="$E2E_SWAY_DIR/run" log="$E2E_SWAY_DIR/sway.log" config="$E2E_SWAY_DIR/sway.config"
  mkdir -m 0700 "$run" || return 1
  local -a as_user=()
  if [ "$(id -u)" = 0 ]; then
    e2e_sway_user_ready || return 1
    chmod 0711 "$E2E_SWAY_DIR"
    chown "$E2E_SWAY_USER:" "$run" || return 1
    as_user=(setpriv --reuid="$E2E_SWAY_USER" --regid="$E2E_SWAY_USER" --clear-groups)
  fi
  # The title bar's font is named so that its height does not hang on the
  # machine's default monospace font.
  cat >"$config" <<EOF
output HEADLESS-1 resolution $size scale $scale position 0 0
xwayland disable
font pango:DejaVu Sans 10
default_border normal
default_floating_border normal
focus_follows_mouse no
mouse_warping none
EOF
  chmod 0644 "$config"
  # Only what sway needs: none of the developer's environment (a running
  # desktop's WAYLAND_DISPLAY would make wlroots nest in it).
  (cd "$run" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$run" XDG_CONFIG_HOME="$run" \
    XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 sway -c "$config") >"$log" 2>&1 &
  E2E_SWAY_PID=$!
  E2E_WAYLAND_DIR=$run
  local sock="" ipc=""
  for ((i = 0; i < 200; i++)); do
    kill -0 "$E2E_SWAY_PID" 2>/dev/null || break
    ipc="$run/sway-ipc.$(stat -c %u "$run").$E2E_SWAY_PID.sock"
    sock=$(find "$run" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' 2>/dev/null | head -n1)
    if [ -n "$sock" ] && [ -S "$ipc" ]; then
      E2E_LAYOUT_SIZE=$(swaymsg -s "$ipc" -r -t get_outputs 2>/dev/null | /usr/bin/python3 -c '
import json, sys
outs = [o for o in json.load(sys.stdin) if o.get("active")]
if outs:
    print("%dx%d" % (max(o["rect"]["x"] + o["rect"]["width"] for o in outs),
                     max(o["rect"]["y"] + o["rect"]["height"] for o in outs)))' 2>/dev/null)
      [ -n "$E2E_LAYOUT_SIZE" ] && break
    fi
    sleep 0.05
  done
  if [ -z "$E2E_LAYOUT_SIZE" ]; then
    echo "e2e: sway did not start:" >&2
    cat "$log" >&2
    e2e_stop_sway
    return 1
  fi
  export E2E_WAYLAND_DISPLAY=$sock E2E_WAYLAND_DIR E2E_SWAYSOCK=$ipc E2E_LAYOUT_SIZE
}

# Stops sway (and anything it started), each by its process id, and removes
# its folder in the scratch folder.
e2e_stop_sway() {
  [ -n "$E2E_SWAY_PID" ] || return 0
  local list stat
  local -a fields
  list=$(e2e_descendants "$E2E_SWAY_PID")
  if { stat=$(<"/proc/$E2E_SWAY_PID/stat"); } 2>/dev/null; then
    read -r -a fields <<<"${stat##*) }"
    e2e_end_processes "$E2E_SWAY_PID ${fields[19]}"
  fi
  e2e_end_processes "$list"
  wait "$E2E_SWAY_PID" 2>/dev/null
  if [ "$E2E_WAYLAND_DIR" = "$E2E_SWAY_DIR/run" ]; then
    E2E_WAYLAND_DIR=""
    E2E_WAYLAND_DISPLAY=""
  fi
  [ -n "$E2E_SWAY_DIR" ] && rm -rf "$E2E_SWAY_DIR"
  E2E_SWAY_PID=""
  E2E_SWAY_DIR=""
  E2E_SWAYSOCK=""
  E2E_LAYOUT_SIZE=""
}

# swaymsg against the sway started here. Arguments: swaymsg's own.
e2e_swaymsg() {
  swaymsg -s "$E2E_SWAYSOCK" "$@"
}

# Prints sway's windows whose app_id or title matches the (Python) regular
# expression, one a line: "ID X Y W H APP_ID TITLE" (APP_ID "-" if none), in
# the tree's order. X Y W H is the window's own area in layout (logical)
# coordinates, inside sway's border and title bar: the container's rect
# moved by its window_rect. A client that draws shadows outside its window
# geometry has its surface's origin further up and left by their width.
e2e_sway_windows() {
  e2e_swaymsg -r -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, re, sys
want = re.compile(sys.argv[1])
def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        app, name = node.get("app_id") or "", node.get("name") or ""
        if want.search(app) or want.search(name):
            r, w = node["rect"], node["window_rect"]
            print(node["id"], r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"], app or "-", name)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}

# Waits for a window whose app_id or title matches and prints its area as
# "X Y W H" (see e2e_sway_windows) once it is the same over two reads a
# tenth of a second apart: right after a window maps, sway reports it at 0,0
# until it has laid it out. Arguments: regex, timeout in seconds (default 10).
e2e_sway_window() {
  local want=$1 limit=${2:-10} end last="" now id x y w h
  end=$((SECONDS + limit))
  while :; do
    now=""
    if read -r id x y w h _ < <(e2e_sway_windows "$want") && [ "$w" -gt 0 ] && [ "$h" -gt 0 ]; then
      now="$x $y $w $h"
    fi
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      echo "$now"
      return 0
    fi
    last=$now
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# Starts wl_input on sway's seat: one virtual pointer and one virtual
# keyboard that last until e2e_wl_input_stop, fed through a FIFO. Waits until
# it answers. Arguments: wl_input's own after --extent (e.g. --layout de).
e2e_wl_input_start() {
  if [ -z "$E2E_WL_INPUT" ] || [ ! -x "$E2E_WL_INPUT" ]; then
    echo "e2e: E2E_WL_INPUT must name the wl_input program (got '${E2E_WL_INPUT}')" >&2
    return 1
  fi
  if [ -n "$E2E_WL_INPUT_PID" ]; then
    echo "e2e: wl_input runs already" >&2
    return 1
  fi
  E2E_WL_INPUT_DIR=$(mktemp -d "$E2E_TMP/wl_input.XXXXXX") || return 1
  mkfifo "$E2E_WL_INPUT_DIR/in" "$E2E_WL_INPUT_DIR/out" || return 1
  # Both ends are opened read-write here, which does not wait for the other
  # side: a wl_input that fails to start cannot leave the shell stuck. The
  # shell's ends are not wl_input's own.
  exec {E2E_WL_INPUT_IN}<>"$E2E_WL_INPUT_DIR/in" {E2E_WL_INPUT_OUT}<>"$E2E_WL_INPUT_DIR/out"
  (
    e2e_wl_input_close_fds
    exec env -u DISPLAY XDG_RUNTIME_DIR="$E2E_WAYLAND_DIR" WAYLAND_DISPLAY="$E2E_WAYLAND_DISPLAY" \
      "$E2E_WL_INPUT" --extent "$E2E_LAYOUT_SIZE" "$@"
  ) <"$E2E_WL_INPUT_DIR/in" >"$E2E_WL_INPUT_DIR/out" 2>"$E2E_WL_INPUT_DIR/log" &
  E2E_WL_INPUT_PID=$!
  # Its first answer comes once both devices are on the seat.
  e2e_wl_input sleep 0
}

# Sends wl_input one command (the arguments, joined by spaces; see wl_input.c
# for the commands) and waits for its "ok": by then the compositor has the
# events. Prints the reason and returns 1 on an error, a silence of
# E2E_WL_INPUT_TIMEOUT seconds (plus the command's own sleep) or its end.
e2e_wl_input() {
  local cmd="$*" line limit=$E2E_WL_INPUT_TIMEOUT
  if [ -z "$E2E_WL_INPUT_PID" ]; then
    echo "e2e: wl_input does not run ($cmd)" >&2
    return 1
  fi
  [[ $cmd =~ ^sleep\ +([0-9]+) ]] && limit=$((limit + BASH_REMATCH[1] / 1000 + 1))
  echo "$cmd" >&"$E2E_WL_INPUT_IN"
  if ! read -r -t "$limit" -u "$E2E_WL_INPUT_OUT" line; then
    if kill -0 "$E2E_WL_INPUT_PID" 2>/dev/null; then
      echo "e2e: wl_input gave no answer to '$cmd' in $limit s" >&2
    else
      echo "e2e: wl_input ended before answering '$cmd':" >&2
      cat "$E2E_WL_INPUT_DIR/log" >&2
    fi
    return 1
  fi
  [ "$line" = ok ] && return 0
  echo "e2e: wl_input: '$cmd': $line" >&2
  return 1
}

# Ends wl_input: "quit" makes it release what it holds and take its devices
# off the seat; one that does not end in 5 s is killed.
e2e_wl_input_stop() {
  [ -n "$E2E_WL_INPUT_PID" ] || return 0
  kill -0 "$E2E_WL_INPUT_PID" 2>/dev/null && E2E_WL_INPUT_TIMEOUT=5 e2e_wl_input quit
  if ! e2e_wait_exit "$E2E_WL_INPUT_PID" 5; then
    kill -9 "$E2E_WL_INPUT_PID" 2>/dev/null
    wait "$E2E_WL_INPUT_PID" 2>/dev/null
  fi
  e2e_wl_input_close_fds
  E2E_WL_INPUT_PID=""
  E2E_WL_INPUT_IN=""
  E2E_WL_INPUT_OUT=""
}

# Closes this shell's ends of wl_input's FIFOs, if open. A process started
# in the background inherits them: one that held the input's end would keep
# wl_input from ever seeing its end (e2e_start_wayland_program closes them).
e2e_wl_input_close_fds() {
  [ -n "$E2E_WL_INPUT_IN" ] && exec {E2E_WL_INPUT_IN}>&-
  [ -n "$E2E_WL_INPUT_OUT" ] && exec {E2E_WL_INPUT_OUT}>&-
  return 0
}

# Moves the pointer to the layout's bottom-right corner, out of the way of a
# screenshot: sway draws it into the output's picture, which grim takes.
e2e_wl_park_pointer() {
  e2e_wl_input move $((${E2E_LAYOUT_SIZE%x*} - 1)) $((${E2E_LAYOUT_SIZE#*x} - 1))
}

# Screenshot of sway's output, or of an area of the layout, into a PNG file.
# The picture has the output's pixels: an area at scale 2 comes out twice
# its logical size. Arguments: file, then optional X Y W H in layout
# (logical) coordinates.
e2e_grim() {
  local file=$1
  shift
  if [ $# -eq 4 ]; then
    e2e_on_wayland grim -g "$1,$2 $3x$4" "$file"
  else
    e2e_on_wayland grim "$file"
  fi
}

# Starts weston on its headless back-end, rendering with pixman, with no
# XWayland, a runtime folder and a socket of its own, and with --debug, which
# is what lets weston-screenshooter take a picture. Weston's headless seat
# has no pointer and no keyboard, and weston offers no virtual ones: use it
# for pictures, sway for input. Sets what e2e_start_weston sets (bar
# E2E_XWAYLAND_DISPLAY) and exports E2E_WAYLAND_DISPLAY and E2E_WAYLAND_DIR;
# e2e_stop_weston stops it. Arguments: size as WxH (default 1280x800),
# scale (default 1).
e2e_start_weston_native() {
  local size=${1:-1280x800} scale=${2:-1} i
  e2e_new_weston_dir || return 1
  local log="$E2E_WESTON_DIR/weston.log"
  # No panel: weston places a maximised window under its panel or not
  # depending on whether the panel was up yet; without one, always at the
  # output's corner. Nothing else of a developer's weston.ini.
  printf '[shell]\npanel-position=none\n' >"$E2E_WESTON_DIR/weston.ini"
  XDG_RUNTIME_DIR="$E2E_WESTON_DIR" env -u WAYLAND_DISPLAY -u DISPLAY weston --backend=headless-backend.so \
    --use-pixman --width="${size%x*}" --height="${size#*x}" --scale="$scale" --debug \
    --socket="$E2E_WAYLAND_DISPLAY" --config="$E2E_WESTON_DIR/weston.ini" --idle-time=0 --log="$log" \
    >"$E2E_WESTON_DIR/weston.out" 2>&1 &
  E2E_WESTON_PID=$!
  # The socket is there before the shell is up: wait for a client's answer.
  for ((i = 0; i < 200; i++)); do
    kill -0 "$E2E_WESTON_PID" 2>/dev/null || break
    if [ -S "$E2E_WESTON_DIR/$E2E_WAYLAND_DISPLAY" ] &&
      XDG_RUNTIME_DIR="$E2E_WESTON_DIR" WAYLAND_DISPLAY="$E2E_WAYLAND_DISPLAY" \
        timeout 5 weston-info 2>/dev/null | grep -q weston_screenshooter; then
      export E2E_WAYLAND_DISPLAY E2E_WAYLAND_DIR=$E2E_WESTON_DIR
      return 0
    fi
    sleep 0.05
  done
  echo "e2e: weston did not start:" >&2
  cat "$log" "$E2E_WESTON_DIR/weston.out" >&2 2>/dev/null
  e2e_stop_weston
  return 1
}

# Screenshot of the native weston's whole output into a PNG file.
# weston-screenshooter writes wayland-screenshot-TIME.png into its working
# folder: it runs in a folder of its own, whose one picture is moved.
e2e_weston_screenshot() {
  local file=$1 dir shot
  dir=$(mktemp -d "$E2E_TMP/shot.XXXXXX") || return 1
  (cd "$dir" && e2e_on_wayland timeout 10 weston-screenshooter) >"$dir/log" 2>&1
  shot=$(find "$dir" -maxdepth 1 -name 'wayland-screenshot-*.png' | head -n1)
  if [ -z "$shot" ]; then
    echo "e2e: weston-screenshooter took no picture:" >&2
    cat "$dir/log" >&2
    rm -rf "$dir"
    return 1
  fi
  mv "$shot" "$file" && rm -rf "$dir"
}

# Prints the bounding box "x y w h" of the runs of the given colours (20
# pixels long at least, across: a frame's caption and edges, a menu's
# highlight, not the odd pixel of a photograph) in a region of a screenshot,
# in the screenshot's pixels, or fails when there are fewer than MIN such
# pixels. Arguments: shot, x, y, w, h, min, colours...
e2e_colour_box() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 min=$6
  shift 6
  local -a ops=(-fill black -opaque white -fill white)
  local c
  for c in "$@"; do ops+=(-opaque "$c"); done
  ops+=(-fill black +opaque white -morphology Open Rectangle:21x1)
  local count box
  count=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -alpha off "${ops[@]}" \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  [ "${count:-0}" -ge "$min" ] || return 1
  box=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -alpha off "${ops[@]}" -bordercolor black \
    -border 1 -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  echo "$((x + BASH_REMATCH[3] - 1)) $((y + BASH_REMATCH[4] - 1)) ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

# What e2e_cleanup stops of this library's, before lib.sh's own.
e2e_wl_cleanup() {
  e2e_wl_input_stop
  e2e_stop_sway
}
