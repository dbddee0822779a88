"""A private X11 desktop for the window-to-front tests: an X server (Xvfb)
on a display it picks itself, a session bus of its own (the tests' shared
tests/testing/session-bus.conf, which starts no service), a window manager
(mutter or kwin_x11), and the user's side: a small "browser" window that
takes the user's input (xdotool) and a launcher that makes and announces
startup ids as a desktop launcher with StartupNotify=true does.

Also what the Wayland test shares with it: the session bus, the test process
as the subreaper of everything it starts, a SIGTERM that still cleans up,
and reading which sockets a traced launch connected to.

Everything it starts, and whatever those start (even what detaches: the test
process is their subreaper), is ended by process id when the session closes;
close() says what was still running after that.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from Xlib import X, Xatom, Xutil, display, protocol

WATCHDOG = 60.0  # seconds; only a hang takes this long
TESTING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing")
SESSION_BUS_CONFIG = os.path.join(TESTING, "session-bus.conf")
PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    """Whatever this test starts and then detaches (a service a window
    manager forks off) comes back to this process rather than to init, so
    that the test finds and ends it; a SIGTERM (from CTest) runs the
    clean-up as an exception would."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "cannot become a subreaper")

    def terminated(number, _frame):
        raise SystemExit(128 + number)

    signal.signal(signal.SIGTERM, terminated)


def read_line_from(read_end, what, log):
    """Reads one line a child writes to the pipe `read_end` once it is
    ready; fails naming `what` when it exits first or after the watchdog."""
    text = b""
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], WATCHDOG)
        chunk = os.read(read_end, 256) if ready else b""
        if not chunk:
            os.close(read_end)
            raise RuntimeError(f"{what} did not start: " + log()[-500:])
        text += chunk
    os.close(read_end)
    return text.decode().strip()


def start_session_bus(start, directory, env, log, config=SESSION_BUS_CONFIG):
    """A session bus of the test's own on `directory`/bus that starts no
    service (`config`, by default tests/testing/session-bus.conf), through
    `start` (the session's way of starting a process); returns its address
    once it listens."""
    read_end, write_end = os.pipe()
    start("bus", ["dbus-daemon", f"--config-file={config}", f"--address=unix:path={directory}/bus",
                  "--nofork", "--nopidfile", f"--print-address={write_end}"], env, pass_fds=(write_end,))
    os.close(write_end)
    return read_line_from(read_end, "the session bus", lambda: log("bus"))


def strace_refusal():
    """Why strace cannot trace a program here (ptrace not permitted, as in
    some containers), or None when it can."""
    try:
        result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=connect", "-o", os.devnull, "true"],
                                capture_output=True, timeout=WATCHDOG)
    except OSError as error:
        return str(error)
    return None if result.returncode == 0 else result.stderr.decode(errors="replace").strip()[:200]


def without_leak_check(env):
    """`env` with a sanitized build's leak check turned off, for the runs
    where it cannot work or reports what is not ours: under strace it stops
    the process ("LeakSanitizer does not work under ptrace"), and Qt's
    Wayland plugin leaves allocations of libwayland-client and of the plugin
    itself, unloaded by then, at exit. The suite's other runs keep it."""
    traced = dict(env)
    options = traced.get("ASAN_OPTIONS", "")
    traced["ASAN_OPTIONS"] = f"{options}:detect_leaks=0" if options else "detect_leaks=0"
    return traced


# A connection in `strace -e trace=connect` output: the socket address.
CONNECT = re.compile(r"connect\(\d+, \{(sa_family=[^}]*)\}")


def connections(trace_path):
    """Every address a process traced by `strace -f -e trace=connect -o
    trace_path` connected to (or tried to), as strace spells it."""
    try:
        with open(trace_path, errors="replace") as trace:
            return [match.group(1) for match in CONNECT.finditer(trace.read())]
    except OSError:
        return []


def to_x_server(address):
    """Whether a connection went to an X server: its local socket (named or
    abstract) or TCP port 6000 + display."""
    return ".X11-unix" in address or re.search(r"sin6?_port=htons\(60[0-6]\d\)", address) is not None

WINDOW_MANAGERS = {
    # MUTTER_DEBUG makes mutter log its focus and startup-notification
    # decisions, which the tests quote.
    "mutter": (["mutter", "--x11", "--replace", "--sm-disable"], {"MUTTER_DEBUG": "focus,startup"}),
    "kwin": (["kwin_x11", "--replace"], {"QT_QPA_PLATFORM": "xcb", "QT_LOGGING_RULES": "kwin_*.debug=true"}),
}


def children_of(pids):
    """Every living descendant of `pids` (from /proc), deepest last."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            parents.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], list(pids)
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def end_everything(processes):
    """Ends every process this test process started (`processes`, Popen
    objects) and every descendant of it, even one that detached (the test is
    their subreaper), by id: SIGTERM, then SIGKILL after 10 s. Returns
    "name (pid)" of each still running after that."""
    everything = children_of([os.getpid()])
    for pid in reversed(everything):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(alive(pid) for pid in everything):
        for process in processes:
            process.poll()
        reap()
        time.sleep(0.05)
    for pid in everything:
        if alive(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    for process in processes:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    reap()
    return [f"{name_of(pid)} ({pid})" for pid in everything if alive(pid)]


def reap():
    """Collects the exit of every child that ended, those that came to this
    process as their subreaper among them."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


class Session:
    def __init__(self, wm):
        if wm not in WINDOW_MANAGERS:
            raise ValueError(f"unknown window manager {wm}")
        self.wm = wm
        self.dir = tempfile.mkdtemp(prefix=f"parvola-front-{wm}-")
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.processes = []  # (name, Popen)
        self.display = None
        self.env = None
        self.startup_messages = []  # complete startup-notification messages seen on the root
        self._partial = {}
        self.browser = None
        self.last_time = None

    # -- processes --------------------------------------------------------

    def start(self, name, argv, env, **kwargs):
        log = open(os.path.join(self.dir, f"{name}.log"), "wb")
        process = subprocess.Popen(argv, env=env, stdout=kwargs.pop("stdout", log), stderr=log,
                                   stdin=kwargs.pop("stdin", subprocess.DEVNULL), **kwargs)
        self.processes.append((name, process))
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.dir, f"{name}.log"), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def open(self):
        read_end, write_end = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                            "-nolisten", "tcp", "-noreset"], dict(os.environ), pass_fds=(write_end,))
        os.close(write_end)
        number = read_line_from(read_end, "Xvfb", lambda: self.log("xvfb"))
        name = ":" + number

        address = start_session_bus(self.start, self.dir, dict(os.environ), self.log)

        env = {k: v for k, v in os.environ.items()
               if k not in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env.update(DISPLAY=name, DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=self.runtime,
                   QT_QPA_PLATFORM="xcb", XDG_SESSION_TYPE="x11", HOME=self.dir)
        self.env = env
        self.display = display.Display(name)
        root = self.display.screen().root
        root.change_attributes(event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
        self.display.sync()

        argv, extra = WINDOW_MANAGERS[self.wm]
        self.start("wm", argv, dict(env, **extra))
        self.until(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK") and
                   self.root_property("_NET_SUPPORTED"), f"{self.wm} manages the display")
        return self

    def close(self):
        """Ends every process this session started, whatever those started,
        by id; returns those still running after that."""
        if self.display is not None:
            try:
                self.display.close()
            except Exception:
                pass
            self.display = None
        return end_everything([p for _, p in self.processes])

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    # -- X ----------------------------------------------------------------

    def atom(self, name):
        return self.display.intern_atom(name)

    def property(self, window, name, kind=X.AnyPropertyType):
        try:
            reply = window.get_full_property(self.atom(name), kind)
        except Exception:
            return None
        return reply.value if reply is not None else None

    def root_property(self, name):
        return self.property(self.display.screen().root, name)

    def window(self, xid):
        return self.display.create_resource_object("window", xid)

    def active_window(self):
        value = self.root_property("_NET_ACTIVE_WINDOW")
        return value[0] if value is not None and len(value) else 0

    def stacking(self):
        value = self.root_property("_NET_CLIENT_LIST_STACKING")
        return list(value) if value is not None else []

    def states(self, xid):
        value = self.property(self.window(xid), "_NET_WM_STATE")
        return {self.display.get_atom_name(a) for a in value} if value is not None else set()

    def pixels(self, xid, height):
        """The top `height` rows of a window's contents as the X server holds
        them (take them while the window is in front: without a compositor
        a covered part is undefined)."""
        window = self.window(xid)
        geometry = window.get_geometry()
        return window.get_image(0, 0, geometry.width, min(height, geometry.height), X.ZPixmap, 0xFFFFFFFF).data

    def managed_window_of(self, pid):
        """The managed client window whose _NET_WM_PID is `pid`, or None."""
        for xid in (self.root_property("_NET_CLIENT_LIST") or []):
            value = self.property(self.window(xid), "_NET_WM_PID")
            if value is not None and len(value) and value[0] == pid:
                return xid
        return None

    def pump(self):
        """Handles the events that have arrived: the browser's input (its
        user time, as a toolkit keeps it), property changes (server times)
        and startup-notification messages on the root."""
        begin, more = self.atom("_NET_STARTUP_INFO_BEGIN"), self.atom("_NET_STARTUP_INFO")
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type in (X.KeyPress, X.ButtonPress) and self.browser is not None \
                    and event.window.id == self.browser.id:
                self.browser.change_property(self.atom("_NET_WM_USER_TIME"), Xatom.CARDINAL, 32, [event.time])
                self.last_time = event.time
            elif event.type == X.PropertyNotify:
                self.last_time = event.time
            elif event.type == X.ClientMessage and event.client_type in (begin, more):
                key = event.window.id
                text = self._partial.get(key, b"") if event.client_type == more else b""
                fmt, data = event.data
                text += bytes(data)
                if b"\0" in text:
                    self.startup_messages.append(text.split(b"\0", 1)[0].decode(errors="replace"))
                    self._partial.pop(key, None)
                else:
                    self._partial[key] = text

    def until(self, condition, what, timeout=WATCHDOG):
        """Waits for `condition` on the events as they come; fails naming
        `what` after the watchdog."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            result = condition()
            if result:
                return result
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting until {what}")
            select.select([self.display.fileno()], [], [], min(left, 0.05))

    def settle(self):
        """Waits until the window manager has handled what reached it before
        now: asks it to put the browser's _NET_WM_STATE_SKIP_PAGER on and off
        again (which changes nothing the test looks at) and waits for each.
        A window manager handles its events in order, so what a client sent
        before is done; the second round also takes in the focus events the
        first one's work caused (its _NET_ACTIVE_WINDOW follows those)."""
        state, skip = self.atom("_NET_WM_STATE"), self.atom("_NET_WM_STATE_SKIP_PAGER")
        root = self.display.screen().root
        for action, name in ((1, "on"), (0, "off")):  # _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
            event = protocol.event.ClientMessage(window=self.browser, client_type=state,
                                                 data=(32, [action, skip, 0, 1, 0]))
            root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.display.flush()
            self.until(lambda: ("_NET_WM_STATE_SKIP_PAGER" in self.states(self.browser.id)) == (action == 1),
                       f"{self.wm} puts the browser's skip-pager state {name}")

    def server_time(self):
        """The X server's current time, read from a property change on the
        browser window (how a launcher learns it)."""
        stamp = self.atom("PARVOLA_TEST_TIME")
        self.last_time = None
        self.browser.change_property(stamp, Xatom.CARDINAL, 32, [0])
        self.display.flush()
        return self.until(lambda: self.last_time, "the server reports its time")

    # -- the user's side ----------------------------------------------------

    def open_browser(self):
        """A small window that stands for the browser the user clicks a link
        in; returns its id once the window manager manages it."""
        screen = self.display.screen()
        self.browser = screen.root.create_window(
            40, 40, 1100, 700, 0, screen.root_depth, background_pixel=screen.white_pixel,
            event_mask=X.KeyPressMask | X.ButtonPressMask | X.PropertyChangeMask | X.StructureNotifyMask)
        self.browser.set_wm_name("Browser")
        self.browser.set_wm_class("browser", "Browser")
        self.browser.change_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"), 8, b"Browser")
        self.browser.change_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
        self.browser.set_wm_protocols([self.atom("WM_DELETE_WINDOW"), self.atom("WM_TAKE_FOCUS")])
        self.browser.set_wm_hints(flags=1, input=1)
        # Where the user put it: at the left, where Parvola's window leaves
        # a part of it free to click into.
        self.browser.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=40, y=40, width=1100, height=700)
        self.browser.map()
        self.display.flush()
        self.until(lambda: self.browser.id in (self.root_property("_NET_CLIENT_LIST") or []),
                   "the browser window is managed")
        return self.browser.id

    def root_rect(self, window):
        """(x, y, width, height) of a window in root coordinates."""
        geometry = window.get_geometry()
        position = window.translate_coords(self.display.screen().root, 0, 0)
        return -position.x, -position.y, geometry.width, geometry.height

    def use_browser(self, avoid=()):
        """The user clicks into the browser, at a point no window of `avoid`
        covers, and types, through the X server (xdotool), until the browser
        is the active window and has seen the input; returns its user time."""
        self.last_time = None
        bx, by, bw, bh = self.root_rect(self.browser)
        covers = [self.root_rect(self.window(xid)) for xid in avoid]
        points = [(bx + bw * i // 8, by + bh * j // 8) for i in range(1, 8) for j in range(1, 8)]
        free = [(x, y) for x, y in points
                if not any(cx - 40 <= x < cx + cw + 40 and cy - 60 <= y < cy + ch + 40 for cx, cy, cw, ch in covers)]
        if not free:
            raise AssertionError("every point of the browser is covered")
        x, y = free[0]
        # A click that lands while the window manager is busy with another
        # window may be lost: the user clicks again.
        for attempt in range(5):
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env, check=True)
            try:
                self.until(lambda: self.active_window() == self.browser.id, "the browser is active after the click",
                           timeout=WATCHDOG / 5)
                break
            except AssertionError:
                if attempt == 4:
                    raise
        subprocess.run(["xdotool", "type", "--window", "0", "parvola link"], env=self.env, check=True)
        self.until(lambda: self.property(self.browser, "_NET_WM_USER_TIME") is not None and
                   self.last_time is not None, "the browser saw the typing")
        return self.property(self.browser, "_NET_WM_USER_TIME")[0]

    def announce(self, startup_id, timestamp):
        """A launcher's `new:` message for the startup id."""
        self.send_startup(f'new: ID="{startup_id}" NAME="Parvola" SCREEN=0 BIN="parvola" ICON="parvola" '
                          f'DESKTOP=0 TIMESTAMP={timestamp} WMCLASS="parvola" APPLICATION_ID="parvola.desktop"')

    def send_startup(self, message):
        root = self.display.screen().root
        data = message.encode() + b"\0"
        for at in range(0, len(data), 20):
            chunk = data[at:at + 20].ljust(20, b"\0")
            event = protocol.event.ClientMessage(
                window=self.browser, client_type=self.atom("_NET_STARTUP_INFO_BEGIN" if at == 0 else "_NET_STARTUP_INFO"),
                data=(8, chunk))
            root.send_event(event, event_mask=X.PropertyChangeMask)
        self.display.flush()

    def completed(self, startup_id):
        """Whether a `remove:` message for the startup id went past."""
        return any(m.startswith("remove:") and (f'ID="{startup_id}"' in m or m.endswith(f"ID={startup_id}"))
                   for m in self.startup_messages)
