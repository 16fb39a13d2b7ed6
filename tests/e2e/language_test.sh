#!/usr/bin/env bash
# End-to-end test of the program in each language it has a catalogue for,
# as a desktop session in that language starts it: LANG names the language's
# locale, compiled by this test into a folder of its own (LOCPATH), nothing
# else set. Under Xvfb and openbox with a private session bus and the
# accessibility bus: the main window's title, the menu bar's menus and the
# help window's first line, read through AT-SPI, are the language's; the
# configuration sheet written with --export-sheet carries the language's
# titles (pdftotext). And a language without a catalogue gets English.
# The expected texts come from the catalogues (the gettext tool) and the
# language's help document, not from this file.
# Usage: language_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS LANGUAGE LC_ALL LC_MESSAGES LANG
PYTHON=/usr/bin/python3  # Debian's, where python3-pyatspi is
DOMAIN=rx5520-settings
CATALOGUES=$(dirname "$PROGRAM")/locale

cleanup() {
  e2e_stop_accessibility_bus
  e2e_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for tool in localedef gettext pdftotext; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/install-deps.sh)"; exit 1; }
done

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795
e2e_start_session_bus || exit 1
e2e_start_accessibility_bus "$WORK/launcher.log"

# The locales, compiled from the C library's sources into our own folder.
export LOCPATH=$WORK/locales
mkdir -p "$LOCPATH"
locale_of() {
  case $1 in
    de) echo de_DE ;; fr) echo fr_FR ;; es) echo es_ES ;; ja) echo ja_JP ;; zh_CN) echo zh_CN ;;
    it) echo it_IT ;; *) echo "$1" ;;
  esac
}

# A text of the catalogue in a language, as the program shows it: with its
# access key's "&" (and a key written apart, "(&F)") taken out.
shown() {
  LC_ALL=C.UTF-8 LANGUAGE=$1 TEXTDOMAINDIR=$CATALOGUES gettext -d "$DOMAIN" "$2" |
    sed -e 's/ *(&[A-Za-z0-9])//' -e 's/&//'
}

# The first line of a help document: its title line, the marks and the RTF
# taken out, the names put in.
help_first_line() {
  "$PYTHON" - "$1" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("@single:"):
        text = line[len("@single:"):].split("\\par", 1)[0]
        text = re.sub(r"\\[a-z]+-?\d* ?", "", text).replace("{", "").replace("}", "")
        print(text.replace("@COMPANY@", "Quorvex").replace("@CARD@", "RX-5520").strip())
        break
PY
}

# One language: the program's windows and menus, and its sheet.
# Arguments: the language's catalogue name, the locale's name.
check_language() {
  local lang=$1 loc=$2 main help json menus want_menus first want_first
  if ! localedef -i "$loc" -f UTF-8 "$LOCPATH/$loc.UTF-8" 2>"$WORK/localedef.log"; then
    # localedef says "warnings" with exit code 1 for some sources; the locale is made.
    [ -d "$LOCPATH/$loc.UTF-8" ] || { e2e_check FAIL "the $loc locale compiles" "$(cat "$WORK/localedef.log")"; return; }
  fi
  main=$(shown "$lang" "Setup")
  help=$(shown "$lang" "Instructions for Settings utility")
  (cd "$WORK" && LANG=$loc.UTF-8 exec "$PROGRAM") >"$WORK/$lang.log" 2>&1 &
  E2E_PROG_PID=$!
  E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" "^$main\$" 20)
  if [ -z "$E2E_WIN" ]; then
    e2e_check FAIL "$lang: the main window maps with its title \"$main\"" "$(cat "$WORK/$lang.log")"
    e2e_kill_program
    return
  fi
  e2e_check PASS "$lang: the main window maps with its title \"$main\""
  json=$(timeout 60 "$PYTHON" "$HERE/language_probe.py" "$main" "$help" 2>"$WORK/probe.log")
  menus=$("$PYTHON" -c 'import json,sys; print("|".join(json.loads(sys.argv[1])["menus"]))' "$json" 2>/dev/null)
  want_menus="$(shown "$lang" "&File")|$(shown "$lang" "&Settings")|$(shown "$lang" "&Options")|$(shown "$lang" "&Help")"
  [ "$menus" = "$want_menus" ] && e2e_check PASS "$lang: the menu bar reads $menus" ||
    e2e_check FAIL "$lang: the menu bar reads $want_menus" "got '$menus'; $(cat "$WORK/probe.log")"
  first=$("$PYTHON" -c 'import json,sys; print(json.loads(sys.argv[1])["help_first_line"] or "")' "$json" 2>/dev/null)
  want_first=$(help_first_line "$ROOT/assets/help/help.$lang.rtf")
  [ -n "$first" ] && [ "$first" = "$want_first" ] && e2e_check PASS "$lang: the help window's first line is \"$first\"" ||
    e2e_check FAIL "$lang: the help window's first line is \"$want_first\"" "got '$first'"
  [ -s "$WORK/$lang.log" ] && e2e_check FAIL "$lang: the program says nothing on its output" "$(cat "$WORK/$lang.log")"
  e2e_kill_program

  # The sheet, written without a display in the same locale.
  (cd "$WORK" && LANG=$loc.UTF-8 env -u DISPLAY "$PROGRAM" --export-sheet "$WORK/$lang.pdf") >"$WORK/$lang-sheet.log" 2>&1
  local text missing=""
  text=$(pdftotext -enc UTF-8 "$WORK/$lang.pdf" - 2>/dev/null)
  for t in "$(LC_ALL=C.UTF-8 LANGUAGE=$lang TEXTDOMAINDIR=$CATALOGUES gettext -d "$DOMAIN" "%s configuration sheet" |
    sed 's/%s/RX-5520/')" "$(shown "$lang" "Explanation")" "$(shown "$lang" "Pulled Up")"; do
    # pdftotext may break a title across lines: compare without spaces and breaks.
    grep -qF "$(tr -d ' \n' <<<"$t")" <<<"$(tr -d ' \n' <<<"$text")" || missing+=" '$t'"
  done
  [ -s "$WORK/$lang.pdf" ] && [ -z "$missing" ] && e2e_check PASS "$lang: the sheet carries its titles" ||
    e2e_check FAIL "$lang: the sheet carries its titles" "missing:$missing; $(cat "$WORK/$lang-sheet.log")"
}

for lang in $(grep -v '^#' "$ROOT/po/LINGUAS"); do
  check_language "$lang" "$(locale_of "$lang")"
done

# A language without a catalogue: English, not another language.
localedef -i it_IT -f UTF-8 "$LOCPATH/it_IT.UTF-8" 2>/dev/null
(cd "$WORK" && LANG=it_IT.UTF-8 LANGUAGE=it exec "$PROGRAM") >"$WORK/it.log" 2>&1 &
E2E_PROG_PID=$!
E2E_WIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Setup$' 20)
if [ -n "$E2E_WIN" ]; then
  json=$(timeout 60 "$PYTHON" "$HERE/language_probe.py" "Setup" "Instructions for Settings utility" 2>/dev/null)
  grep -qF '"menus": ["File", "Settings", "Options", "Help"]' <<<"$json" &&
    e2e_check PASS "Italian, without a catalogue, gets the English menus" ||
    e2e_check FAIL "Italian, without a catalogue, gets the English menus" "$json"
else
  e2e_check FAIL "Italian, without a catalogue, gets the English window \"Setup\"" "$(cat "$WORK/it.log")"
fi
e2e_kill_program

e2e_summary
