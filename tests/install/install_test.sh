#!/usr/bin/env bash
# The installed program, as a desktop sees it: `cmake --install` into a
# prefix puts exactly the expected files there, each passes its own validator
# (desktop-file-validate, appstreamcli, man), every icon has the size its
# folder says, DESTDIR stages the same tree elsewhere, and the installed
# binary answers --version and opens its window (and the help window) under
# Xvfb, needing nothing from the source tree.
# Usage: install_test.sh BUILD_DIR PREFIX VERSION
#   PREFIX is emptied and left installed for the tests that use the installed
#   program.

set -u
BUILD=${1:?usage: install_test.sh BUILD_DIR PREFIX VERSION}
PREFIX=${2:?usage: install_test.sh BUILD_DIR PREFIX VERSION}
VERSION=${3:?usage: install_test.sh BUILD_DIR PREFIX VERSION}
BUILD=$(realpath "$BUILD")
PREFIX=$(realpath -m "$PREFIX")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib.sh
. "$HERE/../e2e/lib.sh"
# Scratch files of our own (the display's folder comes later).
WORK=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX") || exit 1
trap 'e2e_cleanup; rm -rf "$WORK"' EXIT
trap 'exit 130' INT TERM

ID=com.quorvex.RX5520Settings
CMD=rx5520-settings
SIZES="16 24 32 48 64 128 256"
EXPECTED=(
  "bin/$CMD"
  "share/applications/$ID.desktop"
  "share/metainfo/$ID.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$ID.svg"
  "share/man/man1/$CMD.1.gz"
  "share/doc/$CMD/copyright"
  "share/doc/$CMD/changelog.Debian.gz"
  "share/lintian/overrides/$CMD"
)
for s in $SIZES; do EXPECTED+=("share/icons/hicolor/${s}x${s}/apps/$ID.png"); done
# The message catalogues, one per language the sources list.
LANGS=$(grep -v '^#' "$HERE/../../po/LINGUAS")
for l in $LANGS; do EXPECTED+=("share/locale/$l/LC_MESSAGES/$CMD.mo"); done
# The accessibility adaptor in the program's own folder under the library
# directory (its multiarch part as GNUInstallDirs chose it).
A11Y_RE="^lib(/[^/]+)?/$CMD/settings-accessibility\.so\$"

rm -rf "$PREFIX"
if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$PREFIX.log" 2>&1; then
  cat "$PREFIX.log"
  e2e_check FAIL "cmake --install into $PREFIX"
  e2e_summary
  exit 1
fi

# Exactly the expected files, the program executable and the rest not.
got=$(cd "$PREFIX" && find . -type f | sed 's|^\./||' | sort)
a11y=$(grep -E "$A11Y_RE" <<<"$got")
[ -n "$a11y" ] && EXPECTED+=("$a11y")
want=$(printf '%s\n' "${EXPECTED[@]}" | sort)
if [ "$got" = "$want" ]; then e2e_check PASS "the installed files"; else
  diff <(echo "$want") <(echo "$got")
  e2e_check FAIL "the installed files"
fi
if [ -x "$PREFIX/bin/$CMD" ] && [ -z "$(cd "$PREFIX" && find share -type f -perm /111)" ]; then
  e2e_check PASS "only the program is executable"
else
  e2e_check FAIL "only the program is executable"
fi

# The validators: each must say nothing against its file.
out=$(desktop-file-validate "$PREFIX/share/applications/$ID.desktop" 2>&1)
if [ $? -eq 0 ] && [ -z "$out" ]; then e2e_check PASS "desktop-file-validate"; else
  echo "$out"
  e2e_check FAIL "desktop-file-validate"
fi
out=$(appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" 2>&1)
if [ $? -eq 0 ] && ! grep -Eq '^[EW]:' <<<"$out"; then e2e_check PASS "appstreamcli validate --no-net"; else
  echo "$out"
  e2e_check FAIL "appstreamcli validate --no-net"
fi
# Each language's name and summary, merged in from its catalogue.
missing=""
for l in $LANGS; do
  grep -q "^Name\[$l\]=" "$PREFIX/share/applications/$ID.desktop" || missing+=" desktop:$l"
  grep -q "^Comment\[$l\]=" "$PREFIX/share/applications/$ID.desktop" || missing+=" desktop-comment:$l"
  grep -q "<summary xml:lang=\"$l\">" "$PREFIX/share/metainfo/$ID.metainfo.xml" || missing+=" metainfo:$l"
  grep -q "<p xml:lang=\"$l\">" "$PREFIX/share/metainfo/$ID.metainfo.xml" || missing+=" metainfo-description:$l"
done
[ -z "$missing" ] && e2e_check PASS "the desktop entry and the metadata carry every language" ||
  e2e_check FAIL "the desktop entry and the metadata carry every language" "missing:$missing"
grep -q "<release version=\"$VERSION\"" "$PREFIX/share/metainfo/$ID.metainfo.xml" &&
  e2e_check PASS "the metadata's release is $VERSION" || e2e_check FAIL "the metadata's release is $VERSION"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/$CMD.1.gz" 2>&1 >"$PREFIX.man")
if [ -z "$out" ] && grep -q "EXIT STATUS" "$PREFIX.man" && grep -q "WAYLAND_DISPLAY" "$PREFIX.man"; then
  e2e_check PASS "man --warnings"
else
  echo "$out"
  e2e_check FAIL "man --warnings"
fi
rm -f "$PREFIX.man"

# Each icon is the size its folder says; the scalable one renders.
for s in $SIZES; do
  size=$(identify -format '%wx%h' "$PREFIX/share/icons/hicolor/${s}x${s}/apps/$ID.png" 2>&1)
  [ "$size" = "${s}x${s}" ] || { echo "icon ${s}x${s} is $size"; bad_icon=1; }
done
rsvg-convert -w 64 -h 64 "$PREFIX/share/icons/hicolor/scalable/apps/$ID.svg" -o "$WORK/svg.png" 2>&1 &&
  [ "$(identify -format '%wx%h' "$WORK/svg.png")" = "64x64" ] || { echo "the SVG does not render"; bad_icon=1; }
[ -z "${bad_icon:-}" ] && e2e_check PASS "the icons' sizes" || e2e_check FAIL "the icons' sizes"

# DESTDIR stages the same tree under another root.
STAGE=$WORK/stage
DESTDIR=$STAGE cmake --install "$BUILD" --prefix /usr >/dev/null 2>&1
staged=$(cd "$STAGE/usr" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
[ "$staged" = "$want" ] && e2e_check PASS "DESTDIR stages the same files" || { diff <(echo "$want") <(echo "$staged"); e2e_check FAIL "DESTDIR stages the same files"; }
# The last install is the one in PREFIX, so that the build's manifest names it.
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null 2>&1

# The installed program: its version, and its windows under Xvfb, started
# from an empty folder so that nothing of the source tree can help it.
v=$(env -u DISPLAY "$PREFIX/bin/$CMD" --version 2>&1)
[ "$v" = "$CMD $VERSION" ] && e2e_check PASS "--version says $VERSION" || e2e_check FAIL "--version says $VERSION (got '$v')"
# It finds its catalogues where they are installed.
for l in $LANGS; do
  want_line=$(LC_ALL=C.UTF-8 LANGUAGE=$l TEXTDOMAINDIR="$PREFIX/share/locale" gettext -d "$CMD" "Usage: %s [OPTION]
" | sed "s/%s/$CMD/")
  got_line=$(cd "$WORK" && LC_ALL=C.UTF-8 LANGUAGE=$l "$PREFIX/bin/$CMD" --help 2>&1 | head -1)
  if [ -n "$got_line" ] && [ "$got_line" = "$want_line" ] && [ "$got_line" != "Usage: $CMD [OPTION]" ]; then
    e2e_check PASS "the installed program speaks $l" "$got_line"
  else
    e2e_check FAIL "the installed program speaks $l" "got '$got_line', want '$want_line'"
  fi
done
e2e_start_display 1280x800x24 || exit 1
if e2e_start_program "$PREFIX/bin/$CMD" "$E2E_TMP/run.log"; then
  e2e_check PASS "the installed program maps its main window"
  if [ -n "$(e2e_wait_window '^Instructions for Settings utility$' 10)" ]; then
    e2e_check PASS "the help window opens by itself"
  else
    e2e_check FAIL "the help window opens by itself"
  fi
  e2e_kill_program
else
  cat "$E2E_TMP/run.log"
  e2e_check FAIL "the installed program maps its main window"
fi
e2e_summary
