#!/usr/bin/env python3
"""Prints the accessible tree of the program as a screen reader sees it, one object a line:
role, name, description, states of note and actions (inside run-under-atspi.sh).

Usage: dump_tree.py PATH-TO-TALLYRA [ARGUMENT...]
"""

import os
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_harness import Program, children, states  # noqa: E402

NOTED = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_PRESSED: "pressed",
    pyatspi.STATE_SELECTED: "selected",
}


def line(accessible, depth):
    noted = [text for state, text in NOTED.items() if state in states(accessible)]
    if pyatspi.STATE_ENABLED not in states(accessible):
        noted.append("disabled")
    try:
        actions = accessible.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
    except NotImplementedError:
        names = []
    try:
        text = accessible.queryText()
        content = " text=%r" % text.getText(0, min(text.characterCount, 200))
    except NotImplementedError:
        content = ""
    return "%s%s %r %r %s %s%s" % ("  " * depth, accessible.getRoleName(), accessible.name,
                                   accessible.description, ",".join(noted), names, content)


def dump(accessible, depth=0):
    print(line(accessible, depth))
    kids = children(accessible)
    if accessible.getRole() == pyatspi.ROLE_TABLE:
        kids = kids[: 2 * max(1, accessible.queryTable().nColumns)]
    for child in kids:
        dump(child, depth + 1)


if __name__ == "__main__":
    with Program(sys.argv[1:]) as program:
        dump(program.app)
