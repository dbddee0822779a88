#!/usr/bin/env python3
"""Two races of one window per user, with real processes on an X server of
their own (Xvfb), a session bus and a runtime directory of their own:

    one_window_races.py --probe PATH [--race closed|replay|all] [--tries N] [--seed S]

closed: the user closes the window (a WM_DELETE_WINDOW client message, as a
  window manager's close button sends it) while launches hand their links
  over. The instance is stopped while the launches connect and the close
  request comes, then resumed, so that it meets both at once; each try
  varies the moments. Every launch that exits with 0 must have had its link
  shown (or have been told that a link clicked later is on show): a closing
  window takes no link, so a launch whose link it did not show opens a
  window of its own. Whatever window is left is one, and it is the
  instance.

replay: the link a user clicked last stays on show. Step by step, each
  step waiting for what the kernel says of the sockets (never for a time):
  the launch of link "one" connects while the instance is stopped and is
  itself stopped once its message is sent; the instance, resumed, reads the
  message and answers it, and is stopped again; the launch, resumed,
  confirms. Then a launch of link "two" finds the instance silent past its
  patience and takes over. When the old instance wakes it must not put
  "one" back on show: the window left shows "two".

The launches are the host probe (--probe): the host's own start-up with a
window titled "Parvola", which reports what it shows on standard output.
It runs against the probe of any build, so that it can be shown to fail on
the code before these races were closed. Every process it starts is stopped
by its id when it ends. Exits 0 when every try passed.
"""

import argparse
import ctypes
import fcntl
import os
import random
import signal
import socket
import struct
import subprocess
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from one_window_chaos import Chaos, Process, X_REFUSED  # noqa: E402

SIOCOUTQ = termios.TIOCOUTQ  # bytes sent on a socket that its peer has not read yet
SYS_PIDFD_GETFD = 438


class Socket:
    """Another process's connection to the instance, seen through a copy of
    its descriptor (pidfd_getfd): what waits unread at either end."""

    def __init__(self, fd):
        self.fd = fd

    def _ioctl(self, request):
        return struct.unpack("i", fcntl.ioctl(self.fd, request, b"\0\0\0\0"))[0]

    def sent_unread(self):
        """Bytes the process sent that the instance has not read."""
        return self._ioctl(SIOCOUTQ)

    def received_unread(self):
        """Bytes the instance sent that the process has not read."""
        return self._ioctl(termios.FIONREAD)

    def close(self):
        os.close(self.fd)


def connection_to(pid, directory):
    """The socket of process `pid` connected to a server bound in
    `directory` (the instance's own socket, or where Qt's server bound it
    before moving it there), or None (yet)."""
    libc = ctypes.CDLL(None, use_errno=True)
    try:
        pidfd = os.pidfd_open(pid)
    except OSError:
        return None
    try:
        for name in os.listdir(f"/proc/{pid}/fd"):
            try:
                if not os.readlink(f"/proc/{pid}/fd/{name}").startswith("socket:"):
                    continue
            except OSError:
                continue
            fd = libc.syscall(SYS_PIDFD_GETFD, pidfd, int(name), 0)
            if fd < 0:
                continue
            copy = socket.socket(fileno=os.dup(fd))
            try:
                peer = copy.getpeername() if copy.family == socket.AF_UNIX else None
            except OSError:
                peer = None
            finally:
                copy.close()
            if isinstance(peer, bytes):
                peer = os.fsdecode(peer)
            if isinstance(peer, str) and peer.startswith(directory + "/"):
                return Socket(fd)
            os.close(fd)
    finally:
        os.close(pidfd)
    return None


class Races(Chaos):
    def __init__(self, args):
        args.app = None
        args.rounds = 0
        super().__init__(args)
        self.figures = {"tries": 0, "launches": 0, "forwarded": 0, "outdated": 0, "opened_their_own": 0,
                        "x_refused": 0}

    def stop(self, p):
        p.signal(signal.SIGSTOP)

    def resume(self, p):
        p.signal(signal.SIGCONT)

    def serving_instance(self):
        """The one instance, started when there is none."""
        instance = self.instance()
        if instance is None:
            instance = self.launch()
            self.wait_until(lambda: instance.serving(), "an instance")
        return instance

    def settled(self, launches):
        return all(not p.running() or p.serving() for p in launches)

    def judge(self, what, launches):
        """Every launch that exited with 0 had its link shown by some
        process, or heard that a link clicked later is on show; one window
        at most, and it is the instance."""
        shown = [route for p in self.processes for route in p.shown()]
        for p in launches:
            if p.running():
                continue
            if p.exit_code != 0 and not p.lines and X_REFUSED in p.errors():
                self.figures["x_refused"] += 1
                continue
            assert p.exit_code == 0, f"{what}: launch {p.pid} exited with {p.exit_code}: {p.lines} {p.errors()}"
            if p.outdated():
                self.figures["outdated"] += 1
                continue
            self.figures["forwarded"] += 1
            assert p.link in shown, \
                f"{what}: launch {p.pid} exited with 0, yet no window showed {p.link} ({p.lines} {p.errors()})"
        alive = self.alive()
        assert len(alive) <= 1, f"{what}: {len(alive)} instances"
        self.wait_until(lambda: len(self.windows()) == len(alive),
                        lambda: f"{what}: {len(alive)} instance(s), {len(self.windows())} window(s)")

    # --- the window closed while launches hand over --------------------------

    def closed(self, number):
        what = f"closed, try {number}"
        instance = self.serving_instance()
        self.stop(instance)
        burst = [self.launch() for _ in range(self.rng.randint(1, 5))]
        time.sleep(self.rng.uniform(0.0, 0.3))  # varies the moments; nothing waits on it
        subprocess.run([sys.executable, os.path.join(HERE, "..", "soak", "close_window.py"), "Parvola"],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)
        time.sleep(self.rng.uniform(0.0, 0.1))
        self.resume(instance)
        self.wait_until(lambda: not instance.running(), f"{what}: the closed instance to quit")
        self.wait_until(lambda: self.settled(burst), f"{what}: the launches to settle")
        self.figures["opened_their_own"] += sum(1 for p in burst if p.running())
        self.judge(what, burst)

    # --- an older link replayed over a newer one ------------------------------

    def replay(self, number):
        what = f"replay, try {number}"
        instance = self.serving_instance()
        directory = os.path.dirname(os.path.realpath(self.address()))
        self.stop(instance)
        one = self.launch("/space/one-" + str(number))
        connection = None

        def sent():
            nonlocal connection
            connection = connection or connection_to(one.pid, directory)
            return connection is not None and connection.sent_unread() > 0

        self.wait_until(sent, f"{what}: the launch of 'one' to send its message")
        self.stop(one)
        self.resume(instance)
        self.wait_until(lambda: connection.received_unread() > 0 and connection.sent_unread() == 0,
                        f"{what}: the instance to answer 'one'")
        self.stop(instance)
        self.resume(one)
        self.wait_until(lambda: connection.sent_unread() > 0 or not one.running(),
                        f"{what}: the launch of 'one' to confirm")
        connection.close()  # the copy would keep the connection open after the launch ends
        two = self.launch("/space/two-" + str(number))
        self.wait_until(lambda: self.settled([one, two]) and any(two.link in p.shown() for p in self.processes),
                        f"{what}: 'two' to be shown")
        self.resume(instance)
        self.wait_until(lambda: not instance.running(), f"{what}: the old instance to step aside")
        # A launch that only asks for the window: once it is answered, the
        # instance has taken whatever the old one handed over before it quit.
        window = self.launch_without_link()
        self.wait_until(lambda: not window.running(), f"{what}: the last launch to hand over")
        self.judge(what, [one, two])
        left = self.instance()
        assert left is not None, f"{what}: no instance"
        assert left.shown()[-1] == two.link, \
            f"{what}: {left.shown()[-1]} on show, not {two.link} (it showed {left.shown()})"

    def launch_without_link(self):
        p = Process([self.args.probe], self.env, "", os.path.join(self.work, f"launch-{len(self.processes)}.err"))
        self.processes.append(p)
        return p

    def run(self):
        self.start_x()
        races = ["closed", "replay"] if self.args.race == "all" else [self.args.race]
        for race in races:
            for number in range(1, self.args.tries + 1):
                self.current = f"{race}, try {number}"
                getattr(self, race)(number)
                self.figures["tries"] += 1
                print(f"{race} {number}: passed", flush=True)
        print("figures: " + " ".join(f"{k}={v}" for k, v in self.figures.items()), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--probe", required=True, help="the host probe")
    parser.add_argument("--race", choices=["closed", "replay", "all"], default="all")
    parser.add_argument("--tries", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    races = Races(args)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(130))
    try:
        races.run()
    except AssertionError as failure:
        print(f"one_window_races: FAILED (seed {args.seed}, {races.current}): {failure}", file=sys.stderr)
        for p in races.processes:
            print(f"  launch {p.pid} {p.link}: exit {p.exit_code}, {p.lines}", file=sys.stderr)
        return 1
    finally:
        races.stop_everything()
    return 0


if __name__ == "__main__":
    sys.exit(main())
