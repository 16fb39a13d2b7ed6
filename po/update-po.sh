#!/usr/bin/env bash
# Refreshes the catalogue template (rx5520-settings.pot) from the files that
# POTFILES lists, and merges it into every language's catalogue in LINGUAS;
# a language without a catalogue gets a new, empty one. Run by
# `make update-po`; translators then fill in the entries msgmerge left empty
# or marked fuzzy.
# With --check it changes nothing and fails when the template lacks a text
# the sources have, or holds one they no longer have.
set -euo pipefail
check=0
[ "${1:-}" = --check ] && check=1
cd "$(dirname "$0")/.."
domain=rx5520-settings
pot=po/$domain.pot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t files < <(grep -v '^#' po/POTFILES | grep -v '^$')
code=() layouts=() desktop=() metainfo=()
for f in "${files[@]}"; do
  case $f in
    *.cpp | *.h) code+=("$f") ;;
    *.layout) layouts+=("$f") ;;
    *.desktop) desktop+=("$f") ;;
    *.metainfo.xml.in) metainfo+=("$f") ;;
    *) echo "update-po.sh: no extractor for $f" >&2; exit 1 ;;
  esac
done

common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --package-name=$domain --msgid-bugs-address=rx5520-settings@quorvex.com)
xgettext "${common[@]}" --language=C++ --keyword= --keyword=Tr --keyword=TrFormat --keyword=N_ \
  --flag=TrFormat:1:c-format -o "$work/code.pot" "${code[@]}"
{
  printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
  python3 po/extract-layout.py "${layouts[@]}"
} > "$work/layout.pot"
xgettext "${common[@]}" --language=Desktop --keyword= --keyword=Name --keyword=GenericName --keyword=Comment \
  --keyword=Keywords -o "$work/desktop.pot" "${desktop[@]}"
xgettext "${common[@]}" --its=/usr/share/gettext/its/metainfo.its -o "$work/metainfo.pot" "${metainfo[@]}"
msgcat --use-first -o "$work/all.pot" "$work/code.pot" "$work/layout.pot" "$work/desktop.pot" "$work/metainfo.pot"
if [ "$check" = 1 ]; then
  # Both ways: every text of the sources is in the template, and back.
  if msgcmp --use-untranslated "$pot" "$work/all.pot" >"$work/cmp.log" 2>&1 &&
    msgcmp --use-untranslated "$work/all.pot" "$pot" >>"$work/cmp.log" 2>&1; then
    echo "update-po.sh: $pot holds every text of the sources"
    exit 0
  fi
  sed 's/^/    /' "$work/cmp.log" >&2
  echo "update-po.sh: $pot is out of date: run make update-po and translate what is new" >&2
  exit 1
fi
# The header as xgettext writes it, without the time of the run, so that a
# refresh that finds nothing new changes nothing.
sed -e '/^"POT-Creation-Date:/d' "$work/all.pot" > "$pot"

while read -r lang; do
  [ -z "$lang" ] && continue
  po=po/$lang.po
  if [ -f "$po" ]; then
    msgmerge --quiet --update --backup=none --no-wrap "$po" "$pot"
  else
    msginit --no-translator --no-wrap --locale="$lang.UTF-8" --input="$pot" --output-file="$po"
  fi
done < po/LINGUAS
echo "update-po.sh: $pot and the catalogues of $(tr '\n' ' ' < po/LINGUAS)are up to date"
