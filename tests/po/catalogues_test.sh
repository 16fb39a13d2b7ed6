#!/usr/bin/env bash
# The catalogues as a translator leaves them: each compiles with msgfmt's
# checks (format strings, newlines, the header), is complete (every text of
# the template translated, none fuzzy), marks access keys as the program
# reads them, and the template holds exactly the texts of the sources.
# Usage: catalogues_test.sh SOURCE_DIR

set -u
ROOT=$(realpath "${1:?usage: catalogues_test.sh SOURCE_DIR}")
PASSED=0
FAILED=0
check() {
  if [ "$1" = PASS ]; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
  echo "$1: $2${3:+ ($3)}"
}

total=$(msgattrib --no-obsolete "$ROOT/po/rx5520-settings.pot" | grep -c '^msgid ')
total=$((total - 1))  # the header
for lang in $(grep -v '^#' "$ROOT/po/LINGUAS"); do
  po=$ROOT/po/$lang.po
  stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1)
  status=$?
  if [ $status -eq 0 ] && [ "$stats" = "$total translated messages." ]; then
    check PASS "$lang: msgfmt --check --statistics: complete" "$stats"
  else
    check FAIL "$lang: msgfmt --check --statistics: complete" "want $total translated messages; got: $stats"
  fi
  out=$(LC_ALL=C msgfmt --check-accelerators='&' -o /dev/null "$po" 2>&1)
  [ $? -eq 0 ] && check PASS "$lang: one access key where the English has one" ||
    check FAIL "$lang: one access key where the English has one" "$out"
  grep -q "^\"Language: $lang\\\\n\"" "$po" && check PASS "$lang: the header names its language" ||
    check FAIL "$lang: the header names its language"
  [ -f "$ROOT/assets/help/help.$lang.rtf" ] && check PASS "$lang: has its help document" ||
    check FAIL "$lang: has its help document"
done
out=$(bash "$ROOT/po/update-po.sh" --check 2>&1)
[ $? -eq 0 ] && check PASS "the template holds exactly the sources' texts" ||
  check FAIL "the template holds exactly the sources' texts" "$out"

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
