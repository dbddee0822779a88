#!/usr/bin/python3
"""Prints the texts that the application with process id PID shows, read
from its accessibility tree over AT-SPI: the name of every showing object,
one per line, in tree order.

    shown_texts.py PID

Needs the session bus in $DBUS_SESSION_BUS_ADDRESS (the accessibility bus
is started from it) and an application that publishes its tree, as Qt does
with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Exits 1 when no application with
that process id is on the bus (yet).

Debian's python3 (python3-pyatspi), not whichever python3 is first on PATH.
"""

import sys

import pyatspi


def texts(accessible, depth=0):
    if depth > 64:  # a cycle in a broken tree must not hang the caller
        return
    state = accessible.getState()
    if not state.contains(pyatspi.STATE_SHOWING):
        return
    if accessible.name:
        yield accessible.name
    for child in accessible:
        if child is not None:
            yield from texts(child, depth + 1)


def main() -> int:
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None or application.get_process_id() != pid:
            continue
        for window in application:
            if window is not None:
                for text in texts(window):
                    print(text)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
