#!/usr/bin/env python3
"""Chaos test of one window per user: rounds of launches against the
single-instance machinery, with the instance stopped, resumed, killed and its
peer table filled by idle connections, on an X server of its own (Xvfb), with
a session bus and a runtime directory of its own.

    one_window_chaos.py --probe PATH [--rounds N] [--seed S] [--app PATH]

Each round starts a burst of 1, 10 or 40 launches, each with a link of its
own, with or without a live instance (killed, leaving its address behind, or
its window closed, which must leave nothing behind), and at random moments
stops the instance (SIGSTOP) and resumes it later (sometimes past a launch's
patience, so that a launch takes over), kills it (SIGKILL) while launches
hand over, or floods it, for the whole burst, with connections of the same
user that hold on: 300 to 1,000 idle ones, or 24 to 40 that send a whole
message and never confirm (each one the instance drops is made again at
once). Once the round settles it checks:

  - exactly one visible window named "Parvola" (xdotool);
  - exactly one listening socket in the runtime directory (/proc/net/unix);
  - every launch exited with 0, or is that one window (when a kill leaves no
    window, every launch having handed its link over before it, one more
    launch must open it; a launch that the X server turned away before it
    ran any of our code, as a starved Xvfb does on a loaded machine, is
    counted, not judged);
  - every link that was acknowledged (its launch exited with 0 after handing
    it over, or started the window) was shown, once, by some instance that
    did not step aside (one that did may have shown it too, as it was
    stopped); only a link handed to an instance that this test killed right
    after may be lost with it, and a link the instance took while a link
    clicked after it was on show is not shown (its launch says "outdated");
  - no window ever shows a link clicked before one it showed earlier (the
    launches' own times, which order the links, are compared);
  - a flood never makes a launch take over: the instance that was live
    before a flooded burst is the one left, and no launch said it took over;
  - a link handed over once the round has settled is the one on show.

The launches are the host probe (--probe): the host's own start-up with a
window titled "Parvola", which reports what it shows on standard output.
With --app, the rounds run the real application instead, and only the
window, socket and exit checks apply (it reports nothing it shows).

Every process the test starts is stopped by its id when the test ends,
whatever the outcome. Exits 0 when every round passed; prints one line per
round and the figures at the end.
"""

import argparse
import glob
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid

SETTLE_DEADLINE = 120.0  # seconds; only a hang takes this long
X_REFUSED = "could not connect to display"  # Qt's words when the X server turns a client away
HERE = os.path.dirname(os.path.abspath(__file__))
INSTANCE_NAME = "parvola"  # the name of the application's files, the probe's as the application's
# (burst size, the instance before the burst, what is done to it during the
# burst). A short stop ends within a launch's patience (3 s), a long one
# past it, so that a launch takes over.
SCENARIOS = [
    (1, "live", "none"),
    (10, "killed", "none"),
    (1, "closed", "none"),
    (40, "live", "idle"),
    (10, "live", "stop-long"),
    (40, "live", "stop-short"),
    (10, "live", "kill"),
    (40, "live", "stop-long"),
    (10, "live", "unconfirmed"),
]
FLOODS = ("idle", "unconfirmed")
TAKES_OVER = "takes over"  # the launch's words when it gives up on a silent instance


class Process:
    """A launch: its output lines as they come, its exit and when it came."""

    def __init__(self, argv, env, link, error_path):
        self.link = link
        self.lines = []
        self.launched_at = None  # by the clock that orders links
        self.exit_code = None
        self.error_path = error_path
        with open(error_path, "wb") as error:
            self.popen = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=error,
                                          text=True, errors="replace")
        self.pid = self.popen.pid
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.popen.stdout:
            line = line.rstrip("\n")
            if line.startswith("launched "):
                self.launched_at = int(line.split(" ")[1])
            else:
                self.lines.append(line)
        self.exit_code = self.popen.wait()

    def forwarded_at(self):
        """When the launch had handed its link over, in ns since the epoch."""
        for line in self.lines:
            if line.startswith("forwarded "):
                return int(line.split(" ")[1])
        return None

    def outdated(self):
        """Whether the instance took the link, but shows a link clicked later."""
        return any(line.startswith("forwarded ") and line.endswith(" outdated") for line in self.lines)

    def running(self):
        return self.exit_code is None

    def said(self, prefix):
        return any(line.startswith(prefix) for line in self.lines)

    def serving(self):
        return self.running() and any(line.startswith("initial ") and line.endswith(" serving")
                                      for line in self.lines)

    def shown(self):
        routes = []
        for line in list(self.lines):
            if line.startswith("initial ") or line.startswith("pushed "):
                routes.append(line.split(" ")[1])
        return routes

    def errors(self):
        with open(self.error_path, errors="replace") as error:
            return error.read().strip()

    def signal(self, sig):
        if self.running():
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                pass


def handover_message(link):
    """A whole hand-over message for `link`, as a launch that starts now
    writes it (handover_protocol.h): length, version, time on the
    monotonic clock, link, no startup id, no token."""
    body = bytes([1]) + struct.pack(">q", time.monotonic_ns()) + struct.pack(">H", len(link)) + link + b"\0\0\0\0"
    return struct.pack(">I", len(body)) + body


class Flood:
    """Connections of the same user that hold on to the instance, as a
    program stuck in a loop would: `count` open at all times, each one the
    instance drops made again at once, from a few threads. Idle ones send
    nothing; the others send a whole message and never confirm."""

    def __init__(self, address, kind, count):
        self.address = address
        self.message = handover_message(b"parvola:/space/never-confirmed") if kind == "unconfirmed" else None
        self.count = count
        self.open = []
        self.made = 0
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.threads = [threading.Thread(target=self._run, daemon=True) for _ in range(4)]
        for thread in self.threads:
            thread.start()

    def _run(self):
        while not self.stopping.is_set():
            with self.lock:
                enough = len(self.open) >= self.count
                if enough:
                    left = []
                    for s in self.open:
                        if self._dropped(s):
                            s.close()
                        else:
                            left.append(s)
                    self.open = left
                    enough = len(left) >= self.count
            if enough:
                self.stopping.wait(0.01)  # the pace of the loop, not a wait for anything
                continue
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(1.0)  # a connect waits while the queue is full: not for ever
            try:
                s.connect(self.address)
                s.settimeout(None)  # blocking from here on: recv() takes its flags as they are
                if self.message:
                    s.send(self.message)
            except OSError:
                s.close()
                continue
            with self.lock:
                self.open.append(s)
                self.made += 1

    @staticmethod
    def _dropped(s):
        try:
            return s.recv(1, socket.MSG_DONTWAIT | socket.MSG_PEEK) == b""
        except BlockingIOError:
            return False
        except OSError:
            return True

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join()
        with self.lock:
            for s in self.open:
                s.close()
            self.open = []


class Chaos:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.work = tempfile.mkdtemp(prefix="one-window-chaos.")
        self.runtime = os.path.join(self.work, "run")
        os.mkdir(self.runtime, 0o700)
        self.processes = []   # every launch this test started
        self.xvfb = None
        self.bus = None
        self.env = None
        self.current = "start"
        self.planned = []
        self.figures = {"rounds": 0, "launches": 0, "takeovers": 0, "kills": 0, "closed": 0, "stops": 0, "idle_peers": 0,
                        "unconfirmed_peers": 0,
                        "lost_with_a_killed_instance": 0, "outdated": 0, "emptied_by_the_kill": 0, "x_refused": 0, "settle_max_s": 0.0}

    # --- set-up and clean-up -------------------------------------------------

    def start_x(self):
        # A display number of its own, picked at random among the high ones,
        # so that no other X server on the machine is ever met; Xvfb says
        # "ready" by writing the number on the given descriptor.
        for _ in range(20):
            display = random.randrange(1000, 30000)
            read_end, write_end = os.pipe()
            self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-displayfd", str(write_end), "-nolisten", "tcp",
                                          "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end, "rb") as pipe:
                ready = pipe.readline().strip() == str(display).encode()
            if ready:
                break
            self.xvfb.wait()
        else:
            raise RuntimeError("Xvfb did not start")
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        env.update({"DISPLAY": f":{display}", "XDG_RUNTIME_DIR": self.runtime,
                    "QT_QPA_PLATFORM": "xcb", "TMPDIR": self.work, "HOST_PROBE_TIMES": "1",
                    "DBUS_SESSION_BUS_ADDRESS": self.start_bus()})
        self.env = env

    def start_bus(self):
        """A session bus of the test's own, which starts no service; returns
        its address. Without one, Qt asks the X server to autolaunch a bus,
        which writes into the runtime directory and outlives the test."""
        read_end, write_end = os.pipe()
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + os.path.join(HERE, "..", "testing", "session-bus.conf"),
                                     "--address=unix:path=" + os.path.join(self.work, "bus"), "--nofork", "--nopidfile",
                                     f"--print-address={write_end}"], pass_fds=(write_end,),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            address = pipe.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start (dbus-daemon, from scripts/setup.sh)")
        return address

    def stop_everything(self):
        for p in self.processes:
            p.signal(signal.SIGCONT)
            p.signal(signal.SIGKILL)
        for p in self.processes:
            try:
                p.popen.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
        for server in (self.bus, self.xvfb):  # Xvfb removes its socket and lock
            if server and server.poll() is None:
                server.terminate()
                try:
                    server.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    server.kill()
                    server.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- what there is to see ------------------------------------------------

    def windows(self):
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--name", "^Parvola$"],
                                env=self.env, capture_output=True, text=True)
        return [w for w in result.stdout.split() if w]

    def listening_sockets(self):
        count = 0
        with open("/proc/net/unix") as table:
            next(table)
            for line in table:
                fields = line.split()
                if len(fields) >= 8 and int(fields[3], 16) & 0x10000 and fields[7].startswith(self.runtime + "/"):
                    count += 1
        return count

    def instance_files(self):
        """What an instance keeps in the runtime directory: its address, its
        own socket and the link it moves over the address, all named after
        the application. What the desktop's services put there is theirs."""
        return sorted(name for name in os.listdir(self.runtime)
                      if name == INSTANCE_NAME or name.startswith((INSTANCE_NAME + "-", INSTANCE_NAME + ".")))

    def address(self):
        links = [p for p in glob.glob(os.path.join(self.runtime, "*.sock")) if os.path.islink(p)]
        return links[0] if links else None

    def alive(self):
        return [p for p in self.processes if p.running()]

    def instance(self):
        alive = self.alive()
        return alive[0] if len(alive) == 1 else None

    # --- launching -----------------------------------------------------------

    def launch(self, link=None):
        link = link or "/space/" + str(uuid.uuid4())
        argv = [self.args.app or self.args.probe, "parvola:" + link]
        p = Process(argv, self.env, link, os.path.join(self.work, f"launch-{len(self.processes)}.err"))
        self.processes.append(p)
        self.figures["launches"] += 1
        return p

    def wait_until(self, condition, what):
        deadline = time.monotonic() + SETTLE_DEADLINE
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("gave up waiting for " + (what() if callable(what) else what))
            time.sleep(0.05)

    # --- one round -----------------------------------------------------------

    def scenario(self, number):
        """The round's burst size, what becomes of the instance before it, and
        what is done to the instance during it: every kind once, in an order
        of the seed's, then at random."""
        if number == 1:
            self.planned = [(size, before, during) for size, before, during in SCENARIOS]
            self.rng.shuffle(self.planned)
        if self.planned:
            return self.planned.pop()
        return (self.rng.choice([1, 10, 40]), self.rng.choice(["live", "live", "live", "killed", "closed"]),
                self.rng.choice(["none", "stop-short", "stop-long", "kill", "idle", "unconfirmed"]))

    def round(self, number):
        size, before, action = self.scenario(number)
        live = before == "live"
        self.current = f"{size} launches, instance {before}, {action}"
        if not live and self.instance() is not None:
            # Without a live instance: it dies and leaves its address behind,
            # or its window is closed and it leaves nothing.
            gone = self.instance()
            if before == "killed":
                gone.signal(signal.SIGKILL)
                self.wait_until(lambda: not self.alive(), "the instance to die")
            else:
                subprocess.run([sys.executable, os.path.join(HERE, "..", "soak", "close_window.py"), "Parvola"],
                               env=self.env, check=True, stdout=subprocess.DEVNULL)
                self.wait_until(lambda: not self.alive(), "the instance to quit")
                assert gone.exit_code == 0, f"round {number}: the closed instance exited with {gone.exit_code}"
                left = self.instance_files()
                assert not left, f"round {number}: the closed instance left {left}"
                self.figures["closed"] += 1
        before = set(id(p) for p in self.processes)
        flood = None
        target = self.instance()
        if action in FLOODS and self.address() and target is not None:
            count = self.rng.randint(300, 1000) if action == "idle" else self.rng.randint(24, 40)
            flood = Flood(self.address(), action, count)
            self.wait_until(lambda: flood.made >= min(count, 30), "the flood to start")
        target_before_flood = target if flood else None
        started = time.monotonic()
        killed_at = None
        # The instance is stopped before the burst or while it hands over,
        # and resumed sometimes past a launch's patience (3 s), sometimes not.
        stop_first = action.startswith("stop") and target is not None and self.rng.random() < 0.5
        if stop_first:
            target.signal(signal.SIGSTOP)
            self.figures["stops"] += 1
            time.sleep(self.rng.uniform(0.0, 0.5))
        burst = [self.launch() for _ in range(size)]
        if action != "none" and action not in FLOODS and target is not None:
            time.sleep(self.rng.uniform(0.0, 0.3))
            if action.startswith("stop"):
                if not stop_first:
                    target.signal(signal.SIGSTOP)
                    self.figures["stops"] += 1
                time.sleep(self.rng.uniform(0.1, 2.5) if action == "stop-short" else self.rng.uniform(3.5, 6.0))
                target.signal(signal.SIGCONT)
            else:
                # Gone only once reaped: its sockets may take a link until then.
                target.signal(signal.SIGKILL)
                target.popen.wait()
                killed_at = time.time_ns()
                self.figures["kills"] += 1
        if not self.args.app:
            self.wait_until(lambda: all(not p.running() or p.serving() for p in burst), "the burst to settle")
        if flood:
            flood.stop()
            self.figures["idle_peers" if action == "idle" else "unconfirmed_peers"] += flood.made
        if killed_at is not None:
            self.wait_until(lambda: not target.running(), "the killed instance to be reaped")
            if not self.alive():
                # Every launch of the burst handed its link to the instance
                # before it was killed: no window is left, as when a user
                # kills the one window. The next launch opens it again.
                if not self.args.app:
                    early = [p for p in burst if p.forwarded_at() is None or p.forwarded_at() >= killed_at]
                    assert not early, f"round {number}: nothing runs, yet {[p.lines for p in early]}"
                self.figures["emptied_by_the_kill"] += 1
                reopened = self.launch()
                if self.args.app:
                    self.wait_until(lambda: len(self.windows()) == 1, "a launch after the kill to open the window")
                else:
                    self.wait_until(lambda: reopened.serving(), "a launch after the kill to open the window")
        # Superseded instances step aside; one window is left.
        self.wait_until(lambda: len(self.alive()) == 1, "one instance to be left")
        self.wait_until(lambda: len(self.windows()) == 1 and self.listening_sockets() == 1,
                        lambda: f"one window and one listening socket (now {len(self.windows())} and "
                                f"{self.listening_sockets()}; left running: "
                                f"{[(p.pid, p.lines[:2], p.errors()) for p in self.alive()]})")
        settle = time.monotonic() - started
        self.figures["settle_max_s"] = max(self.figures["settle_max_s"], settle)
        launches = [p for p in self.processes if id(p) not in before]
        if target_before_flood is not None:
            # The instance was alive and answering all along: nobody took over.
            assert self.instance() is target_before_flood, \
                f"round {number}: a launch took over from the flooded instance " \
                f"{[(p.pid, p.lines[:2], p.errors()) for p in launches if TAKES_OVER in p.errors()]}"
            said = [p.pid for p in launches if TAKES_OVER in p.errors()]
            assert not said, f"round {number}: launches {said} took over from the flooded instance"
        self.check(number, launches, killed_at)
        self.figures["rounds"] += 1
        superseded = sum(1 for p in self.processes if p.said("superseded"))
        print(f"round {number}: {self.current}: settled in {settle:.1f} s, {superseded} stepped aside so far",
              flush=True)

    def check(self, number, launches, killed_at):
        instance = self.instance()
        assert instance is not None, f"round {number}: no single instance"
        for p in launches:
            assert not p.running() or p is instance, f"round {number}: launch {p.pid} still running"
            if not p.running() and p.exit_code != 0 and not p.lines and X_REFUSED in p.errors():
                # The X server, starved of time on a loaded machine, turned
                # the connection away before the launch reached any of our
                # code (Qt gives up at once): nothing of one window to judge.
                self.figures["x_refused"] += 1
                continue
            assert p.running() or p.exit_code == 0, \
                f"round {number}: launch {p.pid} exited with {p.exit_code}: {p.lines} {p.errors()}"
        if self.args.app:
            last = self.launch()
            self.wait_until(lambda: not last.running(), "the last launch to hand over")
            assert last.exit_code == 0 and len(self.alive()) == 1, f"round {number}: the last launch {last.exit_code}"
            return
        # A link handed over now is the one on show. Handed over after every
        # other, it is also taken after them: once it is shown, so is every
        # link the instance took before.
        last = self.launch()
        self.wait_until(lambda: not last.running(), "the last launch to hand over")
        assert last.exit_code == 0 and last.forwarded_at() is not None and len(last.lines) == 1, \
            f"round {number}: last launch {last.lines}"
        self.wait_until(lambda: last.link in instance.shown(), "the last link to be shown")
        assert instance.shown()[-1] == last.link, f"round {number}: {instance.shown()[-1]} on show, not {last.link}"
        # An instance that stepped aside may have shown a link just as it
        # was stopped, before it could say so: its launch, hearing nothing,
        # handed it to the instance that took over. Its window closed
        # itself; what counts is what the others show.
        stayed = [p for p in self.processes if not p.said("superseded")]
        shown_where_it_counts = [route for p in stayed for route in p.shown()]
        everything_shown = [route for p in self.processes for route in p.shown()]
        # The launches' own times order the links: no window shows a link
        # clicked before one it showed earlier, and a link is outdated only
        # when a link clicked after it was shown.
        launched_at = {p.link: p.launched_at for p in self.processes if p.launched_at is not None}
        for p in self.processes:
            order = [(launched_at[route], route) for route in p.shown() if route in launched_at]
            backwards = [(a[1], b[1]) for a, b in zip(order, order[1:]) if b[0] <= a[0]]
            assert not backwards, f"round {number}: {p.pid} showed a link clicked earlier after a later one: {backwards}"
        newest_shown = max((launched_at[route] for route in everything_shown if route in launched_at), default=None)
        for p in launches:
            acknowledged = p.said("forwarded") or p.said("initial ")
            if not acknowledged:
                continue
            if p.outdated() and p.launched_at is not None:
                assert newest_shown is not None and newest_shown > p.launched_at, \
                    f"round {number}: {p.link} was called outdated, yet no link clicked after it was shown"
            times = shown_where_it_counts.count(p.link)
            twice = [q.pid for q in self.processes if q.shown().count(p.link) > 1]
            assert not twice, f"round {number}: {p.link} was shown twice by {twice}"
            if p.outdated():
                # The instance took it, but a link clicked after it was on
                # show: it is not shown, and its launch was told so.
                assert times == 0, f"round {number}: outdated {p.link} was shown"
                self.figures["outdated"] += 1
                continue
            assert times <= 1, f"round {number}: {p.link} was shown {times} times"
            if times == 0 and everything_shown.count(p.link) == 0:
                # Handed over before the kill: perhaps to the instance killed.
                handed_at = p.forwarded_at()
                lost_with_the_killed = killed_at is not None and handed_at is not None and handed_at < killed_at
                assert lost_with_the_killed, \
                    f"round {number}: acknowledged {p.link} was never shown (its launch: {p.lines} {p.errors()})"
                self.figures["lost_with_a_killed_instance"] += 1

    def run(self):
        self.start_x()
        first = self.launch()
        if self.args.app:
            self.wait_until(lambda: len(self.windows()) == 1 and self.listening_sockets() == 1, "the first window")
        else:
            self.wait_until(lambda: first.serving(), "the first instance")
        for number in range(1, self.args.rounds + 1):
            self.round(number)
        self.figures["takeovers"] = sum(1 for p in self.processes if p.said("superseded"))
        print("figures: " + " ".join(f"{k}={v:.1f}" if isinstance(v, float) else f"{k}={v}"
                                     for k, v in self.figures.items()), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--probe", required=True, help="the host probe")
    parser.add_argument("--app", help="run the real application instead (window, socket and exit checks only)")
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"one_window_chaos: needs {tool} (scripts/setup.sh)", file=sys.stderr)
            return 2
    chaos = Chaos(args)
    # A signal ends the run through the same clean-up.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(130))
    try:
        chaos.run()
    except AssertionError as failure:
        print(f"one_window_chaos: FAILED (seed {args.seed}, {chaos.current}): {failure}", file=sys.stderr)
        # Instances in full, with what they said on standard error; the
        # other launches by their first lines.
        for p in chaos.processes:
            whole = p.said("initial ")
            lines = p.lines if whole else p.lines[:3]
            print(f"  launch {p.pid} {p.link}: exit {p.exit_code}, {lines}{' ...' if len(p.lines) > len(lines) else ''}"
                  f"{(' stderr: ' + repr(p.errors())) if whole and p.errors() else ''}", file=sys.stderr)
        return 1
    finally:
        chaos.stop_everything()
    return 0


if __name__ == "__main__":
    sys.exit(main())
