#!/usr/bin/python3
"""A link clicked while Parvola runs brings its window in front of the user,
under a real X11 window manager with focus-stealing prevention.

    front_x11_test.py --wm mutter|kwin --probe PATH

On a private X server, session bus and window manager (x11_session.py):

  1. first launch: the instance starts with a startup id that a launcher
     announced (`new:`); its own startup sequence is completed when its
     window shows;
  2. not forwarded: the user clicks into a "browser" window and types; a
     launcher announces a startup id for the link; the instance is asked to
     come forward WITHOUT the id (as an instance that was forwarded nothing
     is): the window manager refuses, and marks it DEMANDS_ATTENTION while
     the browser stays active. This shows the test can fail;
  3. forwarded: the same with the launcher's id handed to bring_to_front():
     Parvola's window becomes _NET_ACTIVE_WINDOW, is on top of
     _NET_CLIENT_LIST_STACKING, has no DEMANDS_ATTENTION, and the startup
     sequence is completed (`remove:` seen on the root; under mutter also
     its own log line).

With --app, the real application first shows itself to the same desktop:
its first launch, started with an announced startup id, completes it; its
window has the class "parvola" (its desktop entry), the name "Parvola", an
icon in several sizes, a size that fits the work area, centred, and a
minimum size the window manager is told.

The instance is the activation probe (--probe): a window titled "Parvola"
whose bring_to_front() gets the activation the test hands it. Prints the
window manager's relevant log lines and how long each step took; exits 0 when
every check passed, 77 when the window manager or a tool is not installed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_session  # noqa: E402

DEMANDS_ATTENTION = "_NET_WM_STATE_DEMANDS_ATTENTION"
# Lines of the window managers' logs that tell what they decided.
LOG_LINES = re.compile(r"startup|_NET_ACTIVE_WINDOW|last_user_time|demand|attention|focus stealing|"
                       r"Activation|activat", re.IGNORECASE)


class Instance:
    def __init__(self, session, probe, startup_id=None):
        env = dict(session.env)
        if startup_id:
            env["DESKTOP_STARTUP_ID"] = startup_id
        self.process = session.start("instance", [probe], env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.session = session
        self.output = b""
        self.pid = self.process.pid
        session.until(lambda: self.said("ready"), "the instance shows its window")
        self.window = session.until(lambda: session.managed_window_of(self.pid), "the instance's window is managed")

    def said(self, word):
        try:
            chunk = self.process.stdout.read()
        except BlockingIOError:
            chunk = None
        if chunk:
            self.output += chunk
        if self.process.poll() is not None and not chunk:
            raise AssertionError(f"the instance exited with {self.process.returncode}: {self.output!r}")
        return any(line.split(b" ")[0] == word.encode() for line in self.output.splitlines())

    def activate(self, startup_id):
        self.output = b""
        self.process.stdin.write(f"activate {startup_id or '-'} -\n".encode())
        self.process.stdin.flush()
        self.session.until(lambda: self.said("activated"), "the instance ran bring_to_front")


def check_app(session, app, check, new_startup_id):
    """The real application's first launch and its window as the desktop
    sees it."""
    startup_id, stamp = new_startup_id()
    session.announce(startup_id, stamp)
    env = dict(session.env, DESKTOP_STARTUP_ID=startup_id)
    process = session.start("app", [app], env)
    window = session.until(lambda: session.managed_window_of(process.pid), "the application's window is managed")
    session.until(lambda: session.completed(startup_id), "the application completes its startup sequence")
    check(True, f"application: its first launch completed its startup sequence {startup_id}")
    xwindow = session.window(window)
    wm_class = session.property(xwindow, "WM_CLASS")
    check(wm_class is not None and bytes(wm_class).split(b"\0")[:2] == [b"parvola", b"parvola"],
          f"application: WM_CLASS is parvola, parvola (desktop entry parvola.desktop): {wm_class!r}")
    name = session.property(xwindow, "_NET_WM_NAME")
    check(name is not None and bytes(name) == b"Parvola", f"application: _NET_WM_NAME is Parvola: {name!r}")
    icon = session.property(xwindow, "_NET_WM_ICON")
    sizes = []
    at = 0
    while icon is not None and at + 2 <= len(icon):
        width, height = icon[at], icon[at + 1]
        sizes.append((width, height))
        at += 2 + width * height
    check({(16, 16), (32, 32), (48, 48), (128, 128)} <= set(sizes), f"application: _NET_WM_ICON sizes {sizes}")
    hints = xwindow.get_wm_normal_hints()
    check(hints is not None and (hints.min_width, hints.min_height) == (320, 240),
          f"application: minimum size {hints.min_width}x{hints.min_height}" if hints else "application: no size hints")
    workarea = session.root_property("_NET_WORKAREA")
    x, y, width, height = session.root_rect(xwindow)
    if workarea is not None and len(workarea) >= 4:
        wx, wy, ww, wh = workarea[:4]
        check(wx <= x and wy <= y and x + width <= wx + ww and y + height <= wy + wh,
              f"application: the window {width}x{height}+{x}+{y} lies in the work area {ww}x{wh}+{wx}+{wy}")
        check(width <= 1280 and height <= 720 and abs((x + width / 2) - (wx + ww / 2)) <= 2,
              f"application: the window is centred across the work area")
    process.terminate()
    process.wait(timeout=x11_session.WATCHDOG)


def run(wm, probe, app):
    session = x11_session.Session(wm)
    failures = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        if not condition:
            failures.append(what)

    counter = [0]

    def new_startup_id():
        counter[0] += 1
        stamp = session.server_time()
        return f"parvola-front-test-{os.getpid()}-{counter[0]}_TIME{stamp}", stamp

    try:
        session.open()
        browser = session.open_browser()

        if app:
            check_app(session, app, check, new_startup_id)

        # 1. The first launch completes its own startup sequence.
        first_id, stamp = new_startup_id()
        session.announce(first_id, stamp)
        instance = Instance(session, probe, first_id)
        session.until(lambda: session.completed(first_id), "the first launch's startup sequence is completed")
        check(True, f"first launch: its startup sequence {first_id} was completed on first show")
        session.until(lambda: session.active_window() == instance.window, "the new window has the focus")

        # 2. Not forwarded: the window manager refuses and asks for attention.
        # Qt asks at the time of the last event its own connection saw; when
        # that event came after the user's last input (a property change on
        # its window, as a loaded machine may deliver late) the window
        # manager grants it by accident, which is the old behaviour too: the
        # user tries again, and one refusal must come.
        for attempt in range(1, 4):
            user_time = session.use_browser(avoid=[instance.window])
            startup_id, stamp = new_startup_id()
            session.announce(startup_id, stamp)
            started = time.monotonic()
            instance.activate(None)
            session.until(lambda: DEMANDS_ATTENTION in session.states(instance.window)
                          or session.active_window() == instance.window,
                          "the window manager decides on the activation")
            session.send_startup(f'remove: ID="{startup_id}"')  # as the launcher's timeout would
            if session.active_window() != instance.window:
                break
            print(f"      not forwarded, attempt {attempt}: granted by accident (Qt's own last event time "
                  f"after the user's input at {user_time})")
        print(f"      not forwarded: decided after {time.monotonic() - started:.3f} s "
              f"(browser user time {user_time}, launch time {stamp})")
        check(DEMANDS_ATTENTION in session.states(instance.window), "not forwarded: Parvola demands attention")
        check(session.active_window() == browser, "not forwarded: the browser stays the active window")
        check(session.stacking()[-1:] != [instance.window], "not forwarded: Parvola is not on top")

        # 3. Forwarded: Parvola comes to the front and the sequence ends.
        user_time = session.use_browser(avoid=[instance.window])
        check(DEMANDS_ATTENTION in session.states(instance.window),
              "forwarded: Parvola still demands attention before the link")
        startup_id, stamp = new_startup_id()
        session.announce(startup_id, stamp)
        started = time.monotonic()
        instance.activate(startup_id)

        def in_front():
            return (session.active_window() == instance.window and session.stacking()[-1:] == [instance.window]
                    and DEMANDS_ATTENTION not in session.states(instance.window) and session.completed(startup_id))

        try:
            session.until(in_front, "Parvola is active, on top, not demanding attention, its sequence completed")
            elapsed = time.monotonic() - started
            check(True, f"forwarded: Parvola in front and its startup sequence completed after {elapsed:.3f} s "
                        f"(browser user time {user_time}, launch time {stamp})")
        except AssertionError as error:
            check(False, f"forwarded: {error} (active {session.active_window():#x}, Parvola {instance.window:#x}, "
                         f"states {sorted(session.states(instance.window))})")
        if wm == "mutter":
            log = session.log("wm")
            check(f"Received startup completed for {startup_id}" in log,
                  "forwarded: mutter logged the startup sequence completed")
            check(f"Received startup completed for {first_id}" in log,
                  "first launch: mutter logged its startup sequence completed")
    except AssertionError as error:
        check(False, str(error))
    finally:
        left = session.close()
        lines = [line for line in session.log("wm").splitlines() if LOG_LINES.search(line)]
        print(f"--- {wm}: {len(lines)} log lines about focus and startup (last 40):")
        for line in lines[-40:]:
            print("   ", line.strip()[:240])
        if left:
            failures.append(f"processes still running after the session closed: {left}")
            print(f"FAIL  processes still running after the session closed: {left}")
        if not failures:
            session.remove()
        else:
            print(f"logs kept in {session.dir}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wm", required=True, choices=sorted(x11_session.WINDOW_MANAGERS))
    parser.add_argument("--probe", required=True)
    parser.add_argument("--app")
    args = parser.parse_args()
    wm_binary = x11_session.WINDOW_MANAGERS[args.wm][0][0]
    for tool in (wm_binary, "Xvfb", "xdotool", "dbus-daemon"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (scripts/setup.sh installs it)")
            return 77
    return run(args.wm, args.probe, args.app)


if __name__ == "__main__":
    sys.exit(main())
