#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own and records what it writes.

    ptyrec.py LOG PROGRAM [ARG ...]

Everything the program writes to its terminal goes on to ours unchanged and is
appended to LOG as it comes, so another process can follow the file's size to
count the bytes that a key costs. Our input goes to the program unchanged, and
the window size is passed on, now and on every change."""

import fcntl
import os
import pty
import select
import signal
import sys
import termios
import tty


def copy_size(source, target):
    try:
        size = fcntl.ioctl(source, termios.TIOCGWINSZ, b"\0" * 8)
        fcntl.ioctl(target, termios.TIOCSWINSZ, size)
    except OSError:
        pass


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: ptyrec.py LOG PROGRAM [ARG ...]\n")
        return 2
    log = open(sys.argv[1], "ab", buffering=0)
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(sys.argv[2], sys.argv[2:])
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
                log.write(data)
                os.write(stdout, data)
            if stdin in ready:
                data = os.read(stdin, 65536)
                if not data:
                    break
                os.write(master, data)
    finally:
        if saved is not None:
            termios.tcsetattr(stdin, termios.TCSAFLUSH, saved)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
