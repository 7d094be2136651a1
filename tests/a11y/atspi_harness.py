"""Reading a running program over AT-SPI, as a screen reader does, for the GUI tests.

A test runs inside run-under-atspi.sh (a private X server and D-Bus session with the
accessibility bus). It starts the program with start_program(), which gives it a private
home, settings folder and temporary folder, and finds its application on the bus; then it
reads and presses through the helpers below. Every wait is for a condition, with a generous
deadline that only stops a test that would otherwise hang; no test depends on how fast the
program is.

    with Program([tallyra, "--file", folder]) as program:
        button = find(program.app, role=pyatspi.ROLE_PUSH_BUTTON, name="Process...")
        press(button)
        table = find(program.app, role=pyatspi.ROLE_TABLE, name="Same Files")
        wait_for(lambda: table.queryTable().nRows == 2, "two rows of copies")
        rows = table_rows(table)
"""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

import pyatspi

# A condition that is not met after this many seconds fails the test: far more than any
# step takes, so it only stops a test that would hang.
DEADLINE = 90


class Failure(Exception):
    """A check that did not hold; the message says what was expected and what was found."""


def wait_for(condition, what, deadline=DEADLINE):
    """Returns the first true value of condition(), asked again until the deadline passes."""
    end = time.monotonic() + deadline
    while True:
        try:
            value = condition()
        except (RuntimeError, LookupError):  # an object that went away while it was read
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("waited in vain for " + what)
        time.sleep(0.05)


def children(accessible):
    """The children of an object; none for one that went away or could not be read."""
    try:
        count = accessible.childCount
    except (RuntimeError, LookupError):
        return []
    result = []
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except (RuntimeError, LookupError):
            continue
        if child is not None:
            result.append(child)
    return result


def walk(accessible, into_tables=False):
    """Every object below accessible, depth first, itself first. The cells of a table are
    left out unless into_tables (the headers are its first children and are kept)."""
    yield accessible
    kids = children(accessible)
    if not into_tables and accessible.getRole() == pyatspi.ROLE_TABLE:
        kids = [k for k in kids if k.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
    for child in kids:
        yield from walk(child, into_tables)


def find_all(root, role=None, name=None):
    return [
        a
        for a in walk(root)
        if (role is None or a.getRole() == role) and (name is None or a.name == name)
    ]


def find(root, role=None, name=None):
    """The one object below root of that role and name; waits until it is there."""

    def found():
        matches = find_all(root, role, name)
        if len(matches) > 1:
            raise Failure("%d objects of role %s named %r" % (len(matches), role, name))
        return matches[0] if matches else None

    return wait_for(found, "an object of role %s named %r" % (role, name))


def states(accessible):
    return set(accessible.getState().getStates())


def press(accessible, action="Press"):
    """Runs the named action of an object (its first action when it has no such name)."""
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise Failure("%r offers no action %r, only %r" % (accessible.name, action, names))
    actions.doAction(names.index(action))


def table_rows(table):
    """The texts of a table's cells, row by row, as a screen reader reads them."""
    grid = table.queryTable()
    return [
        [grid.getAccessibleAt(r, c).name for c in range(grid.nColumns)]
        for r in range(grid.nRows)
    ]


def column_headers(table):
    grid = table.queryTable()
    return [grid.getColumnHeader(c).name for c in range(grid.nColumns)]


def describe(accessible):
    """One line about an object, for messages."""
    try:
        return "%s %r (%s)" % (accessible.getRoleName(), accessible.name, accessible.description)
    except (RuntimeError, LookupError):
        return "(gone)"


def focus_window(pid, title):
    """Gives the keyboard to the program's top-level window of that title, as a window
    manager would on a click (the private X server has none): the window becomes active,
    so its widgets can take the focus and keys typed reach them. False when there is none."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                       ctypes.c_ulong] + [ctypes.c_void_p] * 5
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFree.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        root = x11.XDefaultRootWindow(display)
        pid_atom = x11.XInternAtom(display, b"_NET_WM_PID", 1)
        parent = ctypes.c_ulong()
        top = ctypes.c_ulong()
        windows = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not x11.XQueryTree(display, root, ctypes.byref(top), ctypes.byref(parent),
                              ctypes.byref(windows), ctypes.byref(count)):
            return False
        found = None
        for i in range(count.value):
            window = windows[i]
            kind, form = ctypes.c_ulong(), ctypes.c_int()
            items, after = ctypes.c_ulong(), ctypes.c_ulong()
            value = ctypes.POINTER(ctypes.c_ulong)()
            if x11.XGetWindowProperty(display, window, pid_atom, 0, 1, 0, 6, ctypes.byref(kind),
                                      ctypes.byref(form), ctypes.byref(items),
                                      ctypes.byref(after), ctypes.byref(value)) != 0:
                continue
            owner = value[0] if items.value else None
            if value:
                x11.XFree(value)
            name = ctypes.c_char_p()
            if owner == pid and x11.XFetchName(display, window, ctypes.byref(name)):
                if name.value == title.encode():
                    found = window
                x11.XFree(name)
        if windows:
            x11.XFree(windows)
        if found is None:
            return False
        x11.XRaiseWindow(display, found)
        x11.XSetInputFocus(display, found, 2, 0)  # RevertToParent, CurrentTime
        x11.XFlush(display)
        return True
    finally:
        x11.XCloseDisplay(display)


class Program:
    """The program under test, with private folders, found on the accessibility bus.

    settings: text of the options file written before the start (the program's own file
    name in its settings folder); by default one that shows no splash screen and makes no
    update check, so that nothing but the window appears.
    """

    DEFAULT_SETTINGS = "[Options]\nViewSplashScreen=0\nAutomaticallyCheckForUpdate=0\n"

    def __init__(self, command, app_name="Tallyra", settings=DEFAULT_SETTINGS):
        self.command = command
        self.app_name = app_name
        self.settings = settings
        self.home = None
        self.process = None
        self.app = None

    def __enter__(self):
        self.home = tempfile.mkdtemp(prefix="tallyra-atspi-")
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"):
            folder = os.path.join(self.home, name)
            os.makedirs(folder, mode=0o700)
            env[name] = folder
        env["HOME"] = self.home
        # An existing settings folder: the first-start questions stay away.
        settings = os.path.join(env["XDG_CONFIG_HOME"], "Ormwick", "Tallyra")
        os.makedirs(settings)
        with open(os.path.join(settings, "Tallyra.ini"), "w", encoding="utf-8") as file:
            file.write(self.settings)
        self.process = subprocess.Popen(self.command, env=env)
        self.app = wait_for(self._application, "the application %r on the bus" % self.app_name)
        return self

    def _application(self):
        if self.process.poll() is not None:
            raise Failure("the program ended with %s before it was seen" % self.process.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.name == self.app_name and app.get_process_id() == self.process.pid:
                    return app if app.childCount > 0 else None
            except (RuntimeError, LookupError):
                continue
        return None

    def activate(self, title="Tallyra"):
        """Makes the program's window of that title the active one (see focus_window)."""
        frame = wait_for(lambda: [a for a in children(self.app) if a.name == title], title)[0]
        wait_for(lambda: focus_window(self.process.pid, title), "the window " + title)
        wait_for(lambda: pyatspi.STATE_ACTIVE in states(frame), "the window %s active" % title)
        return frame

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
        return False
