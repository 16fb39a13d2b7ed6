#!/usr/bin/env bash
# The configuration sheet from the command line, with no display: each case
# of the table runs `--export-sheet`, then reads the file back.
#   - a PDF lists every caption and every jumper's default setting as text
#     (pdftotext), embeds exactly one picture, the 1200 x 1000 photograph
#     (pdfimages), and is on the locale's paper: Letter for en_US, A4 for
#     de_DE and the C locale (pdfinfo);
#   - an SVG parses as XML with an <svg> root on the same paper, with the
#     photograph in it once;
#   - a PNG is the page at 150 dots per inch or more;
#   - a missing folder, a read-only folder and an unknown extension leave no
#     file, not even a temporary one, and exit 1, 1 and 2 with one line that
#     names the file (or the accepted extensions).
# Usage: sheet_export_test.sh PATH_TO_SETTINGS

set -u

PROGRAM=${1:?usage: sheet_export_test.sh PATH_TO_SETTINGS}
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sheet-export.XXXXXX") || exit 1
RO_MOUNTED=""
cleanup() {
  [ -n "$RO_MOUNTED" ] && umount "$RO_MOUNTED" 2>/dev/null
  chmod -R u+w "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

PASSED=0
FAILED=0
check() {
  if [ "$1" = PASS ]; then
    PASSED=$((PASSED + 1))
    echo "PASS: $2"
  else
    FAILED=$((FAILED + 1))
    echo "FAIL: $2${3:+ ($3)}"
  fi
}

# No display of any kind, and the locale from LC_PAPER alone.
unset DISPLAY WAYLAND_DISPLAY LC_ALL
export LANG=C.UTF-8

# Two locales compiled into a folder of the test's own (LOCPATH), so that the
# machine's own list of locales does not matter.
LOCALES="$WORK/locales"
mkdir -p "$LOCALES"
for l in en_US de_DE; do
  localedef -i "$l" -f UTF-8 "$LOCALES/$l.UTF-8" 2>/dev/null ||
    { echo "cannot compile the $l locale (localedef, the locales package)"; exit 1; }
done
export LOCPATH="$LOCALES"

# One case: the expected exit code, the locale's LC_PAPER, the file name.
# Runs the program and leaves its stderr in $WORK/err.
run() {
  local want=$1 paper=$2 file=$3
  LC_PAPER=$paper "$PROGRAM" --export-sheet "$file" >"$WORK/out" 2>"$WORK/err"
  CODE=$?
  if [ "$CODE" = "$want" ]; then
    check PASS "--export-sheet $(basename "$file") ($paper) exits $want"
  else
    check FAIL "--export-sheet $(basename "$file") ($paper) exits $want" "exit $CODE: $(cat "$WORK/err")"
  fi
}

# The page size in points, as pdfinfo tells it ("612 x 792").
page_size() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p'; }

CAPTIONS=("Pull-Up Configuration" "External Power" "VCC Level" "USB Connector" "Digital/Counter Connector"
  "LED Light")
SETTINGS=("Pulled Up" "USB Bus Powered" "5 Volt VCC")

OUT="$WORK/out-folder"
mkdir -p "$OUT"

# ---- The formats, each read back --------------------------------------------
#        locale        file                      paper (points, rounded)
while read -r locale name paper; do
  file="$OUT/$name"
  run 0 "$locale" "$file"
  [ -f "$file" ] || { check FAIL "$name is written"; continue; }
  case "$name" in
    *.pdf | *.PDF)
      text=$(pdftotext "$file" - | tr -s ' \n' '  ')
      missing=""
      for t in "${CAPTIONS[@]}" "${SETTINGS[@]}"; do
        case "$text" in *"$t"*) ;; *) missing+="$t; " ;; esac
      done
      [ -z "$missing" ] && check PASS "$name: every caption and setting is text" ||
        check FAIL "$name: every caption and setting is text" "missing $missing"
      images=$(pdfimages -list "$file" | awk 'NR > 2 {print $4 "x" $5}')
      [ "$images" = "1200x1000" ] && check PASS "$name: one picture, the 1200 x 1000 photograph" ||
        check FAIL "$name: one picture, the 1200 x 1000 photograph" "images: $(echo $images)"
      read -r w h < <(page_size "$file")
      [ "$(printf '%.0f %.0f' "$w" "$h")" = "$paper" ] && check PASS "$name: $locale paper is $paper points" ||
        check FAIL "$name: $locale paper is $paper points" "got $w x $h"
      ;;
    *.svg)
      if xmllint --noout "$file" 2>"$WORK/xml" && [ "$(xmllint --xpath 'local-name(/*)' "$file")" = svg ]; then
        check PASS "$name parses as SVG"
      else
        check FAIL "$name parses as SVG" "$(head -c 300 "$WORK/xml")"
      fi
      width=$(xmllint --xpath 'string(/*/@width)' "$file")
      [ "${width%pt}" != "$width" ] && [ "$(printf '%.0f' "${width%pt}")" = "${paper% *}" ] &&
        check PASS "$name: $locale paper is ${paper% *} points wide" ||
        check FAIL "$name: $locale paper is ${paper% *} points wide" "width=$width"
      # (cairo writes an SVG's text as glyph outlines: only the PDF's is text.)
      images=$(xmllint --xpath 'count(//*[local-name()="image"])' "$file")
      size=$(xmllint --xpath 'concat(string(//*[local-name()="image"]/@width), "x", string(//*[local-name()="image"]/@height))' "$file")
      [ "$images" = 1 ] && [ "$size" = 1200x1000 ] && check PASS "$name: one picture, the 1200 x 1000 photograph" ||
        check FAIL "$name: one picture, the 1200 x 1000 photograph" "$images images, $size"
      ;;
    *.png)
      read -r pw ph < <(identify -format '%w %h\n' "$file")
      # Pixels per inch across the paper's width.
      dpi=$(awk -v p="$pw" -v w="${paper% *}" 'BEGIN { printf "%d", p / (w / 72) + 0.5 }')
      [ "$dpi" -ge 150 ] && check PASS "$name: ${pw}x$ph pixels, $dpi dots per inch" ||
        check FAIL "$name: at least 150 dots per inch" "${pw}x$ph, $dpi"
      ratio=$(awk -v a="$pw" -v b="$ph" -v p="$paper" 'BEGIN { split(p, s, " "); d = a / b - s[1] / s[2]; print (d < 0.002 && d > -0.002) ? "same" : "other" }')
      [ "$ratio" = same ] && check PASS "$name: the $locale paper's shape" || check FAIL "$name: the $locale paper's shape"
      ;;
  esac
done <<'EOF'
en_US.UTF-8 letter.pdf 612 792
de_DE.UTF-8 a4.pdf 595 842
C.UTF-8 c-locale.PDF 595 842
en_US.UTF-8 sheet.svg 612 792
de_DE.UTF-8 sheet.png 595 842
EOF

# ---- Names that cannot be written ---------------------------------------------
nothing_left() {
  local folder=$1 what=$2
  if [ -z "$(ls -A "$folder" 2>/dev/null)" ]; then
    check PASS "$what leaves no file behind"
  else
    check FAIL "$what leaves no file behind" "$(ls -A "$folder" | tr '\n' ' ')"
  fi
}
one_line_naming() {
  local file=$1 what=$2
  if [ "$(wc -l <"$WORK/err")" = 1 ] && grep -qF "$file" "$WORK/err"; then
    check PASS "$what: one line naming the file"
  else
    check FAIL "$what: one line naming the file" "$(cat "$WORK/err")"
  fi
}

# A folder that does not exist.
EMPTY="$WORK/empty"
mkdir -p "$EMPTY"
run 1 C.UTF-8 "$EMPTY/no such folder/sheet.pdf"
one_line_naming "$EMPTY/no such folder/sheet.pdf" "a missing folder"
nothing_left "$EMPTY" "a missing folder"

# A read-only folder. Root may write into any folder its mode forbids, so for
# root the folder is a read-only mount in a mount namespace of the test's own.
RO="$WORK/read-only"
mkdir -p "$RO"
if [ "$(id -u)" = 0 ]; then
  LC_PAPER=C.UTF-8 unshare --mount --propagation private sh -c \
    'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2" --export-sheet "$1/sheet.pdf"' \
    sh "$RO" "$PROGRAM" >"$WORK/out" 2>"$WORK/err"
  CODE=$?
else
  chmod a-w "$RO"
  LC_PAPER=C.UTF-8 "$PROGRAM" --export-sheet "$RO/sheet.pdf" >"$WORK/out" 2>"$WORK/err"
  CODE=$?
fi
[ "$CODE" = 1 ] && check PASS "a read-only folder exits 1" || check FAIL "a read-only folder exits 1" "exit $CODE: $(cat "$WORK/err")"
one_line_naming "$RO/sheet.pdf" "a read-only folder"
nothing_left "$RO" "a read-only folder"

# An extension it does not know: exit 2, the accepted ones named.
run 2 C.UTF-8 "$EMPTY/sheet.txt"
if grep -q '\.pdf' "$WORK/err" && grep -q '\.svg' "$WORK/err" && grep -q '\.png' "$WORK/err"; then
  check PASS "an unknown extension names .pdf, .svg and .png"
else
  check FAIL "an unknown extension names .pdf, .svg and .png" "$(cat "$WORK/err")"
fi
run 2 C.UTF-8 "$EMPTY/sheet"
nothing_left "$EMPTY" "an unknown extension"

# A file that is there already is replaced whole.
echo "old" >"$OUT/old.pdf"
run 0 C.UTF-8 "$OUT/old.pdf"
pdfinfo "$OUT/old.pdf" >/dev/null 2>&1 && check PASS "an existing file is replaced by the sheet" ||
  check FAIL "an existing file is replaced by the sheet"

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
