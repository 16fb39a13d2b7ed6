#!/usr/bin/env bash
# End-to-end test of File, Print Sheet through a real print server, on a
# desktop without the portal: the real program under Xvfb and openbox, and a
# private cupsd that the test starts and stops.
#   - the server has a configuration folder and a socket of its own (the
#     program finds it through CUPS_SERVER), runs its jobs as lp, and has the
#     PDF virtual printer (cups-pdf) as its default; cups-pdf reads its
#     settings from a fixed place, so the server runs in a mount namespace
#     where the test's own cups-pdf.conf stands there, sending the output
#     into the test's folder;
#   - Ctrl+P opens our "Print Sheet" dialog with that printer chosen, and
#     Enter (Print, the default button) sends the job: the PDF that cups-pdf
#     writes has every caption;
#   - with no printer set up, with a queue that refuses jobs and with the
#     server stopped, Ctrl+P gives a message box.
# Usage: sheet_print_test.sh PATH_TO_SETTINGS   (any working directory)

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"

PROGRAM=$(e2e_program_argument "$0" "$@") || exit 2

CUPSD_PID=""
stop_cupsd() {
  if [ -n "$CUPSD_PID" ]; then
    kill "$CUPSD_PID" 2>/dev/null
    wait "$CUPSD_PID" 2>/dev/null
  fi
  CUPSD_PID=""
}
trap 'stop_cupsd; e2e_cleanup' EXIT
trap 'exit 130' INT TERM

e2e_start_display 1280x800x24 || exit 1
WORK=$E2E_TMP

# ---- The print server ---------------------------------------------------------
# The job runs as lp: the way down to the server's folders must be open to it.
C="$WORK/cups"
mkdir -p "$C/conf" "$C/spool" "$C/cache" "$C/state" "$C/tmp" "$C/log" "$C/out" "$C/pdf-spool"
chmod 755 "$WORK" "$C"
chmod 1777 "$C/tmp" "$C/out" "$C/pdf-spool"
cat >"$C/conf/cupsd.conf" <<EOF
Listen $C/cups.sock
LogLevel info
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$C/conf/cups-files.conf" <<EOF
User lp
Group lp
SystemGroup root
RequestRoot $C/spool
CacheDir $C/cache
StateDir $C/state
TempDir $C/tmp
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $C/log/error_log
AccessLog $C/log/access_log
PageLog $C/log/page_log
FileDevice No
EOF
cat >"$C/conf/cups-pdf.conf" <<EOF
Out $C/out
AnonDirName $C/out
Spool $C/pdf-spool
Log $C/log
UserUMask 0022
EOF
# unshare and sh both exec: the process id is cupsd's own.
unshare --mount --propagation private sh -c \
  'mount --bind "$1/conf/cups-pdf.conf" /etc/cups/cups-pdf.conf &&
   exec cupsd -f -c "$1/conf/cupsd.conf" -s "$1/conf/cups-files.conf"' sh "$C" >"$C/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
export CUPS_SERVER="$C/cups.sock"
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$CUPSD_PID" 2>/dev/null || break
  sleep 0.1
done
# No portal: no session bus at all.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -m 0700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
export HOME="$WORK/home"
mkdir -p "$HOME"

e2e_start_program "$PROGRAM" "$WORK/run.log" || e2e_abort_unmapped "$WORK/run.log"
WIN=$E2E_WIN
sleep 1.5

# Ctrl+P, and the message box that the box tells; Enter closes it.
# Prints the box's window, or nothing when none came.
print_and_box() {
  xdotool windowactivate --sync "$WIN" 2>/dev/null
  sleep 0.2
  xdotool key --clearmodifiers ctrl+p
  local box
  box=$(e2e_wait_window '^Settings$' 15)
  echo "$box"
}
close_box() {
  [ -n "$1" ] && xdotool windowactivate --sync "$1" 2>/dev/null && xdotool key --clearmodifiers Return
  sleep 0.3
}

# ---- A server with no printer --------------------------------------------------
BOX=$(print_and_box)
if [ -n "$BOX" ] && [ -z "$(e2e_wait_window '^Print Sheet$' 0)" ]; then
  e2e_check PASS "with no printer set up, Ctrl+P gives a message box"
else
  e2e_check FAIL "with no printer set up, Ctrl+P gives a message box"
fi
e2e_screenshot "$WORK/no_printer.png"
close_box "$BOX"

# The PostScript step of the PDF printer goes through poppler's cairo
# renderer, which keeps text as text in what cups-pdf writes.
if ! lpadmin -p SheetPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -D "Sheet PDF" \
  -o pdftops-renderer-default=pdftocairo 2>"$C/log/lpadmin" || ! lpadmin -d SheetPDF; then
  e2e_check FAIL "a private cupsd with the PDF printer" "$(cat "$C/log/cupsd.out" "$C/log/lpadmin")"
  e2e_summary
  exit 1
fi
e2e_check PASS "a private cupsd with the PDF printer as default" "$(lpstat -d)"


# ---- Ctrl+P, then Print -------------------------------------------------------
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+p
DIALOG=$(e2e_wait_window '^Print Sheet$' 15)
if [ -n "$DIALOG" ]; then
  e2e_check PASS "Ctrl+P opens the \"Print Sheet\" dialog"
else
  e2e_check FAIL "Ctrl+P opens the \"Print Sheet\" dialog" "$(cat "$WORK/run.log")"
  e2e_summary
  exit 1
fi
sleep 0.4
e2e_screenshot "$WORK/print_dialog.png"
xdotool windowactivate --sync "$DIALOG" 2>/dev/null
xdotool key --clearmodifiers Return

# cups-pdf writes its file when the job is through (a few seconds).
PDF=""
for _ in $(seq 120); do
  PDF=$(find "$C/out" -name '*.pdf' -size +1k 2>/dev/null | head -n1)
  if [ -n "$PDF" ] && ! lpstat -o 2>/dev/null | grep -q SheetPDF; then break; fi
  sleep 0.5
done
if [ -n "$PDF" ]; then
  e2e_check PASS "Print sends the job: cups-pdf wrote $(basename "$PDF")"
else
  e2e_check FAIL "Print sends the job: cups-pdf wrote a file" "$(tail -n 20 "$C/log/error_log")"
fi
TEXT=$(pdftotext "$PDF" - 2>/dev/null | tr -s ' \n' '  ')
missing=""
for caption in "Pull-Up Configuration" "External Power" "VCC Level" "USB Connector" "Digital/Counter Connector" \
  "LED Light" "Pulled Up" "USB Bus Powered" "5 Volt VCC"; do
  case "$TEXT" in *"$caption"*) ;; *) missing+="$caption; " ;; esac
done
if [ -n "$PDF" ] && [ -z "$missing" ]; then
  e2e_check PASS "the printed sheet has every caption and setting"
else
  e2e_check FAIL "the printed sheet has every caption and setting" "missing: $missing"
fi
if [ -z "$(e2e_wait_window '^Settings$' 1)" ]; then
  e2e_check PASS "a job that went through shows no message box"
else
  e2e_check FAIL "a job that went through shows no message box"
fi

# ---- A queue that refuses jobs ----------------------------------------------------
cupsreject SheetPDF
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+p
DIALOG=$(e2e_wait_window '^Print Sheet$' 15)
[ -n "$DIALOG" ] && xdotool windowactivate --sync "$DIALOG" 2>/dev/null && xdotool key --clearmodifiers Return
BOX=$(e2e_wait_window '^Settings$' 15)
if [ -n "$DIALOG" ] && [ -n "$BOX" ]; then
  e2e_check PASS "a queue that refuses the job gives a message box"
else
  e2e_check FAIL "a queue that refuses the job gives a message box" "dialog ${DIALOG:-none}, box ${BOX:-none}"
fi
sleep 0.3
e2e_screenshot "$WORK/refused.png"
close_box "$BOX"

# ---- The server stopped -------------------------------------------------------
stop_cupsd
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+p
BOX=$(e2e_wait_window '^Settings$' 15)
if [ -n "$BOX" ] && [ -z "$(e2e_wait_window '^Print Sheet$' 0)" ]; then
  e2e_check PASS "with cupsd stopped, Ctrl+P gives a message box instead of the dialog"
else
  e2e_check FAIL "with cupsd stopped, Ctrl+P gives a message box instead of the dialog"
fi
sleep 0.3
e2e_screenshot "$WORK/no_server.png"
[ -n "$BOX" ] && xdotool windowactivate --sync "$BOX" 2>/dev/null && xdotool key --clearmodifiers Return
sleep 0.3

xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
e2e_expect_exit_zero "Alt+F, E"
[ -n "${E2E_KEEP:-}" ] && cp "$WORK"/print_dialog.png "$WORK"/no_server.png "$WORK"/no_printer.png "$WORK"/refused.png "$E2E_KEEP"/
e2e_summary
