#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own and records what it writes.

    ptyrec.py [--times TIMES] LOG PROGRAM [ARG ...]

Everything the program writes to its terminal goes on to ours unchanged and is
appended to LOG as it comes, so another process can follow the file's size to
count the bytes that a key costs. Our input goes to the program unchanged, and
the window size is passed on, now and on every change. With --times, each
read of either side also appends a line to TIMES: "i" for input passed to the
program or "o" for output from it, the monotonic clock's seconds and the
bytes, so that the time from a key to the last byte it caused can be read."""

import fcntl
import os
import pty
import select
import signal
import sys
import termios
import time
import tty


def copy_size(source, target):
    try:
        size = fcntl.ioctl(source, termios.TIOCGWINSZ, b"\0" * 8)
        fcntl.ioctl(target, termios.TIOCSWINSZ, size)
    except OSError:
        pass


def main():
    args = sys.argv[1:]
    times = None
    if len(args) >= 2 and args[0] == "--times":
        times = open(args[1], "a", buffering=1)
        args = args[2:]
    if len(args) < 2:
        sys.stderr.write("usage: ptyrec.py [--times TIMES] LOG PROGRAM [ARG ...]\n")
        return 2
    log = open(args[0], "ab", buffering=0)
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(args[1], args[1:])
        finally:
            os._exit(127)
    stdin = sys.stdin.fileno()
    stdout = sys.stdout.fileno()
    copy_size(stdin, master)
    signal.signal(signal.SIGWINCH, lambda *_: copy_size(stdin, master))
    saved = None
    if os.isatty(stdin):
        saved = termios.tcgetattr(stdin)
        tty.setraw(stdin)
    try:
        while True:
            try:
                ready, _, _ = select.select([master, stdin], [], [])
            except InterruptedError:
                continue
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                if times:
                    times.write("o %.6f %d\n" % (time.monotonic(), len(data)))
                log.write(data)
                os.write(stdout, data)
            if stdin in ready:
                data = os.read(stdin, 65536)
                if not data:
                    break
                if times:
                    times.write("i %.6f %d\n" % (time.monotonic(), len(data)))
                os.write(master, data)
    finally:
        if saved is not None:
            termios.tcsetattr(stdin, termios.TCSAFLUSH, saved)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
