#!/usr/bin/env python3
"""Runs a command and ends every process that it leaves behind.

    reaper.py [--grace SECONDS] -- COMMAND [ARG...]

A session bus and the services that it starts (the accessibility bus and
its registry), or anything else that detaches from its parent, outlive the
command that started them: on Linux they would pass to init and run on after
the test. Here they pass to this process instead (PR_SET_CHILD_SUBREAPER).
Once the command has exited, what is left gets --grace seconds (default 10)
to exit by itself, as a service does when its bus goes away; then SIGTERM,
and SIGKILL 5 seconds later. Each process ended that way is named on
standard error. SIGTERM, SIGINT and SIGHUP sent to this process go on to the
command.

Exits with the command's exit code (128 + N when a signal N ended it).
"""

import ctypes
import os
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def children():
    """The processes whose parent this process is, as (pid, name)."""
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        # "pid (name) state ppid ...": the name may hold spaces and parentheses.
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        if int(fields[1]) == me and fields[0] != "Z":
            found.append((int(entry), name))
    return found


def reap_all():
    """Collects every child that has exited; False once none is left."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return False
        if pid == 0:
            return True


def wait_for_none(seconds):
    """Reaps until no child is left or `seconds` have passed; True when none is left."""
    end = time.monotonic() + seconds
    while reap_all():
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def main(argv):
    grace = 10.0
    if len(argv) >= 2 and argv[0] == "--grace":
        grace = float(argv[1])
        argv = argv[2:]
    if not argv or argv[0] != "--" or len(argv) < 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    command = argv[1:]

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print(f"reaper: cannot become a subreaper: {os.strerror(ctypes.get_errno())}", file=sys.stderr)
        return 1

    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        except OSError as error:
            print(f"reaper: cannot run {command[0]}: {error.strerror}", file=sys.stderr)
            os._exit(127)

    def forward(number, _frame):
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, forward)

    # The command first: what it leaves comes to this process meanwhile and
    # is collected at the end.
    while True:
        try:
            _, status = os.waitpid(pid, 0)
            break
        except InterruptedError:
            continue
    code = os.waitstatus_to_exitcode(status)
    code = 128 - code if code < 0 else code

    if not wait_for_none(grace):
        for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGKILL, "SIGKILL")):
            left = children()
            for child, command_name in left:
                print(f"reaper: {command_name} ({child}) was left running; sent {name}", file=sys.stderr)
                try:
                    os.kill(child, number)
                except ProcessLookupError:
                    pass
            if wait_for_none(5.0):
                break
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
