#!/usr/bin/env python3
"""Compares two duplicate listings in the fdupes format (groups of paths separated by blank
lines). Prints whether the sets of groups are identical and, if not, a few differences.
Exit code 0 when identical, 1 otherwise."""
import sys


def read_groups(path):
    groups, current = set(), []
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            line = raw.rstrip(b"\r")
            if line:
                current.append(line)
            elif current:
                groups.add(frozenset(current))
                current = []
    if current:
        groups.add(frozenset(current))
    return groups


def main():
    a, b = read_groups(sys.argv[1]), read_groups(sys.argv[2])
    if a == b:
        print(f"identical: {len(a)} groups, {sum(len(g) for g in a)} files")
        return 0
    only_a, only_b = a - b, b - a
    print(f"DIFFERENT: {len(a)} vs {len(b)} groups; {len(only_a)} only in {sys.argv[1]}, "
          f"{len(only_b)} only in {sys.argv[2]}")
    for g in list(only_a)[:3]:
        print("  only first:", sorted(p.decode(errors='replace') for p in g)[:4])
    for g in list(only_b)[:3]:
        print("  only second:", sorted(p.decode(errors='replace') for p in g)[:4])
    return 1


if __name__ == "__main__":
    sys.exit(main())
