#!/usr/bin/env bash
# End-to-end test of a message box on the real desktop: the library's modal
# box (tests/e2e/message_box_probe.cpp) under Xvfb and openbox (or i3, with
# E2E_WM=i3). The box is a dialog that belongs to the window that was active
# when it opened, says that it is modal, cannot be resized (its least and
# largest sizes are its size), and under i3 floats at that size; Enter
# answers it with its default button, Yes.
# Usage: message_box_test.sh PATH_TO_MESSAGE_BOX_PROBE   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROBE=$(e2e_program_argument "$0" "$@") || exit 2

e2e_trap_cleanup

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP
xdotool mousemove 5 795

(cd "$WORK" && exec "$PROBE") >"$WORK/probe.out" 2>"$WORK/probe.err" &
E2E_PROG_PID=$!
MAIN=$(e2e_wait_window_of "$E2E_PROG_PID" '^Probe$' 20)
BOX=$(e2e_wait_window_of "$E2E_PROG_PID" '^Probe question$' 20)
if [ -z "$MAIN" ] || [ -z "$BOX" ]; then
  e2e_check FAIL "the probe's window and its message box map" "$(cat "$WORK/probe.err")"
  e2e_summary
  exit 1
fi
sleep 0.3

e2e_check_secondary "$BOX" "$MAIN" DIALOG "message box"
STATE=$(e2e_wm_state "$BOX")
if [[ $STATE == *_NET_WM_STATE_MODAL* ]]; then
  e2e_check PASS "the message box says it is modal"
else
  e2e_check FAIL "the message box says it is modal" "state: ${STATE:-none}"
fi
read -r _ _ W H < <(e2e_client_geometry "$BOX")
HINTS=$(xprop -id "$BOX" WM_NORMAL_HINTS 2>/dev/null)
MIN=$(sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p' <<<"$HINTS")
MAX=$(sed -n 's/.*maximum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p' <<<"$HINTS")
if [ "$MIN" = "$W $H" ] && [ "$MAX" = "$W $H" ]; then
  e2e_check PASS "the message box cannot be resized" "least and largest size $W x $H"
else
  e2e_check FAIL "the message box cannot be resized" "size $W x $H, least ${MIN:-none}, largest ${MAX:-none}"
fi

xdotool key Return
e2e_wait_exit "$E2E_PROG_PID" 10
CODE=$E2E_EXIT_CODE
E2E_PROG_PID=""
if [ "$CODE" = 0 ] && grep -qx 'answer 6' "$WORK/probe.out"; then
  e2e_check PASS "Enter answers Yes and the probe ends with code 0"
else
  e2e_check FAIL "Enter answers Yes and the probe ends with code 0" \
    "exit code $CODE, output: $(cat "$WORK/probe.out" "$WORK/probe.err")"
fi
e2e_summary
