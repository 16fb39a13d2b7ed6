#!/usr/bin/python3
# Runs the Orca screen reader with its --debug-file written line by line, so
# that a test reads what Orca said on each key as soon as it said it (Orca
# opens the file with the usual block buffering). Arguments: Orca's own.
import builtins
import runpy
import sys

_open = builtins.open
_debug = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file=")), None)


def _line_buffered_open(file, mode="r", *args, **kwargs):
    if file == _debug and "w" in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered_open
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
