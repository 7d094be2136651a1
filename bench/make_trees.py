#!/usr/bin/env python3
"""Generates the benchmark trees under a target folder.

  dups/       duplicate-heavy: groups of identical files of many sizes, spread over folders
  heavy/      duplicate-heavy, 1 GiB: 2,000 contents of 1 KiB-1 MiB (spread evenly over the
              logarithm of the size), each in 1-6 files over 200 folders (about 7,000 files)
  small4k/    200,000 files of 1-4 KiB in folders up to six deep, one in ten a copy of an
              earlier one
  samesize/   many files of one size whose contents all differ (only the last bytes differ,
              so every pair is a candidate and only content tells them apart)
  small/      small files in a deep tree, nearly all copies of 5,000 texts (default 200,000)
  tiny/       1,000,000 tiny files of 1-64 bytes, one in ten a copy of an earlier one
  sizes40/    4,000 different files in 40 sizes (5.1 GiB): each differs from its size's
              others in its first block, so nothing beyond that block needs reading
  onesize/    80,000 different files of one size (1 KiB each)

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


def make_heavy(root, rng):
    for group in range(2000):
        size = int(1024 * 1024 ** rng.random())
        content = rng.randbytes(size)
        for c in range(rng.randint(1, 6)):
            folder = f"h{rng.randint(0, 19):02d}/k{rng.randint(0, 9)}"
            write(os.path.join(root, folder, f"g{group}_c{c}.bin"), content)


def make_small4k(root, rng, count):
    kept = []
    for i in range(count):
        if kept and i % 10 == 9:
            data = rng.choice(kept)
        else:
            data = rng.randbytes(rng.randint(1024, 4096))
            if len(kept) < 20000:
                kept.append(data)
        depth = 1 + i % 6
        folder = os.path.join(*[f"n{(i // 500 + k) % 8}" for k in range(depth)])
        write(os.path.join(root, folder, f"f{i}.dat"), data)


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


def make_tiny(root, rng, count):
    kept = []
    for i in range(count):
        if kept and rng.random() < 0.1:
            data = rng.choice(kept)
        else:
            data = rng.randbytes(rng.randint(1, 64))
            if len(kept) < 10000:
                kept.append(data)
        write(os.path.join(root, f"t{i // 1000:04d}", f"{i}.dat"), data)


def make_sizes40(root, rng):
    for s in range(40):
        size = 262_144 + s * 58_000
        for i in range(100):
            # Random first block, the rest shared: only the first block tells them apart.
            head = rng.randbytes(4096)
            write(os.path.join(root, f"s{s:02d}", f"f{i}.bin"), head + bytes(size - 4096))


def make_onesize(root, rng, count, size):
    for i in range(count):
        write(os.path.join(root, f"o{i // 1000:03d}", f"{i}.bin"), rng.randbytes(size))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("target")
    parser.add_argument("--small-count", type=int, default=200_000)
    parser.add_argument("--tiny-count", type=int, default=1_000_000)
    parser.add_argument("--onesize-count", type=int, default=80_000)
    parser.add_argument("--samesize-count", type=int, default=5000)
    parser.add_argument("--samesize-bytes", type=int, default=256 * 1024)
    parser.add_argument("--only", choices=["dups", "heavy", "small4k", "samesize", "small", "tiny", "sizes40", "onesize"])
    args = parser.parse_args()
    rng = random.Random(20261215)
    if args.only in (None, "dups"):
        make_dups(os.path.join(args.target, "dups"), rng)
    if args.only in (None, "heavy"):
        make_heavy(os.path.join(args.target, "heavy"), random.Random(4))
    if args.only in (None, "small4k"):
        make_small4k(os.path.join(args.target, "small4k"), random.Random(5), args.small_count)
    if args.only in (None, "samesize"):
        make_samesize(os.path.join(args.target, "samesize"), rng, args.samesize_count, args.samesize_bytes)
    if args.only in (None, "small"):
        make_small(os.path.join(args.target, "small"), rng, args.small_count, depth=12)
    if args.only in (None, "tiny"):
        make_tiny(os.path.join(args.target, "tiny"), random.Random(1), args.tiny_count)
    if args.only in (None, "sizes40"):
        make_sizes40(os.path.join(args.target, "sizes40"), random.Random(2))
    if args.only in (None, "onesize"):
        make_onesize(os.path.join(args.target, "onesize"), random.Random(3), args.onesize_count, 1024)


if __name__ == "__main__":
    main()
