#!/usr/bin/env python3
"""What Orca says of a result row and of a map folder (a check by hand, not a ctest test).

Usage (inside run-under-atspi.sh): orca_reads.py PATH-TO-TALLYRA [DEBUG-FILE]

Starts the program on a small tree, starts Orca (Debian's package orca) with its debug
output in DEBUG-FILE (default orca-debug.txt), scans through the Process... action, moves
to the first row of Same Files with the Down key, then on the Map page to a folder with the
Right key, ends Orca and prints the lines it spoke ("SPEECH OUTPUT").
"""

import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_harness import Program, children, find, press, states, wait_for  # noqa: E402

# Orca itself, with the files it writes line by line, so that its debug output can be read
# while it runs.
LINE_BUFFERED_ORCA = """
import builtins, runpy, sys
plain_open = builtins.open
def line_open(file, mode="r", buffering=-1, *args, **kwargs):
    if "w" in mode and "b" not in mode and buffering == -1:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)
builtins.open = line_open
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""
KEY_DOWN = 0xFF54
KEY_RIGHT = 0xFF53


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def spoken(debug_file):
    if not os.path.exists(debug_file):
        return []
    with open(debug_file, encoding="utf-8", errors="replace") as file:
        return [line.rstrip() for line in file if "SPEECH OUTPUT" in line]


def main(program, debug_file):
    root = tempfile.mkdtemp(prefix="tallyra-orca-tree-")
    try:
        for folder, name, content in [("photos", "a.jpg", b"x" * 5000),
                                      ("photos/old", "a-copy.jpg", b"x" * 5000),
                                      ("music", "song.mp3", b"y" * 2000)]:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            with open(os.path.join(root, folder, name), "wb") as file:
                file.write(content)
        with Program([program, root]) as run:
            orca_home = tempfile.mkdtemp(prefix="orca-prefs-")
            orca = subprocess.Popen([sys.executable, "-c", LINE_BUFFERED_ORCA, "--replace",
                                     "--user-prefs", orca_home, "--debug-file", debug_file])
            try:
                wait_for(lambda: any(a.name == "orca" for a in
                                     children(pyatspi.Registry.getDesktop(0))), "Orca")
                process = find(run.app, role=pyatspi.ROLE_PUSH_BUTTON, name="Process...")
                table = find(run.app, role=pyatspi.ROLE_TABLE, name="Same Files")
                press(process, "Press")
                wait_for(lambda: table.queryTable().nRows == 2, "the copies")
                wait_for(lambda: pyatspi.STATE_ENABLED in states(process), "the end of the scan")
                run.activate()
                table.queryComponent().grabFocus()
                wait_for(lambda: pyatspi.STATE_FOCUSED in states(table), "the focus in Same Files")
                key(KEY_DOWN)
                first = table.queryTable().getAccessibleAt(0, 0)
                wait_for(lambda: pyatspi.STATE_FOCUSED in states(first), "the first row current")
                wait_for(lambda: any(".jpg" in line for line in spoken(debug_file)),
                         "Orca reading the row")

                press(find(run.app, role=pyatspi.ROLE_PAGE_TAB, name="Map"), "Press")
                the_map = find(run.app, role=pyatspi.ROLE_LIST, name="Map")
                wait_for(lambda: pyatspi.STATE_SHOWING in states(the_map), "the Map page")
                the_map.queryComponent().grabFocus()
                wait_for(lambda: pyatspi.STATE_FOCUSED in states(the_map), "the focus on the map")
                key(KEY_RIGHT)
                wait_for(lambda: any(pyatspi.STATE_FOCUSED in states(item)
                                     for item in children(the_map)), "a folder of the map focused")
                wait_for(lambda: any("%" in line for line in spoken(debug_file)),
                         "Orca reading the folder")
            finally:
                # Orca writes the rest of its debug output when it ends.
                orca.terminate()
                try:
                    orca.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    orca.kill()
                    orca.wait()
                shutil.rmtree(orca_home, ignore_errors=True)
        print("\n".join(spoken(debug_file)))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "orca-debug.txt"))
