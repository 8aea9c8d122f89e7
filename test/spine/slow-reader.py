#!/usr/bin/env python3
"""A slow reader on a pipe: runs a command with its standard output on a
pipe, reads nothing until the pipe is full (or the command has ended), then
reads it in small pieces with pauses, so that a writer meets a full pipe
again and again.

  slow-reader.py OUT STATS -- command [args...]

Everything read goes to OUT; STATS gets {"status", "signal", "full"} as
JSON: how the command ended and whether the pipe was full when reading
began (when it was not, the run proved nothing about full pipes).
"""
import fcntl
import json
import os
import subprocess
import sys
import termios
import time

F_GETPIPE_SZ = 1032  # Linux


def queued(fd):
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"), sys.byteorder)


def main():
    out_path, stats_path, dash, *command = sys.argv[1:]
    assert dash == "--" and command, __doc__
    read_end, write_end = os.pipe()
    child = subprocess.Popen(command, stdout=write_end)
    os.close(write_end)
    try:
        capacity = fcntl.fcntl(read_end, F_GETPIPE_SZ)
    except OSError:
        capacity = None  # elsewhere: full is a fill that stops growing
    # Full: no room left for one more write of PIPE_BUF (4096) bytes.
    full = False
    last, steady = -1, 0
    while child.poll() is None:
        now = queued(read_end)
        if capacity is not None:
            full = now > capacity - 4096
        else:
            steady = steady + 1 if now == last and now > 0 else 0
            full = steady >= 50
        if full:
            break
        last = now
        time.sleep(0.005)
    with open(out_path, "wb") as out:
        while True:
            piece = os.read(read_end, 1024)
            if not piece:
                break
            out.write(piece)
            time.sleep(0.001)
    child.wait()
    status = child.returncode
    with open(stats_path, "w") as stats:
        json.dump({"status": status if status >= 0 else None,
                   "signal": -status if status < 0 else None, "full": full}, stats)


main()
