#!/usr/bin/env bash
# The Debian package, as `make package` builds it: its control fields, its
# files with their owners and modes, the libraries it depends on, and lintian
# with no error (its warnings and notes are printed for the record).
# Usage: package_test.sh BUILD_DIR VERSION

set -u
BUILD=${1:?usage: package_test.sh BUILD_DIR VERSION}
VERSION=${2:?usage: package_test.sh BUILD_DIR VERSION}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib.sh
. "$HERE/../e2e/lib.sh"

CMD=rx5520-settings
ID=com.quorvex.RX5520Settings
ARCH=$(dpkg --print-architecture)
DEB=$BUILD/package/${CMD}_${VERSION}-1_${ARCH}.deb
rm -f "$DEB"
if ! (cd "$BUILD" && cpack -G DEB) >"$BUILD/package.log" 2>&1 || [ ! -f "$DEB" ]; then
  cat "$BUILD/package.log"
  e2e_check FAIL "cpack builds $DEB"
  e2e_summary
  exit 1
fi
e2e_check PASS "cpack builds $(basename "$DEB")"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = "$CMD" ] && [ "$(field Version)" = "$VERSION-1" ] && [ "$(field Architecture)" = "$ARCH" ] &&
  [ "$(field Section)" = utils ] && [ "$(field Priority)" = optional ] &&
  [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] &&
  e2e_check PASS "the control fields" || { dpkg-deb -I "$DEB"; e2e_check FAIL "the control fields"; }
desc=$(field Description)
[ "$(head -n1 <<<"$desc")" = "configuration guide for the RX-5520 USB digital I/O card" ] &&
  [ "$(wc -l <<<"$desc")" -ge 4 ] && e2e_check PASS "a summary and a long description" ||
  e2e_check FAIL "a summary and a long description"
deps=$(field Depends)
missing=""
for d in libc6 libxcb1 libxcb-shm0 libxcb-randr0 libxcb-xkb1 libxkbcommon0 libxkbcommon-x11-0 libwayland-client0 libwayland-cursor0 libcairo2 \
  libpango-1.0-0 libpangocairo-1.0-0 libjpeg62-turbo fonts-liberation fonts-dejavu-core; do
  grep -Eq "(^|, )$d( |,|$)" <<<"$deps" || missing+=" $d"
done
[ -z "$missing" ] && e2e_check PASS "depends on what the program loads" ||
  e2e_check FAIL "depends on what the program loads" "missing:$missing; Depends: $deps"
# The Japanese and Chinese texts want a font with their characters.
grep -q "fonts-noto-cjk" <<<"$(field Recommends)" && e2e_check PASS "recommends a font for Japanese and Chinese" ||
  e2e_check FAIL "recommends a font for Japanese and Chinese" "Recommends: $(field Recommends)"

# The program talks to the X server itself: no game library comes along.
grep -q "libsdl" <<<"$deps" && e2e_check FAIL "depends on no SDL" "Depends: $deps" ||
  e2e_check PASS "depends on no SDL"

# The files, owned by root, with the modes Debian expects.
listing=$(dpkg-deb -c "$DEB")
bad=""
while read -r mode owner _ _ _ path _; do
  case "$path" in
    */) [ "$mode" = drwxr-xr-x ] || bad+=" $path($mode)" ;;
    ./usr/bin/$CMD) [ "$mode" = -rwxr-xr-x ] || bad+=" $path($mode)" ;;
    *) [ "$mode" = -rw-r--r-- ] || bad+=" $path($mode)" ;;
  esac
  [ "$owner" = root/root ] || bad+=" $path($owner)"
done <<<"$listing"
[ -z "$bad" ] && e2e_check PASS "owners and modes" || e2e_check FAIL "owners and modes" "$bad"
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
want=$(printf '%s\n' ./usr/bin/$CMD ./usr/share/applications/$ID.desktop ./usr/share/metainfo/$ID.metainfo.xml \
  ./usr/share/man/man1/$CMD.1.gz ./usr/share/doc/$CMD/copyright ./usr/share/doc/$CMD/changelog.Debian.gz ./usr/share/lintian/overrides/$CMD \
  ./usr/share/icons/hicolor/scalable/apps/$ID.svg \
  "$(grep -E "^\./usr/lib(/[^/]+)?/$CMD/settings-accessibility\.so\$" <<<"$(awk '{print $6}' <<<"$listing")")" \
  $(for s in 16 24 32 48 64 128 256; do echo ./usr/share/icons/hicolor/${s}x${s}/apps/$ID.png; done) \
  $(for l in $(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/../../po/LINGUAS"); do
      echo ./usr/share/locale/$l/LC_MESSAGES/$CMD.mo
    done) | sort)
[ "$files" = "$want" ] && e2e_check PASS "the package's files" || {
  diff <(echo "$want") <(echo "$files")
  e2e_check FAIL "the package's files"
}
# The binary in the package is stripped.
x=$(mktemp -d "${TMPDIR:-/tmp}/deb.XXXXXX")
dpkg-deb -x "$DEB" "$x"
file "$x/usr/bin/$CMD" | grep -q ", stripped" && e2e_check PASS "the program is stripped" ||
  e2e_check FAIL "the program is stripped" "$(file "$x/usr/bin/$CMD")"
rm -rf "$x"

# lintian: no error. Its other findings are printed for the record.
lint=$(lintian --fail-on error --display-level '>=pedantic' "$DEB" 2>&1)
status=$?
[ -n "$lint" ] && echo "$lint"
[ $status -eq 0 ] && ! grep -q '^E:' <<<"$lint" && e2e_check PASS "lintian reports no error" ||
  e2e_check FAIL "lintian reports no error"
e2e_summary
