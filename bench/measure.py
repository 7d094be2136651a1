#!/usr/bin/env python3
"""Runs a command and prints what it cost: wall seconds, CPU seconds (user + system), peak
resident KiB, and the bytes it read (rchar: every byte read by read(2), pread(2), sendfile(2)
and the like, from the page cache or not; read_bytes: what the device delivered).

  bench/measure.py OUTPUT COMMAND [ARG...]   (the command's standard output goes to OUTPUT)

The figures are read from /proc/PID/io after the command has ended and before it is reaped.
"""
import os
import resource
import sys
import time


def main():
    output, command = sys.argv[1], sys.argv[2:]
    with open(output, "wb") as out, open(os.devnull, "wb") as null:
        start = time.monotonic()
        pid = os.fork()
        if pid == 0:
            os.dup2(out.fileno(), 1)
            os.dup2(null.fileno(), 2)
            try:
                os.execvp(command[0], command)
            finally:
                os._exit(127)
        os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
        wall = time.monotonic() - start
        io = {}
        try:
            with open(f"/proc/{pid}/io") as f:
                for line in f:
                    key, value = line.split(":")
                    io[key] = int(value)
        except OSError:
            pass
        _, status, usage = os.wait4(pid, 0)
    cpu = usage.ru_utime + usage.ru_stime
    print(f"{wall:.3f} {cpu:.2f} {usage.ru_maxrss} {io.get('rchar', -1)} {io.get('read_bytes', -1)}")


if __name__ == "__main__":
    main()
