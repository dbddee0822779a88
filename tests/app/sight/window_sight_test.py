#!/usr/bin/python3
"""The real application under a real window manager: its progress indicator
draws frames while its window can be seen, and none while it cannot.

    window_sight_test.py PARVOLA_BINARY

Starts, all of its own and all on a display or bus number they pick
themselves: an X server (Xvfb), a D-Bus session bus, the mutter window
manager (X11, compositing) and a stand-in for the desktop's screen saver
service; then the application on a space page, whose indicator spins.
Frames are counted as the X server sees them: DAMAGE events on the
application's window. Then, one after the other:

- the window is minimised (as a taskbar asks: WM_CHANGE_STATE to iconic),
  then brought back (_NET_ACTIVE_WINDOW);
- another window covers half of it (frames go on), then all of it;
- the desktop switches to another workspace, then back;
- the screen saver comes on (the session is locked), then goes off.

Each time the frames must stop within a generous deadline and stay stopped,
and come back afterwards. Nothing here waits a fixed time for an outcome:
"stopped" is a stretch of quiet, checked again by a longer one.

Exits 0 when every check holds, 1 on a failed check, 77 (skipped) only when
a tool it needs is not installed (scripts/setup.sh installs them all).
Everything it starts it ends again, by process id (the bus and the window
manager by the process groups it made for them, with whatever they started),
and checks that it has gone.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
DEADLINE = 60.0  # seconds; only catches a hang
QUIET = 1.5  # seconds without a frame that count as "stopped"
STILL = 3.0  # seconds the stop must then hold
SPACE = "parvola://space/6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"
HERE = os.path.dirname(os.path.abspath(__file__))


def skip(why: str) -> int:
    print(f"SKIPPED: {why}; scripts/setup.sh installs it", file=sys.stderr)
    return SKIPPED


def missing_tool() -> str:
    for tool in ("Xvfb", "dbus-daemon", "mutter"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    try:
        import Xlib.ext.damage  # noqa: F401
    except ImportError as error:
        return f"python3-xlib cannot be loaded ({error})"
    try:
        import dbus  # noqa: F401
        from gi.repository import GLib  # noqa: F401
    except ImportError as error:
        return f"python3-dbus or python3-gi cannot be loaded ({error})"
    return ""


class Failed(Exception):
    pass


def wait_for(condition, what: str, deadline: float = DEADLINE):
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise Failed(f"timed out waiting for {what}")
        time.sleep(0.05)


class Started:
    """The processes this test started, ended in reverse order."""

    def __init__(self):
        self.processes = []  # (name, Popen, own process group)

    def add(self, name: str, process: subprocess.Popen, group: bool = False) -> subprocess.Popen:
        self.processes.append((name, process, group))
        return process

    def end(self, name: str) -> None:
        for entry in list(self.processes):
            if entry[0] == name:
                self._end(entry)
                self.processes.remove(entry)

    @staticmethod
    def _end(entry) -> None:
        name, process, group = entry
        try:
            if group:
                os.killpg(process.pid, signal.SIGTERM)
            else:
                process.terminate()
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            if group:
                os.killpg(process.pid, signal.SIGKILL)
            else:
                process.kill()
            process.wait()
        if group:
            # What the bus or the window manager started in its group.
            end = time.monotonic() + 10
            while time.monotonic() < end:
                try:
                    os.killpg(process.pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.05)
            else:
                os.killpg(process.pid, signal.SIGKILL)

    def end_all(self) -> list:
        """Ends everything; returns what was still there afterwards."""
        left = []
        for entry in reversed(self.processes):
            self._end(entry)
            name, process, group = entry
            alive = process.poll() is None
            if group:
                try:
                    os.killpg(process.pid, 0)
                    alive = True
                except ProcessLookupError:
                    pass
            if alive:
                left.append(name)
        self.processes.clear()
        return left


def start_xvfb(started: Started, env: dict) -> str:
    read_end, write_end = os.pipe()
    server = started.add("Xvfb", subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number or server.poll() is not None:
        raise Failed("Xvfb did not start")
    return ":" + number


def start_bus(started: Started, env: dict, work: str) -> str:
    read_end, write_end = os.pipe()
    started.add("dbus-daemon", subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}",
         f"--address=unix:path={work}/session-bus"],
        pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True), group=True)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        address = pipe.readline().strip()
    if not address:
        raise Failed("the session bus did not start")
    return address


def run(app: str, work: str, started: Started) -> list:
    from Xlib import X, Xatom, display as xdisplay, protocol
    from Xlib.ext import damage

    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, TMPDIR=work, LC_ALL="C.UTF-8",
               # Nothing here reaches the machine's system bus or settings.
               DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={work}/no-system-bus", GSETTINGS_BACKEND="memory")
    for variable in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"):
        env.pop(variable, None)
    env["DISPLAY"] = start_xvfb(started, env)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(started, env, work)
    log = open(os.path.join(work, "processes.log"), "w")

    failures = []

    def check(condition: bool, what: str) -> None:
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            failures.append(what)

    x = xdisplay.Display(env["DISPLAY"])
    root = x.screen().root
    atom = x.intern_atom

    started.add("mutter", subprocess.Popen(["mutter", "--x11", "--replace", "--sm-disable"], env=env, stdout=log,
                                           stderr=log, start_new_session=True), group=True)

    def managed():
        prop = root.get_full_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        return prop is not None and len(prop.value) > 0

    wait_for(managed, "mutter to manage the screen")

    saver = started.add("screen saver", subprocess.Popen(
        [sys.executable, os.path.join(HERE, "stand_in_screen_saver.py")], env=env, stdin=subprocess.PIPE,
        stdout=subprocess.PIPE, stderr=log, text=True))
    if saver.stdout.readline().strip() != "ready":
        raise Failed("the stand-in screen saver did not start")

    parvola = started.add("parvola", subprocess.Popen([app, SPACE], env=dict(env, QT_QPA_PLATFORM="xcb"),
                                                      stdout=log, stderr=log))

    def our_window():
        if parvola.poll() is not None:
            raise Failed(f"the application exited ({parvola.returncode})")
        clients = root.get_full_property(atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        for wid in clients.value if clients else []:
            window = x.create_resource_object("window", wid)
            pid = window.get_full_property(atom("_NET_WM_PID"), Xatom.CARDINAL)
            if pid and pid.value[0] == parvola.pid:
                return window
        return None

    window = wait_for(our_window, "the application's window")
    x.damage_query_version()
    counter = window.damage_create(damage.DamageReportNonEmpty)
    x.flush()

    def frames(seconds: float) -> int:
        """DAMAGE reports on the window over `seconds` (one per drawing
        after the last was read: about one per frame)."""
        count = 0
        end = time.monotonic() + seconds
        while True:
            while x.pending_events():
                event = x.next_event()
                if event.type == x.extension_event.DamageNotify and event.damage == counter:
                    count += 1
                    x.damage_subtract(counter, 0, 0)
                    x.flush()
            left = end - time.monotonic()
            if left <= 0:
                return count
            select.select([x.fileno()], [], [], left)

    def running(what: str) -> None:
        end = time.monotonic() + DEADLINE
        while frames(1.0) < 10:
            if time.monotonic() > end:
                check(False, f"{what}: frames are drawn")
                return
        check(True, f"{what}: frames are drawn")

    def stopped(what: str) -> None:
        end = time.monotonic() + DEADLINE
        while frames(QUIET) > 0:
            if time.monotonic() > end:
                check(False, f"{what}: the frames stop")
                return
        extra = frames(STILL)
        check(extra == 0, f"{what}: the frames stop and stay stopped ({extra} more in {STILL} s)")

    def client_message(target, kind: str, data: list) -> None:
        event = protocol.event.ClientMessage(window=target, client_type=atom(kind), data=(32, data + [0] * (5 - len(data))))
        root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        x.flush()

    def wm_state():
        prop = window.get_full_property(atom("WM_STATE"), atom("WM_STATE"))
        return prop.value[0] if prop else None

    running("shown")

    # Minimised, as a taskbar asks for it (ICCCM), then brought back.
    client_message(window, "WM_CHANGE_STATE", [3])  # IconicState
    wait_for(lambda: wm_state() == 3, "the window manager to minimise the window")
    stopped("minimised")
    client_message(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
    wait_for(lambda: wm_state() == 1, "the window manager to restore the window")
    running("restored")

    # Covered: first half of it (still seen), then all of it.
    geometry = window.get_geometry()
    at = window.translate_coords(root, 0, 0)
    left, top = -at.x, -at.y

    def cover(width: int, height: int, fullscreen: bool):
        screen = x.screen()
        sheet = root.create_window(left, top, width, height, 0, screen.root_depth, X.InputOutput,
                                   X.CopyFromParent, background_pixel=screen.black_pixel)
        sheet.set_wm_name("cover")
        if fullscreen:
            sheet.change_property(atom("_NET_WM_STATE"), Xatom.ATOM, 32, [atom("_NET_WM_STATE_FULLSCREEN")])
        sheet.map()
        x.flush()
        # Where the window manager lets it be: over ours.
        sheet.configure(x=left, y=top, width=width, height=height, stack_mode=X.Above)
        x.flush()
        return sheet

    half = cover(geometry.width // 2, geometry.height, fullscreen=False)
    wait_for(lambda: half.get_attributes().map_state == X.IsViewable, "the half cover to show")
    running("half covered")
    whole = cover(x.screen().width_in_pixels, x.screen().height_in_pixels, fullscreen=True)
    wait_for(lambda: whole.get_attributes().map_state == X.IsViewable, "the cover to show")
    stopped("covered")
    whole.destroy()
    half.destroy()
    x.flush()
    running("uncovered")

    # On another workspace than the one on show, then back.
    desktops = root.get_full_property(atom("_NET_NUMBER_OF_DESKTOPS"), Xatom.CARDINAL)
    if not desktops or desktops.value[0] < 2:
        client_message(root, "_NET_NUMBER_OF_DESKTOPS", [2])
        wait_for(lambda: root.get_full_property(atom("_NET_NUMBER_OF_DESKTOPS"), Xatom.CARDINAL).value[0] >= 2,
                 "a second workspace")

    def current_desktop():
        return root.get_full_property(atom("_NET_CURRENT_DESKTOP"), Xatom.CARDINAL).value[0]

    client_message(root, "_NET_CURRENT_DESKTOP", [1, X.CurrentTime])
    wait_for(lambda: current_desktop() == 1, "the switch to the second workspace")
    stopped("on another workspace")
    client_message(root, "_NET_CURRENT_DESKTOP", [0, X.CurrentTime])
    wait_for(lambda: current_desktop() == 0, "the switch back")
    running("back on its workspace")

    # The session locked (the screen saver on), then unlocked.
    saver.stdin.write("on\n")
    saver.stdin.flush()
    if saver.stdout.readline().strip() != "on":
        raise Failed("the stand-in screen saver did not switch on")
    stopped("session locked")
    saver.stdin.write("off\n")
    saver.stdin.flush()
    if saver.stdout.readline().strip() != "off":
        raise Failed("the stand-in screen saver did not switch off")
    running("session unlocked")

    x.close()
    return failures


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    why = missing_tool()
    if why:
        return skip(why)
    app = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="parvola-sight-")
    started = Started()
    failures = []
    try:
        failures = run(app, work, started)
    except Failed as error:
        failures.append(str(error))
        print(f"FAIL {error}", flush=True)
    finally:
        left = started.end_all()
        if left:
            failures.append(f"still running after the end: {', '.join(left)}")
            print(f"FAIL still running after the end: {', '.join(left)}", flush=True)
        if failures:
            log = os.path.join(work, "processes.log")
            if os.path.exists(log):
                with open(log) as text:
                    print("--- what the processes wrote:\n" + text.read()[-4000:], flush=True)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
