#!/usr/bin/env python3
"""Scans a tree that another thread keeps changing, and checks every report against what
the tree held while the scan ran.

    churn.py --scanner PATH/tallyra-scan [--window PATH/tallyra_window_churn]
             [--files N] [--seconds S] [--work DIR] [--seed N] [--sanitizer]

Builds a tree of N files (a quarter of the contents appear 2 to 6 times, a few files are
several MiB) in DIR (a temporary folder by default), then for S seconds per program scans
it again and again while the churner creates, deletes, renames, truncates, extends and
rewrites files, and swaps entries between file, folder, symbolic link and FIFO.

Every byte the churner writes is a function of a content stamp and the offset only: a file
always holds the first L bytes of its stamp's stream. So two files of 64 bytes or more hold
equal bytes exactly when they hold equal stamps and lengths (shorter ones are compared by
their bytes, since two streams may begin alike), and for every entry the churner's journal
tells which stamps it may have held while a scan ran. After each run:

  - the program ended by itself within the time limit, without a sanitizer report;
  - every group is made of files that each held, at some moment of the run, the same stamp
    with at least the group's length, so their first bytes were equal then; a member that
    never was such a file under that path (a link followed, a folder swapped in, a stamp
    never written there) fails the run;
  - every listed empty file was an empty file under that path during the run;
  - every "Error" line of Logs names an entry (or lies below one) that the churner changed
    during the run, the number of those lines is the count of unread entries, and the
    scanner's exit code is 1 exactly when that count is not 0.

Prints the figures at the end; exits 1 when any check failed.
"""

import argparse
import bisect
import json
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

BLOCK = 4096


class Contents:
    """The byte stream of each stamp: one random 4 KiB block per stamp, repeated."""

    def __init__(self):
        self.blocks = {}

    def block(self, stamp):
        data = self.blocks.get(stamp)
        if data is None:
            data = random.Random(stamp * 7919 + 17).randbytes(BLOCK)
            if len(self.blocks) > 4096:
                self.blocks.clear()
            self.blocks[stamp] = data
        return data

    def bytes(self, stamp, start, end):
        data = self.block(stamp)
        first = start // BLOCK
        reps = (end + BLOCK - 1) // BLOCK - first
        return (data * max(reps, 1))[start - first * BLOCK:end - first * BLOCK]


class Journal:
    """Every state each path held, with the moments the change began and ended."""

    def __init__(self):
        self.history = {}  # path -> [(t_start, t_done, kind, stamp, length)]
        self.touched = []  # (t_done, t_start, path), in the order of t_done
        self.lock = threading.Lock()
        # The start of the change being made and not yet fully recorded, or None: a check
        # of a scan that ended after a change began waits until that change is recorded
        # (the churner may be held between its act and its record longer than a scan lasts).
        self.open_change = None
        self.recorded = threading.Condition(self.lock)

    def begin(self, t_start):
        with self.lock:
            self.open_change = t_start

    def end(self):
        with self.lock:
            self.open_change = None
            self.recorded.notify_all()

    def settle(self, t1, timeout=10.0):
        """Waits until no change that began before t1 is still being recorded."""
        with self.lock:
            self.recorded.wait_for(
                lambda: self.open_change is None or self.open_change > t1, timeout)

    def set(self, path, t_start, t_done, kind, stamp=0, length=0):
        with self.lock:
            self.history.setdefault(path, []).append((t_start, t_done, kind, stamp, length))
            self.touched.append((t_done, t_start, path))

    def initial(self, path, kind, stamp=0, length=0):
        self.history[path] = [(0.0, 0.0, kind, stamp, length)]

    def states(self, path, t0, t1):
        """The states path may have shown between t0 and t1."""
        with self.lock:
            entries = list(self.history.get(path, ()))
        seen = []
        for i, entry in enumerate(entries):
            following = entries[i + 1] if i + 1 < len(entries) else None
            if entry[0] <= t1 and (following is None or following[1] >= t0):
                seen.append(entry)
        return seen

    def touched_between(self, t0, t1):
        with self.lock:
            events = list(self.touched)
        begin = bisect.bisect_left(events, (t0, 0.0, ""))
        return {path for t_done, t_start, path in events[begin:] if t_start <= t1}


class Tree:
    """The churner's picture of the tree: what each path holds now."""

    def __init__(self, root, outside, journal, contents, rng):
        self.root = root
        self.outside = outside
        self.journal = journal
        self.contents = contents
        self.rng = rng
        self.files = {}  # path -> (stamp, length)
        self.file_list = []
        self.folders = {}  # leaf folder path -> set of names
        self.folder_list = []
        self.others = {}  # path -> kind of a symlink or FIFO
        self.next_stamp = 1
        self.next_name = 0
        self.changes = 0

    # --- the initial tree ---

    def build(self, count, large):
        per_folder = 50
        stamps = []
        for index in range(count):
            if index % per_folder == 0:
                folder = os.path.join(self.root, "d%03d" % (index // (per_folder * 100)),
                                      "f%05d" % (index // per_folder))
                os.makedirs(folder, exist_ok=True)
                self.folders[folder] = set()
                self.journal.initial(folder, "dir")
            if index < large:
                stamp, length = self.new_stamp(), self.rng.randint(1 << 20, 6 << 20)
                if index % 2 and stamps:
                    stamp, length = stamps[-1]
            elif stamps and self.rng.random() < 0.6:
                stamp, length = self.rng.choice(stamps[-2000:])
            else:
                stamp, length = self.new_stamp(), self.rng.choice(
                    [self.rng.randint(1, 512), self.rng.randint(512, 16384), 0])
            stamps.append((stamp, length))
            name = "n%06d" % index
            path = os.path.join(folder, name)
            self.write(path, stamp, length, building=True)
            self.folders[folder].add(name)
            self.add_file(path, stamp, length)
            self.journal.initial(path, "file", stamp, length)
        os.makedirs(self.outside, exist_ok=True)
        # What a followed link would find: copies of the tree's own contents.
        for index, (stamp, length) in enumerate(stamps[:200]):
            with open(os.path.join(self.outside, "o%03d" % index), "wb") as out:
                out.write(self.contents.bytes(stamp, 0, length))

    def new_stamp(self):
        self.next_stamp += 1
        return self.next_stamp

    def new_name(self, prefix):
        self.next_name += 1
        return "%s%d" % (prefix, self.next_name)

    def write(self, path, stamp, length, flags=os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_EXCL,
              building=False):
        t = time.monotonic()
        fd = os.open(path, flags, 0o644)
        # The file is empty from its opening until the first write, and then holds ever longer
        # beginnings of its stream: the empty state is a state of its own.
        if length > 0 and not building:
            self.record(path, t, "file", stamp, 0)
        try:
            at = 0
            while at < length:
                end = min(length, at + (1 << 20))
                os.write(fd, self.contents.bytes(stamp, at, end))
                at = end
        finally:
            os.close(fd)

    def add_file(self, path, stamp, length):
        if path not in self.files:
            self.file_list.append(path)
        self.files[path] = (stamp, length)

    def drop_file(self, path):
        del self.files[path]
        # file_list keeps stale names; pick() skips them.

    def pick(self, names, live, refill):
        """A random name of the list that is still live; stale ones are dropped on the way.
        With refill, an empty list is filled again from the live set."""
        while names or (refill and live):
            if not names:
                names.extend(live)
            i = self.rng.randrange(len(names))
            path = names[i]
            if path in live:
                return path
            names[i] = names[-1]
            names.pop()
        return None

    def pick_file(self):
        return self.pick(self.file_list, self.files, False)

    def pick_folder(self):
        return self.pick(self.folder_list, self.folders, True)

    def parent_add(self, path):
        folder, name = os.path.split(path)
        self.folders.setdefault(folder, set()).add(name)

    def parent_drop(self, path):
        folder, name = os.path.split(path)
        if folder in self.folders:
            self.folders[folder].discard(name)

    # --- changes: each records the new state of every path it changes ---

    def record(self, path, t_start, kind, stamp=0, length=0):
        self.journal.set(path, t_start, time.monotonic(), kind, stamp, length)

    def create(self):
        folder = self.pick_folder()
        if folder is None:
            return
        source = self.pick_file()
        if source is not None and self.rng.random() < 0.7:
            stamp, length = self.files[source]
        else:
            stamp, length = self.new_stamp(), self.rng.randint(0, 20000)
        path = os.path.join(folder, self.new_name("c"))
        t = time.monotonic()
        self.write(path, stamp, length)
        self.add_file(path, stamp, length)
        self.parent_add(path)
        self.record(path, t, "file", stamp, length)

    def delete(self):
        path = self.pick_file()
        if path is None:
            return
        t = time.monotonic()
        os.unlink(path)
        self.drop_file(path)
        self.parent_drop(path)
        self.record(path, t, "none")

    def rename(self):
        path = self.pick_file()
        folder = self.pick_folder()
        if path is None or folder is None:
            return
        target = os.path.join(folder, self.new_name("r"))
        stamp, length = self.files[path]
        t = time.monotonic()
        os.rename(path, target)
        self.drop_file(path)
        self.parent_drop(path)
        self.add_file(target, stamp, length)
        self.parent_add(target)
        self.record(path, t, "none")
        self.record(target, t, "file", stamp, length)

    def truncate(self):
        path = self.pick_file()
        if path is None:
            return
        stamp, length = self.files[path]
        new_length = self.rng.randint(0, length) if length else 0
        t = time.monotonic()
        os.truncate(path, new_length)
        self.files[path] = (stamp, new_length)
        self.record(path, t, "file", stamp, new_length)

    def extend(self):
        path = self.pick_file()
        if path is None:
            return
        stamp, length = self.files[path]
        new_length = length + self.rng.randint(1, 8000)
        t = time.monotonic()
        fd = os.open(path, os.O_WRONLY | os.O_APPEND)
        try:
            os.write(fd, self.contents.bytes(stamp, length, new_length))
        finally:
            os.close(fd)
        self.files[path] = (stamp, new_length)
        self.record(path, t, "file", stamp, new_length)

    def rewrite(self):
        """The same name with other contents, written in place from the start."""
        path = self.pick_file()
        source = self.pick_file()
        if path is None or source is None:
            return
        stamp, length = self.files[source]
        t = time.monotonic()
        self.write(path, stamp, length, os.O_WRONLY | os.O_TRUNC)
        self.files[path] = (stamp, length)
        self.record(path, t, "file", stamp, length)

    def swap_names(self):
        """Two files exchange their names through a third one."""
        a, b = self.pick_file(), self.pick_file()
        if a is None or b is None or a == b:
            return
        spare = os.path.join(os.path.dirname(a), self.new_name("s"))
        sa, sb = self.files[a], self.files[b]
        t = time.monotonic()
        os.rename(a, spare)
        os.rename(b, a)
        os.rename(spare, b)
        self.files[a], self.files[b] = sb, sa
        self.record(spare, t, "none")
        self.record(a, t, "file", *sb)
        self.record(b, t, "file", *sa)

    def file_to_other(self):
        """A file becomes a folder, a symbolic link or a FIFO of the same name."""
        path = self.pick_file()
        if path is None:
            return
        t = time.monotonic()
        os.unlink(path)
        self.drop_file(path)
        choice = self.rng.random()
        if choice < 0.35:
            os.mkdir(path)
            self.folders[path] = set()
            self.folder_list.append(path)
            self.record(path, t, "dir")
            for _ in range(self.rng.randint(0, 4)):
                source = self.pick_file()
                if source is None:
                    break
                stamp, length = self.files[source]
                inner = os.path.join(path, self.new_name("i"))
                t2 = time.monotonic()
                self.write(inner, stamp, length)
                self.add_file(inner, stamp, length)
                self.folders[path].add(os.path.basename(inner))
                self.record(inner, t2, "file", stamp, length)
        elif choice < 0.75:
            # A link to a copy outside, to a folder outside, or to a file or folder inside.
            targets = [self.outside, os.path.join(self.outside, "o%03d" % self.rng.randrange(200))]
            other = self.pick_file()
            if other:
                targets.append(other)
            folder = self.pick_folder()
            if folder:
                targets.append(folder)
            os.symlink(self.rng.choice(targets), path)
            self.others[path] = "link"
            self.record(path, t, "link")
        else:
            os.mkfifo(path)
            self.others[path] = "fifo"
            self.record(path, t, "fifo")

    def other_to_file(self):
        """A link or FIFO becomes a file again."""
        if not self.others:
            return
        path = self.rng.choice(list(self.others))
        source = self.pick_file()
        stamp, length = self.files[source] if source else (self.new_stamp(), 100)
        t = time.monotonic()
        os.unlink(path)
        del self.others[path]
        self.write(path, stamp, length)
        self.add_file(path, stamp, length)
        self.record(path, t, "file", stamp, length)

    def folder_change(self):
        """A leaf folder is renamed, or removed with what it holds, or becomes a file."""
        folder = self.pick_folder()
        if folder is None or folder == self.root:
            return
        names = self.folders.get(folder, set())
        if len(names) > 80 or any(os.path.join(folder, n) in self.folders for n in names):
            return
        choice = self.rng.random()
        t = time.monotonic()
        inner = [os.path.join(folder, n) for n in names]
        if choice < 0.5:
            target = os.path.join(os.path.dirname(folder), self.new_name("m"))
            os.rename(folder, target)
            self.folders[target] = self.folders.pop(folder)
            self.folder_list.append(target)
            self.parent_drop(folder)
            self.parent_add(target)
            self.record(folder, t, "none")
            self.record(target, t, "dir")
            for path in inner:
                moved = os.path.join(target, os.path.basename(path))
                if path in self.files:
                    state = self.files[path]
                    self.drop_file(path)
                    self.add_file(moved, *state)
                    self.record(moved, t, "file", *state)
                elif path in self.others:
                    kind = self.others.pop(path)
                    self.others[moved] = kind
                    self.record(moved, t, kind)
                self.record(path, t, "none")
            return
        shutil.rmtree(folder)
        del self.folders[folder]
        for path in inner:
            self.files.pop(path, None)
            self.others.pop(path, None)
            self.record(path, t, "none")
        if choice < 0.75:
            source = self.pick_file()
            stamp, length = self.files[source] if source else (self.new_stamp(), 10)
            self.write(folder, stamp, length)
            self.add_file(folder, stamp, length)
            self.record(folder, t, "file", stamp, length)
        else:
            self.parent_drop(folder)
            self.record(folder, t, "none")

    def step(self):
        ops = [(self.create, 14), (self.delete, 10), (self.rename, 10), (self.truncate, 10),
               (self.extend, 10), (self.rewrite, 8), (self.swap_names, 8),
               (self.file_to_other, 8), (self.other_to_file, 6), (self.folder_change, 3)]
        op = self.rng.choices([o for o, _ in ops], [w for _, w in ops])[0]
        self.journal.begin(time.monotonic())
        try:
            op()
        finally:
            self.journal.end()
        self.changes += 1


class Churner(threading.Thread):
    def __init__(self, tree, rate):
        super().__init__(daemon=True)
        self.tree = tree
        self.rate = rate
        self.stop = threading.Event()
        self.failure = None

    def run(self):
        try:
            while not self.stop.is_set():
                self.tree.step()
                if self.rate:
                    time.sleep(1.0 / self.rate)
        except Exception as error:  # the driver's own fault, not the scanner's
            self.failure = repr(error)


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        if text.startswith("\\\\", i):
            out += b"\\"
            i += 2
        elif text.startswith("\\x", i) and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            out += text[i].encode()
            i += 1
    return os.fsdecode(bytes(out))


class Checker:
    def __init__(self, journal, root, contents):
        self.journal = journal
        self.contents = contents
        self.root = root
        self.figures = dict(runs=0, groups=0, members=0, empty_files=0, log_lines=0,
                            error_lines=0, runs_with_errors=0, failures=0)
        self.failures = []

    def contents_key(self, stamp, length):
        """What tells the first length bytes of a stamp's stream from those of other stamps:
        the stamp, but for a few bytes two streams may begin alike, so the bytes themselves."""
        return stamp if length >= 64 else self.contents.bytes(stamp, 0, length)

    def history(self, path, t0, t1):
        """What path held, as (start, done, kind, stamp, length) relative to the run's start."""
        with self.journal.lock:
            entries = list(self.journal.history.get(path, ()))
        return "[run %.3f s; %s]" % (t1 - t0, ", ".join(
            "%+.3f/%+.3f %s %d:%d" % (e[0] - t0, e[1] - t0, e[2], e[3], e[4]) for e in entries[-8:]))

    def fail(self, run, text):
        self.figures["failures"] += 1
        if len(self.failures) < 200:
            self.failures.append("run %s: %s" % (run, text))

    def check(self, run, report, unreadable, t0, t1, exit_code=None):
        self.journal.settle(t1)
        f = self.figures
        f["runs"] += 1
        for group in report["sameFiles"]:
            f["groups"] += 1
            size = group["size"]
            files = [unescape(p) for p in group["files"]]
            f["members"] += len(files)
            if len(files) < 2 or len(set(files)) != len(files):
                self.fail(run, "group %d has %d members, %d distinct"
                          % (group["group"], len(files), len(set(files))))
            common = None
            for path in files:
                stamps = {self.contents_key(s[3], size) for s in self.journal.states(path, t0, t1)
                          if s[2] == "file" and s[4] >= size}
                common = stamps if common is None else common & stamps
            if not common:
                self.fail(run, "group %d (size %d) holds files that never held equal bytes: %s"
                          % (group["group"], size,
                             "; ".join(p + " " + self.history(p, t0, t1) for p in files[:6])))
        for text in report["emptyFiles"]:
            f["empty_files"] += 1
            path = unescape(text)
            if not any(s[2] == "file" and s[4] == 0 for s in self.journal.states(path, t0, t1)):
                self.fail(run, "listed as an empty file, never was one: %s %s"
                          % (path, self.history(path, t0, t1)))
        logs = report["logs"]
        f["log_lines"] += len(logs)
        touched = self.journal.touched_between(t0, t1)
        errors = [line for line in logs if line.startswith("Error")]
        f["error_lines"] += len(errors)
        if errors:
            f["runs_with_errors"] += 1
        for line in errors:
            path = unescape(line.rsplit(" - ", 1)[-1]).rstrip("/")
            probe = path
            while probe.startswith(self.root) and probe not in touched:
                probe = os.path.dirname(probe)
            if not probe.startswith(self.root):
                self.fail(run, "Logs names an entry that did not change: %s" % line)
        dropped = any("more lines not kept" in line for line in logs)
        if unreadable != len(errors) and not dropped:
            self.fail(run, "%d entries counted as unread, %d Error lines in Logs"
                      % (unreadable, len(errors)))
        if exit_code is not None and exit_code != (1 if unreadable else 0):
            self.fail(run, "exit code %d with %d unread entries" % (exit_code, unreadable))


SANITIZER = re.compile(r"ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:")


def scanner_runs(args, tree_root, checker, until, workdir):
    run = 0
    while time.monotonic() < until:
        run += 1
        out_path = os.path.join(workdir, "scan.json")
        err_path = os.path.join(workdir, "scan.err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            t0 = time.monotonic()
            proc = subprocess.Popen([args.scanner, "--no-progress", "--format", "json", tree_root],
                                    stdout=out, stderr=err)
            try:
                code = proc.wait(timeout=args.run_timeout)
            except subprocess.TimeoutExpired:
                proc.send_signal(signal.SIGABRT)
                proc.wait()
                checker.fail("scanner %d" % run, "no end within %d s (hang)" % args.run_timeout)
                continue
            t1 = time.monotonic()
        stderr = open(err_path, encoding="utf-8", errors="replace").read()
        name = "scanner %d" % run
        if code not in (0, 1):
            checker.fail(name, "exit code %d: %s" % (code, stderr[-2000:]))
            continue
        if SANITIZER.search(stderr):
            checker.fail(name, "sanitizer report: %s" % stderr[-4000:])
        match = re.search(r"could not be read: (\d+)", stderr)
        unreadable = int(match.group(1)) if match else 0
        with open(out_path, encoding="utf-8") as report:
            checker.check(name, json.load(report), unreadable, t0, t1, code)


def window_runs(args, tree_root, checker, until, workdir):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    err_path = os.path.join(workdir, "window.err")
    err = open(err_path, "wb")
    proc = subprocess.Popen([args.window, tree_root, workdir], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=err, env=env, text=True)
    run = 0
    try:
        while time.monotonic() < until:
            run += 1
            name = "window %d" % run
            t0 = time.monotonic()
            proc.stdin.write("scan %d\n" % run)
            proc.stdin.flush()
            answer = read_line(proc.stdout, args.run_timeout)
            t1 = time.monotonic()
            if answer is None:
                checker.fail(name, "no answer within %d s (hang or crash, exit %s)"
                             % (args.run_timeout, proc.poll()))
                return
            fields = dict(item.split("=", 1) for item in answer.split()[2:])
            if fields.get("messages", "0") != "0":
                checker.fail(name, "the window reported: %s" % answer)
            with open(os.path.join(workdir, "window-%d.json" % run), encoding="utf-8") as report:
                checker.check(name, json.load(report), int(fields["unreadable"]), t0, t1)
            os.unlink(os.path.join(workdir, "window-%d.json" % run))
    finally:
        proc.stdin.close()
        try:
            code = proc.wait(timeout=args.run_timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            code = proc.wait()
            checker.fail("window", "did not end after its last run")
        err.close()
        stderr = open(err_path, encoding="utf-8", errors="replace").read()
        if code != 0:
            checker.fail("window", "exit code %d: %s" % (code, stderr[-2000:]))
        if SANITIZER.search(stderr):
            checker.fail("window", "sanitizer report: %s" % stderr[-4000:])


def read_line(stream, timeout):
    result = []
    reader = threading.Thread(target=lambda: result.append(stream.readline()), daemon=True)
    reader.start()
    reader.join(timeout)
    if not result or not result[0]:
        return None
    return result[0].strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scanner", help="tallyra-scan to run again and again")
    parser.add_argument("--window", help="tallyra_window_churn, the window's scan driver")
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--large", type=int, default=24, help="files of 1 to 6 MiB")
    parser.add_argument("--seconds", type=float, default=600, help="churn time per program")
    parser.add_argument("--rate", type=float, default=0, help="changes per second (0: no pause)")
    parser.add_argument("--run-timeout", type=int, default=600)
    parser.add_argument("--work", help="folder for the tree (default: a temporary one)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if not args.scanner and not args.window:
        parser.error("give --scanner, --window or both")

    work = tempfile.mkdtemp(prefix="tallyra-churn-", dir=args.work)
    try:
        tree_root = os.path.join(work, "tree")
        journal = Journal()
        contents = Contents()
        tree = Tree(tree_root, os.path.join(work, "outside"), journal, contents,
                    random.Random(args.seed))
        started = time.monotonic()
        tree.build(args.files, args.large)
        print("tree: %d files in %d folders, built in %.1f s"
              % (args.files, len(tree.folders), time.monotonic() - started), flush=True)
        checker = Checker(journal, tree_root, contents)
        for label, runner, program in (("scanner", scanner_runs, args.scanner),
                                       ("window", window_runs, args.window)):
            if not program:
                continue
            before = dict(checker.figures)
            changes_before = tree.changes
            churner = Churner(tree, args.rate)
            churner.start()
            started = time.monotonic()
            try:
                runner(args, tree_root, checker, started + args.seconds, work)
            finally:
                churner.stop.set()
                churner.join()
            if churner.failure:
                print("churner failed: %s" % churner.failure, file=sys.stderr)
                return 2
            figures = {k: checker.figures[k] - before[k] for k in checker.figures}
            print("%s: %.0f s, %d runs, %d changes, %d groups (%d members) checked, "
                  "%d empty files checked, %d Logs lines, %d Error lines in %d runs, %d failures"
                  % (label, time.monotonic() - started, figures["runs"],
                     tree.changes - changes_before, figures["groups"], figures["members"],
                     figures["empty_files"], figures["log_lines"], figures["error_lines"],
                     figures["runs_with_errors"], figures["failures"]), flush=True)
        for line in checker.failures:
            print("FAIL " + line, file=sys.stderr)
        return 1 if checker.figures["failures"] else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
