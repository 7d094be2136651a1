#!/usr/bin/env python3
"""Generates the benchmark trees under a target folder.

  dups/       duplicate-heavy: groups of identical files of many sizes, spread over folders
  samesize/   many files of one size whose contents all differ (only the last bytes differ,
              so every pair is a candidate and only content tells them apart)
  small/      many small files in a deep tree (default 1,000,000; --small-count to change)

The content is derived from a fixed seed, so two runs make the same trees.
"""
import argparse
import os
import random


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_dups(root, rng):
    sizes = [1, 3, 100, 4096, 4097, 65536, 200_000, 1_000_000, 5_000_000]
    group = 0
    for size in sizes:
        groups = max(2, 400 // (1 + size // 50_000))
        for _ in range(groups):
            content = rng.randbytes(size)
            copies = rng.randint(2, 5)
            for c in range(copies):
                folder = f"d{rng.randint(0, 40):02d}/e{rng.randint(0, 9)}"
                write(os.path.join(root, folder, f"g{group}_c{c}.bin"), content)
            group += 1
        # Unique files of the same size, which must not be grouped.
        for u in range(groups):
            write(os.path.join(root, f"u{u % 17:02d}", f"s{size}_u{u}.bin"), rng.randbytes(size))


def make_samesize(root, rng, count, size):
    base = rng.randbytes(size - 8)
    for i in range(count):
        write(os.path.join(root, f"f{i % 100:02d}", f"x{i}.bin"), base + i.to_bytes(8, "little"))


def make_small(root, rng, count, depth):
    made = 0
    level = 0
    folder = root
    while made < count:
        os.makedirs(folder, exist_ok=True)
        for i in range(min(250, count - made)):
            with open(os.path.join(folder, f"s{made}.txt"), "wb") as f:
                # A few repeated texts, so some small files are duplicates.
                f.write(b"line %d\n" % (made % 5000))
            made += 1
        level = (level + 1) % depth
        folder = os.path.join(root, *[f"l{(made // 250 + k) % 7}" for k in range(level + 1)])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("target")
    parser.add_argument("--small-count", type=int, default=1_000_000)
    parser.add_argument("--samesize-count", type=int, default=5000)
    parser.add_argument("--samesize-bytes", type=int, default=256 * 1024)
    parser.add_argument("--only", choices=["dups", "samesize", "small"])
    args = parser.parse_args()
    rng = random.Random(20261215)
    if args.only in (None, "dups"):
        make_dups(os.path.join(args.target, "dups"), rng)
    if args.only in (None, "samesize"):
        make_samesize(os.path.join(args.target, "samesize"), rng, args.samesize_count, args.samesize_bytes)
    if args.only in (None, "small"):
        make_small(os.path.join(args.target, "small"), rng, args.small_count, depth=12)


if __name__ == "__main__":
    main()
