#!/usr/bin/python3
"""A stand-in for the desktop's screen saver service on the session bus.

    stand_in_screen_saver.py

Owns org.freedesktop.ScreenSaver and serves /org/freedesktop/ScreenSaver as
KDE, Xfce and the other freedesktop desktops do: GetActive() answers whether
the screen saver (or the lock screen) is on, and ActiveChanged(bool) tells
every listener when that changes. It prints "ready" once it owns the name,
then reads lines from standard input: "on" and "off" switch it and print
"on"/"off" once the signal is sent. It ends at the end of its input.

The window-sight test runs it on its own private bus: no screen locker of a
real desktop can run without that desktop.
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.active = False

    @dbus.service.method(NAME, in_signature="", out_signature="b")
    def GetActive(self):
        return self.active

    @dbus.service.signal(NAME, signature="b")
    def ActiveChanged(self, active):
        pass

    def switch(self, active: bool) -> None:
        self.active = active
        self.ActiveChanged(active)


def main() -> int:
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    saver = ScreenSaver(bus)
    _name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (held while running)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        command = line.strip()
        if command in ("on", "off"):
            saver.switch(command == "on")
            print(command, flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
