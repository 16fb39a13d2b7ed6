#!/usr/bin/env bash
# Builds the readers' fuzz targets in their own build folder, gathers each
# one's seed corpus from what the program ships (its layout, the help window's
# document for every combination of the supporter's options, the pictures in
# assets/ and the baseline photographs the build makes of them) plus the hand-made edge files in fuzz/seeds/ and the regression
# inputs in tests/data/regress/, then runs each target for FUZZ_SECONDS
# seconds and prints libFuzzer's closing lines.
#
#   fuzz/run.sh [build-folder]           default build-fuzz
#   FUZZ_SECONDS=60                      seconds per target
#   FUZZ_TARGETS="layout rtf jpeg dib ico"
#   FUZZ_RUNS=N                          stop each target after N inputs instead
#                                        (together with FUZZ_SECONDS, whichever
#                                        comes first)
#   FUZZ_NO_BUILD=1                      run the targets as built, without building
#
# An input slower than 1 s, a process above 512 MB or a single allocation above
# 512 MB counts as a finding, as does any crash or sanitizer report. Findings
# are written to <build>/fuzz-findings/<target>/ and make the script fail;
# add each one to tests/data/regress/<target>/ once its reader is fixed. The
# corpus each target grows is kept in <build>/fuzz-corpus/<target>/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${1:-$ROOT/build-fuzz}")"
SECONDS_PER="${FUZZ_SECONDS:-60}"
TARGETS="${FUZZ_TARGETS:-layout rtf jpeg dib ico}"
JOBS="${JOBS:-2}"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETTINGS_FUZZ=ON \
    -DSETTINGS_TESTS=OFF -DSETTINGS_BENCH=OFF -DSETTINGS_TOOLS=OFF >/dev/null
fi
[ -n "${FUZZ_NO_BUILD:-}" ] || cmake --build "$BUILD" -j"$JOBS" --target fuzzers >/dev/null

# fontconfig keeps some memory for the life of the process; not ours to free.
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The sanitizer's quarantine of freed memory (256 MB by default) would count
# against the 512 MB limit above; keep it small so the limit measures the
# readers' own memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64"

SEEDS="$BUILD/fuzz-seeds"
rm -rf "$SEEDS"
for t in layout rtf jpeg dib ico; do
  mkdir -p "$SEEDS/$t"
  cp "$ROOT/fuzz/seeds/$t/"* "$SEEDS/$t/"
  if compgen -G "$ROOT/tests/data/regress/$t/*" >/dev/null; then cp "$ROOT/tests/data/regress/$t/"* "$SEEDS/$t/"; fi
done
cp "$ROOT/src/app/main_form.layout" "$SEEDS/layout/"
"$BUILD/fuzz/fuzz_help_documents" "$SEEDS/rtf" >/dev/null
for f in "$ROOT"/assets/*; do
  case "$f" in
    *.jpg) cp "$f" "$SEEDS/jpeg/" ;;
    *.bmp) cp "$f" "$SEEDS/dib/" ;;
    *.ico) cp "$f" "$SEEDS/ico/" ;;
  esac
done
# The photographs as the program embeds them: the same pictures in baseline
# order, made by the build.
for f in "$BUILD"/baseline/*.jpg; do
  [ -f "$f" ] && cp "$f" "$SEEDS/jpeg/baseline-$(basename "$f")"
done

failed=()
for t in $TARGETS; do
  corpus="$BUILD/fuzz-corpus/$t"
  findings="$BUILD/fuzz-findings/$t"
  log="$BUILD/fuzz-logs/$t.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  args=(-max_total_time="$SECONDS_PER" -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=512
        -print_final_stats=1 -artifact_prefix="$findings/")
  [ -n "${FUZZ_RUNS:-}" ] && args+=(-runs="$FUZZ_RUNS")
  [ -f "$ROOT/fuzz/$t.dict" ] && args+=(-dict="$ROOT/fuzz/$t.dict")
  echo "== fuzz_$t: ${SECONDS_PER} s (log: $log)"
  if "$BUILD/fuzz/fuzz_$t" "${args[@]}" "$corpus" "$SEEDS/$t" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^Done [0-9]+ runs|^stat::' "$log" || tail -n 5 "$log"
  else
    failed+=("$t")
    # The report: what was found, where, and the input that shows it.
    grep -E '^==[0-9]+==|ERROR:|SUMMARY:|^ +#[0-9]+ 0x|Test unit written|^artifact_prefix|^#[0-9]+' "$log" | tail -n 40 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs under $BUILD/fuzz-findings/)" >&2
  exit 1
fi
echo "Fuzzing found nothing in: $TARGETS"
