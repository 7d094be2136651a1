#!/usr/bin/env python3
"""The main window as a screen reader reads it over AT-SPI.

Usage (inside run-under-atspi.sh): test_main_window.py PATH-TO-TALLYRA

A small tree with two files of the same content (one of them named with a byte that is no
UTF-8) and one of the same size but other content is given on the command line. Before the scan:
no accessible name carries an access-key mark ("&"), every push button has a description,
and the Same Files table is empty. Then the Process... button is pressed through its
accessible action, which starts the scan; once it has ended the Same Files table reports
one group: its number and size on the first row, the paths of both copies as the window
shows them, the captions as column headers, and every child of the table is where its
extents say. Exit status 0 when all holds, 1 otherwise.
"""

import os
import shutil
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_harness import (  # noqa: E402
    Failure,
    Program,
    column_headers,
    describe,
    find,
    press,
    states,
    table_rows,
    wait_for,
    walk,
)

CONTENT = b"twelve bytes"  # 12 bytes


def make_tree(root):
    """Two copies and a file of the same length with other bytes; the paths of the copies."""
    os.makedirs(os.path.join(root, b"a"))
    os.makedirs(os.path.join(root, b"b"))
    copies = [os.path.join(root, b"a", b"same.txt"), os.path.join(root, b"b", b"caf\xe9.txt")]
    for path in copies:
        with open(path, "wb") as file:
            file.write(CONTENT)
    with open(os.path.join(root, b"a", b"other.txt"), "wb") as file:
        file.write(b"other bytes!")
    return copies


def shown(path):
    """A path as the Same Files list shows it: bytes that are no UTF-8 and control characters
    as "\\xHH", a backslash doubled, as the path list writes them."""
    text = ""
    for piece in path.decode("utf-8", errors="surrogateescape"):
        if "\udc80" <= piece <= "\udcff":
            text += "\\x%02X" % (ord(piece) - 0xDC00)
        elif ord(piece) < 0x20 or ord(piece) == 0x7F:
            text += "\\x%02X" % ord(piece)
        elif piece == "\\":
            text += "\\\\"
        else:
            text += piece
    return text


def check_names(app):
    problems = []
    for accessible in walk(app):
        name = accessible.name or ""
        if "&" in name:
            problems.append("a name with an access-key mark: " + describe(accessible))
        if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON and not accessible.description:
            problems.append("a push button without a description: " + describe(accessible))
    if problems:
        raise Failure("\n".join(problems))


def main(program):
    root = tempfile.mkdtemp(prefix="tallyra-atspi-tree-").encode()
    try:
        copies = make_tree(root)
        with Program([program, root.decode()]) as run:
            process = find(run.app, role=pyatspi.ROLE_PUSH_BUTTON, name="Process...")
            table = find(run.app, role=pyatspi.ROLE_TABLE, name="Same Files")
            check_names(run.app)
            if table.queryTable().nRows != 0:
                raise Failure("Same Files has rows before any scan")
            if not table.description:
                raise Failure("the empty Same Files table says nothing of what to do")

            press(process, "Press")
            # The scan has ended when Process can be pressed again and the copies are listed.
            wait_for(lambda: table.queryTable().nRows == 2, "two rows in Same Files")
            wait_for(lambda: pyatspi.STATE_ENABLED in states(process), "the end of the scan")

            headers = column_headers(table)
            named = [h for h in headers if h]
            if named != ["Group", "Size", "File Name"]:
                raise Failure("column headers %r" % headers)
            group, size, name = (headers.index(h) for h in named)
            rows = table_rows(table)
            first, second = rows
            if first[group] != "1" or first[size] != "12 bytes" or second[group] or second[size]:
                raise Failure("group and size cells %r" % rows)
            paths = sorted(row[name] for row in rows)
            expected = sorted(shown(path) for path in copies)
            if paths != expected:
                raise Failure("paths %r, expected %r" % (paths, expected))
            # What a screen reader asks of each child of the table, the headers too.
            grid = table.queryTable()
            for index in range(table.childCount):
                found, row, column = grid.getRowColumnExtentsAtIndex(index)[:3]
                if found and (row, column) != (grid.getRowAtIndex(index), grid.getColumnAtIndex(index)):
                    raise Failure("child %d is at %r by its extents" % (index, (row, column)))
            if run.process.poll() is not None:
                raise Failure("the program ended while the table was read")
            check_names(run.app)
        print("ok: Same Files read over AT-SPI:", rows)
        return 0
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
