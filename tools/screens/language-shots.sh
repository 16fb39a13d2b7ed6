#!/usr/bin/env bash
# Screenshots of the program in one of its languages, at 96 dpi on a
# 1280 x 800 screen under Xvfb and openbox, for looking at a translation as
# its users will see it: the help window as it opens by itself, the main
# window, the pull-up jumper's popup (the pointer on its circle) and the
# Settings menu opened with its access key. The windows are found by their
# names in that language, read from the build's catalogues.
# Writes OUTDIR/LANG-{help,main,jumper,menu}.png.
# Usage: language-shots.sh PATH_TO_SETTINGS LANG OUTDIR

set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=../../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"
# shellcheck source=still.sh
. "$HERE/still.sh"

if [ $# -ne 3 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH_TO_SETTINGS LANG OUTDIR" >&2
  exit 2
fi
PROGRAM=$(realpath "$1")
LANG_CODE=$2
mkdir -p "$3" || exit 2
OUTDIR=$(realpath "$3")
CATALOGUES=$(dirname "$PROGRAM")/locale
export NO_AT_BRIDGE=1
unset LANG LC_MESSAGES
export LC_ALL=C.UTF-8 LANGUAGE=$LANG_CODE

shown() {
  TEXTDOMAINDIR=$CATALOGUES gettext -d rx5520-settings "$1" | sed -e 's/ *(&[A-Za-z0-9])//' -e 's/&//'
}
key_of() {
  TEXTDOMAINDIR=$CATALOGUES gettext -d rx5520-settings "$1" | sed -n 's/.*&\([A-Za-z0-9]\).*/\1/p' | tr 'A-Z' 'a-z'
}
MAIN=$(shown "Setup")
HELP=$(shown "Instructions for Settings utility")
PULL=$(shown "&Pull-Up Configuration")

e2e_trap_cleanup
e2e_start_display 1280x800x24 || exit 1
xdotool mousemove 5 795
(cd "$E2E_TMP" && exec "$PROGRAM") >"$E2E_TMP/run.log" 2>&1 &
E2E_PROG_PID=$!
E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" "^$MAIN\$" 20) || { cat "$E2E_TMP/run.log"; exit 1; }
help=$(e2e_wait_window "^$HELP\$" 10) || { echo "no help window \"$HELP\""; exit 1; }
shoot "$OUTDIR/$LANG_CODE-help.png" || exit 1
xdotool windowclose "$help"
sleep 0.5
shoot "$OUTDIR/$LANG_CODE-main.png"
read -r px py pw ph <<<"$(e2e_photo_bounds "$E2E_WIN" "$OUTDIR/$LANG_CODE-main.png")"
# The pull-up circle's middle, in the 600 x 500 photograph: (400, 24).
xdotool mousemove $((px + 400 * pw / 600)) $((py + 24 * ph / 500))
e2e_wait_window "^$PULL\$" 5 >/dev/null || echo "no popup \"$PULL\""
shoot "$OUTDIR/$LANG_CODE-jumper.png"
xdotool mousemove 5 795
sleep 0.5
xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1
xdotool key --clearmodifiers "alt+$(key_of "&Settings")"
sleep 0.5
shoot "$OUTDIR/$LANG_CODE-menu.png"
xdotool key Escape
e2e_kill_program
echo "$OUTDIR/$LANG_CODE-{help,main,jumper,menu}.png"
