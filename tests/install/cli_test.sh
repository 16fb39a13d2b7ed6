#!/usr/bin/env bash
# The command line, answered without a display: --help and --version on
# standard output with status 0, a mistake as one line and the usage hint on
# standard error with status 2. Every case runs with no DISPLAY and no
# WAYLAND_DISPLAY, and must not wait for one.
# Usage: cli_test.sh PATH_TO_PROGRAM [EXPECTED_VERSION]

set -u
PROGRAM=${1:?usage: cli_test.sh PATH_TO_PROGRAM [EXPECTED_VERSION]}
VERSION=${2:-}
NAME=$(basename "$PROGRAM")
TMP=$(mktemp -d "${TMPDIR:-/tmp}/cli.XXXXXX") || exit 1
trap 'rm -rf "$TMP"' EXIT
failed=0

# Arguments: arguments (one word, or several separated by spaces), expected
# status, a pattern the whole standard output must match (extended regex,
# across lines), the same for standard error; and, optionally, NAME=VALUE
# words for the environment.
check() {
  local args=$1 status=$2 out=$3 err=$4 vars=${5:-} got
  # shellcheck disable=SC2086  # the words are the arguments
  timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u RX5520_SETTINGS_PLATFORM $vars "$PROGRAM" $args \
    >"$TMP/out" 2>"$TMP/err" </dev/null
  got=$?
  local why=""
  [ "$got" -eq "$status" ] || why+=" status $got, not $status;"
  local o e
  o=$(tr '\n' '\1' <"$TMP/out"; echo x)
  e=$(tr '\n' '\1' <"$TMP/err"; echo x)
  [[ ${o%x} =~ ^($out)$ ]] || why+=" standard output differs;"
  [[ ${e%x} =~ ^($err)$ ]] || why+=" standard error differs;"
  if [ -n "$why" ]; then
    echo "FAIL: '$vars $args':$why"
    echo "--- stdout"; cat "$TMP/out"; echo "--- stderr"; cat "$TMP/err"
    failed=1
  else
    echo "ok: '$vars $args'"
  fi
}

N=$(printf '%s' "$NAME" | sed 's/[.[\*^$()+?{|]/\\&/g')
HINT="Try '$N --help' for more information\.\x01"
HINT=$(printf '%b' "$HINT")
USAGE="Usage: $N \[OPTION\]$(printf '\1').*-h, --help.*--version.*--color-scheme=SCHEME.*--export-sheet FILE.*--platform=NAME.*WAYLAND_DISPLAY.*DISPLAY.*RX5520_SETTINGS_PLATFORM.*"
V=${VERSION:-[0-9]+\.[0-9]+\.[0-9]+}
V=${V//./\\.}

check "--help"          0 "$USAGE"                                  ""
check "-h"              0 "$USAGE"                                  ""
check "--version"       0 "rx5520-settings $V$(printf '\1')"       ""
check "--bogus"         2 ""  "$N: unrecognised option '--bogus'$(printf '\1')$HINT"
check "-x"              2 ""  "$N: unrecognised option '-x'$(printf '\1')$HINT"
check "card.txt"        2 ""  "$N: unexpected argument 'card\.txt'$(printf '\1')$HINT"
check "-- --help"       2 ""  "$N: unexpected argument '--help'$(printf '\1')$HINT"
check "--help --bogus"  0 "$USAGE"                                  ""
check "--color-scheme=purple" 2 "" "$N: unknown colour scheme 'purple': use auto, light, dark or high-contrast$(printf '\1')$HINT"
check "--color-scheme"  2 ""  "$N: option '--color-scheme' needs a value: auto, light, dark or high-contrast$(printf '\1')$HINT"
check "--color-schemes=dark" 2 "" "$N: unrecognised option '--color-schemes=dark'$(printf '\1')$HINT"
# A good choice goes on to start, and without a display says why.
check "--color-scheme dark" 1 "" "$N: no X display: [^$(printf '\1')]*$(printf '\1')"
# No option: the program tries to start, and without a display says why in one line.
check ""                1 ""  "$N: no X display: [^$(printf '\1')]*$(printf '\1')"

# The desktop to open on: a mistake is refused before anything starts; a
# forced one that cannot start says so in one line; the option wins over the
# environment.
NO_COMPOSITOR="$N: cannot connect to the Wayland compositor [^$(printf '\1')]*$(printf '\1')"
check "--platform=mir"  2 ""  "$N: unknown platform 'mir': use auto, wayland or x11$(printf '\1')$HINT"
check "--platform"      2 ""  "$N: option '--platform' needs a value: auto, wayland or x11$(printf '\1')$HINT"
check "--platform=wayland" 1 "" "$NO_COMPOSITOR"
check "--platform wayland" 1 "" "$NO_COMPOSITOR"
check "--platform=x11"  1 ""  "$N: no X display: [^$(printf '\1')]*$(printf '\1')"
check ""                1 ""  "$NO_COMPOSITOR" "RX5520_SETTINGS_PLATFORM=wayland"
check "--platform=x11"  1 ""  "$N: no X display: [^$(printf '\1')]*$(printf '\1')" "RX5520_SETTINGS_PLATFORM=wayland"
check ""                2 ""  "$N: RX5520_SETTINGS_PLATFORM is 'mir': use auto, wayland or x11$(printf '\1')" "RX5520_SETTINGS_PLATFORM=mir"
# A compositor named but not there, and no X display: the compositor's trouble.
check ""                1 ""  "$NO_COMPOSITOR" "WAYLAND_DISPLAY=no-such-compositor"

# The program speaks to the X server itself: it loads no game library.
if ldd "$PROGRAM" | grep -qi "libSDL"; then
  echo "FAIL: the program links SDL: $(ldd "$PROGRAM" | grep -i libSDL)"
  failed=1
else
  echo "ok: the program links no SDL"
fi

exit $failed
