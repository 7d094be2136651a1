#!/usr/bin/env python3
"""Turns rdfind's result file into the fdupes form (groups of paths, a blank line after
each), so that bench/compare_groups.py can compare its groups with the others'.

  bench/rdfind_groups.py RESULTS_FILE

Each line of the result file is "duptype id depth size device inode priority name"; the
files of one group share the id, the first with its sign positive, its copies negative.
"""
import collections
import sys


def main():
    groups = collections.OrderedDict()
    with open(sys.argv[1], "rb") as f:
        for line in f:
            if line.startswith(b"#"):
                continue
            fields = line.rstrip(b"\n").split(b" ", 7)
            if len(fields) < 8:
                continue
            groups.setdefault(abs(int(fields[1])), []).append(fields[7])
    out = sys.stdout.buffer
    for paths in groups.values():
        if len(paths) >= 2:
            out.write(b"\n".join(paths) + b"\n\n")


if __name__ == "__main__":
    main()
