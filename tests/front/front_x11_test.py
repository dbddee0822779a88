#!/usr/bin/python3
"""A link clicked while Parvola runs brings its window in front of the user,
under a real X11 window manager with focus-stealing prevention, through the
real application and real second launches.

    front_x11_test.py --wm mutter|kwin --app PATH

On a private X server, session bus and window manager (x11_session.py):

  1. first launch: a launcher (StartupNotify=true) announces a startup id
     (`new:`) and starts Parvola with it in DESKTOP_STARTUP_ID; the window
     completes that sequence when it shows and gets the focus. Its window
     has the class "parvola" (its desktop entry), the name "Parvola", an
     icon in several sizes, a size that fits the work area, centred, and a
     minimum size the window manager is told. It stays: the instance;
  2. not forwarded (the negative control): the user clicks into a "browser"
     window and types; a launcher announces a startup id for a link, but
     the second launch's environment carries none, so that the instance
     gets no right from it, as before the right was forwarded (when the
     second launch's Qt took the id for itself). The window manager refuses
     and marks Parvola DEMANDS_ATTENTION, and the browser stays active. This
     shows the test can fail;
  3. forwarded: the same, with the launcher's id in the second launch's
     DESKTOP_STARTUP_ID: Parvola becomes _NET_ACTIVE_WINDOW, is on top of
     _NET_CLIENT_LIST_STACKING, has no DEMANDS_ATTENTION, the startup
     sequence is completed (`remove:` seen on the root; under mutter also
     its own log line), and the window shows the link's page;
  4. forwarded, no link: the launcher started Parvola without a link (its
     menu entry): the window comes to the front the same way;
  5. forwarded, minimised: the user minimised Parvola before clicking the
     link: the window comes back from the taskbar and to the front.

Every second launch runs under `strace -f -e trace=connect`: it hands over
before any GUI, so it makes no connection to the X server (KWin lets a
window forward when the second launch opens a connection of its own, which
would hide a missing forward).

No timed assertion: the waits end on the events themselves, under a
generous watchdog, and the durations are printed. Prints the window
manager's log lines about focus and startup; exits 0 when every check
passed, 77 when the window manager or a tool is not installed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_session  # noqa: E402

DEMANDS_ATTENTION = "_NET_WM_STATE_DEMANDS_ATTENTION"
# Lines of the window managers' logs that tell what they decided.
LOG_LINES = re.compile(r"startup|_NET_ACTIVE_WINDOW|last_user_time|demand|attention|focus stealing|"
                       r"Activation|activat", re.IGNORECASE)
# ...but not the many that only trace its bookkeeping.
NOISE = re.compile(r"has _NET_WM_USER_TIME of|COMPARISON|cursor|Applying startup props|no information about window|"
                   r"doesn't have a user time set yet|Sequence used \d+ ms")
TOP_BAR = 64  # rows of the window that hold the page's top bar


class Test:
    def __init__(self, wm, app):
        self.wm = wm
        self.app = app
        self.session = x11_session.Session(wm)
        self.failures = []
        self.ids = 0
        self.launches = 0
        self.window = None
        self.seen = None  # the window's top bar when it was last in front

    def check(self, condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        if not condition:
            self.failures.append(what)

    # -- the launcher -----------------------------------------------------

    def new_startup_id(self):
        """A startup id as a launcher makes it for a user action now (its
        time is the X server's), announced with `new:`."""
        self.ids += 1
        stamp = self.session.server_time()
        startup_id = f"parvola-front-test-{os.getpid()}-{self.ids}_TIME{stamp}"
        self.session.announce(startup_id, stamp)
        return startup_id, stamp

    def second_launch(self, link, startup_id):
        """Runs `parvola [link]` as a launcher would, with `startup_id` in its
        DESKTOP_STARTUP_ID (or none), traced for its connections; returns
        its exit code, its standard error, how long it took and the addresses
        it connected to."""
        self.launches += 1
        name = f"launch-{self.launches}"
        trace = os.path.join(self.session.dir, f"{name}.strace")
        env = dict(self.session.env)
        env.pop("DESKTOP_STARTUP_ID", None)
        if startup_id:
            env["DESKTOP_STARTUP_ID"] = startup_id
        argv = ["strace", "-f", "-qq", "-e", "trace=connect", "-o", trace, self.app] + ([link] if link else [])
        started = time.monotonic()
        process = self.session.start(name, argv, x11_session.without_leak_check(env))
        code = process.wait(timeout=x11_session.WATCHDOG)
        return code, self.session.log(name).strip(), time.monotonic() - started, x11_session.connections(trace)

    def check_launch(self, what, launch):
        code, stderr, seconds, addresses = launch
        self.check(code == 0 and stderr == "",
                   f"{what}: the second launch handed over and exited {code} after {seconds:.3f} s {stderr[:200]}")
        to_x = [a for a in addresses if x11_session.to_x_server(a)]
        local = [a for a in addresses if "AF_UNIX" in a]
        self.check(not to_x and local,
                   f"{what}: the second launch made no connection to the X server "
                   f"(traced: {'; '.join(sorted(set(addresses)))[:300]})")

    # -- the scenario -------------------------------------------------------

    def first_launch(self):
        """The real application's first launch and its window as the desktop
        sees it; it stays as the instance."""
        session, check = self.session, self.check
        startup_id, _ = self.new_startup_id()
        env = dict(session.env, DESKTOP_STARTUP_ID=startup_id)
        started = time.monotonic()
        process = session.start("app", [self.app], env)
        self.window = session.until(lambda: session.managed_window_of(process.pid),
                                    "the application's window is managed")
        session.until(lambda: session.completed(startup_id), "the application completes its startup sequence")
        check(True, f"first launch: completed its startup sequence {startup_id} when its window showed, "
                    f"{time.monotonic() - started:.3f} s after it started")
        session.until(lambda: session.active_window() == self.window, "the new window has the focus")
        check(True, "first launch: its window has the focus")
        xwindow = session.window(self.window)
        wm_class = session.property(xwindow, "WM_CLASS")
        check(wm_class is not None and bytes(wm_class).split(b"\0")[:2] == [b"parvola", b"parvola"],
              f"first launch: WM_CLASS is parvola, parvola (desktop entry parvola.desktop): {wm_class!r}")
        name = session.property(xwindow, "_NET_WM_NAME")
        check(name is not None and bytes(name) == b"Parvola", f"first launch: _NET_WM_NAME is Parvola: {name!r}")
        # The icon follows the first frame.
        icon = session.until(lambda: session.property(xwindow, "_NET_WM_ICON"), "the window has its icon")
        sizes = []
        at = 0
        while icon is not None and at + 2 <= len(icon):
            width, height = icon[at], icon[at + 1]
            sizes.append((width, height))
            at += 2 + width * height
        check({(16, 16), (32, 32), (48, 48), (128, 128)} <= set(sizes), f"first launch: _NET_WM_ICON sizes {sizes}")
        hints = xwindow.get_wm_normal_hints()
        check(hints is not None and (hints.min_width, hints.min_height) == (320, 240),
              f"first launch: minimum size {hints.min_width}x{hints.min_height}" if hints else
              "first launch: no size hints")
        # The work area as the window manager says it, else the screen.
        workarea = session.root_property("_NET_WORKAREA")
        if workarea is None or len(workarea) < 4:
            root = session.display.screen()
            workarea = [0, 0, root.width_in_pixels, root.height_in_pixels]
        x, y, width, height = session.root_rect(xwindow)
        wx, wy, ww, wh = workarea[:4]
        check(wx <= x and wy <= y and x + width <= wx + ww and y + height <= wy + wh,
              f"first launch: the window {width}x{height}+{x}+{y} lies in the work area {ww}x{wh}+{wx}+{wy}")
        check(width <= 1280 and height <= 720 and abs((x + width / 2) - (wx + ww / 2)) <= 2,
              "first launch: the window is centred across the work area")
        self.seen = session.pixels(self.window, TOP_BAR)
        return startup_id

    def not_forwarded(self):
        """The negative control. Qt asks at the time of the last event its
        own connection saw; when that event came after the user's last input
        (a property change on its window, which a loaded machine may deliver
        late) the window manager grants it by accident, which the behaviour
        before forwarding did too: the user tries again, and one refusal
        must come."""
        session, check, window = self.session, self.check, self.window
        for attempt in range(1, 4):
            user_time = session.use_browser(avoid=[window])
            startup_id, stamp = self.new_startup_id()
            started = time.monotonic()
            launch = self.second_launch(f"parvola://space/{uuid.uuid4()}", None)
            self.check_launch(f"not forwarded, attempt {attempt}", launch)
            session.until(lambda: DEMANDS_ATTENTION in session.states(window) or session.active_window() == window,
                          "the window manager decides on the activation")
            decided = time.monotonic() - started
            # The refusal may be of Qt's raise alone, with its activation
            # still on the way: decide once the window manager has handled it.
            session.settle()
            session.send_startup(f'remove: ID="{startup_id}"')  # as the launcher's timeout would
            if session.active_window() != window:
                break
            print(f"      not forwarded, attempt {attempt}: granted by accident (Qt's own last event time "
                  f"after the user's input at {user_time})")
        print(f"      not forwarded: the window manager decided {decided:.3f} s after the launch started "
              f"(browser user time {user_time}, launcher's time {stamp})")
        check(DEMANDS_ATTENTION in session.states(window), "not forwarded: Parvola demands attention")
        check(session.active_window() == session.browser.id, "not forwarded: the browser stays the active window")
        check(session.stacking()[-1:] != [window], "not forwarded: Parvola is not on top")

    def forwarded(self, what, link, minimised=False):
        session, check, window = self.session, self.check, self.window
        if minimised:
            subprocess.run(["xdotool", "windowminimize", str(window)], env=session.env, check=True)
            session.until(lambda: "_NET_WM_STATE_HIDDEN" in session.states(window), "Parvola is minimised")
        user_time = session.use_browser(avoid=[] if minimised else [window])
        hidden = "_NET_WM_STATE_HIDDEN" in session.states(window)
        check(session.active_window() == session.browser.id and (hidden or session.stacking()[-1:] != [window]),
              f"{what}: the browser is active and Parvola " + ("minimised" if minimised else "behind it")
              + " before the launch")
        check(hidden == minimised, f"{what}: Parvola is {'' if hidden else 'not '}minimised")
        startup_id, stamp = self.new_startup_id()
        started = time.monotonic()
        launch = self.second_launch(link, startup_id)
        self.check_launch(what, launch)

        def in_front():
            states = session.states(window)
            return (session.active_window() == window and session.stacking()[-1:] == [window]
                    and DEMANDS_ATTENTION not in states and "_NET_WM_STATE_HIDDEN" not in states
                    and session.completed(startup_id))

        try:
            session.until(in_front, "Parvola is active, on top, shown, not demanding attention, its sequence completed")
            check(True, f"{what}: Parvola active, on top, shown, not demanding attention and its startup sequence "
                        f"completed {time.monotonic() - started:.3f} s after the launch started "
                        f"(browser user time {user_time}, launcher's time {stamp})")
        except AssertionError as error:
            check(False, f"{what}: {error} (active {session.active_window():#x}, Parvola {window:#x}, "
                         f"states {sorted(session.states(window))})")
            return startup_id
        if link:
            try:
                session.until(lambda: session.pixels(window, TOP_BAR) != self.seen, "the top bar changes")
                check(True, f"{what}: the window shows the link's page (its top bar changed)")
            except AssertionError as error:
                check(False, f"{what}: {error}")
        self.seen = session.pixels(window, TOP_BAR)
        return startup_id

    def run(self):
        session = self.session
        try:
            session.open()
            session.open_browser()
            first_id = self.first_launch()
            self.not_forwarded()
            forwarded_id = self.forwarded("forwarded", f"parvola://space/{uuid.uuid4()}")
            self.forwarded("forwarded, no link", None)
            self.forwarded("forwarded, minimised", f"parvola://space/{uuid.uuid4()}", minimised=True)
            if self.wm == "mutter":
                log = session.log("wm")
                self.check(f"Received startup completed for {first_id}" in log,
                           "first launch: mutter logged its startup sequence completed")
                self.check(f"Received startup completed for {forwarded_id}" in log,
                           "forwarded: mutter logged the startup sequence completed")
                self.check(f"Focusing window {self.window:#x} due to activation" in log,
                           "forwarded: mutter logged that it focused Parvola due to the activation")
        except AssertionError as error:
            self.check(False, str(error))
        finally:
            left = session.close()
            lines = [line for line in session.log("wm").splitlines()
                     if LOG_LINES.search(line) and not NOISE.search(line)]
            print(f"--- {self.wm}: {len(lines)} log lines about focus and startup (last 40):")
            for line in lines[-40:]:
                print("   ", line.strip()[:240])
            self.check(not left, f"nothing left running after the session closed: {left}")
            if not self.failures:
                session.remove()
            else:
                print(f"logs kept in {session.dir}")
        return 1 if self.failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wm", required=True, choices=sorted(x11_session.WINDOW_MANAGERS))
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    wm_binary = x11_session.WINDOW_MANAGERS[args.wm][0][0]
    for tool in (wm_binary, "Xvfb", "xdotool", "dbus-daemon", "strace"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (scripts/setup.sh installs it)")
            return 77
    refusal = x11_session.strace_refusal()
    if refusal is not None:
        print(f"skipped: strace cannot trace the launches here: {refusal}")
        return 77
    x11_session.become_subreaper()
    return Test(args.wm, args.app).run()


if __name__ == "__main__":
    sys.exit(main())
