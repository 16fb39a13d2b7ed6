# Screenshots of the whole screen once it has stayed the same, written
# without the time chunks a PNG writer adds, so that equal pixels give equal
# bytes. Sourced by the screenshot tools after tests/e2e/lib.sh.

# The screen counts as still once this many grabs in a row, 300 ms apart,
# are the same (just under a second: longer than a blink's half period); it
# may take this many seconds to get there.
STILL_GRABS=4
SETTLE_LIMIT=15

# Waits until the screen stays still and writes it as a PNG file without the
# time chunks a PNG writer adds, so that equal pixels give equal bytes.
# Argument: the PNG file.
shoot() {
  local out=$1 prev="$E2E_TMP/prev.ppm" cur="$E2E_TMP/cur.ppm" same=0
  local end=$((SECONDS + SETTLE_LIMIT))
  rm -f "$prev"
  while :; do
    import -silent -window root "ppm:$cur" || return 1
    if [ -f "$prev" ] && cmp -s "$cur" "$prev"; then
      same=$((same + 1))
    else
      same=1
    fi
    mv -f "$cur" "$prev"
    if ((same >= STILL_GRABS)); then
      convert "ppm:$prev" -strip -define png:exclude-chunks=date,time "png:$out" || return 1
      rm -f "$prev"
      return 0
    fi
    if ((SECONDS >= end)); then
      echo "$(basename "$0"): the screen kept changing for $SETTLE_LIMIT s; no $(basename "$out")" >&2
      return 1
    fi
    sleep 0.3
  done
}
