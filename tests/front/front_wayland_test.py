#!/usr/bin/python3
"""Parvola under Wayland, through the real application and real second
launches: its window and pages under Qt's Wayland plugin, the hand-over of
links, and a launcher's xdg-activation token that brings the window to the
front, under a real compositor (sway, headless, with
`focus_on_window_activation focus`).

    front_wayland_test.py --app PATH --token PATH --browser PATH

sway does not run as root: run as root, the test runs the compositor and
every client as a system user of its own (parvola-wayland-test, made on the
first run and kept). Everything runs in a private runtime directory with a
session bus of its own (tests/testing/session-bus.conf), and is ended by
process id at the end (the test is the subreaper of all of it).

  1. a "browser" (--browser) opens and takes the focus;
  2. sway gives a new Parvola window no focus by itself (`no_focus`): a
     first launch without a launcher's token shows its window behind the
     browser, which keeps the focus; the user closes it;
  3. a first launch with a launcher's token in XDG_ACTIVATION_TOKEN spends
     it when its window first shows, and gets the focus; its window has the
     app id "parvola" (its desktop entry) and the title "Parvola"; the
     welcome page is drawn (read back from the compositor with grim: the
     page's background colour, and text on it). It stays: the instance;
  4. not forwarded (the negative control): a second launch with a link and
     no token hands over and exits 0, the window shows the link's page, and
     the browser keeps the focus: sway does not give the focus to any
     window that asks;
  5. forwarded: a launcher's token (--token asks the compositor for one, as
     a launcher does) in the second launch's XDG_ACTIVATION_TOKEN gives
     Parvola the focus, and it shows the link's page (its top bar);
  6. the same with the token in DESKTOP_STARTUP_ID, as GLib launchers pass
     it.

Every second launch runs under `strace -f -e trace=connect`: it hands over
before any GUI, so it makes no connection to the compositor.

No timed assertion: the waits end on the state the compositor reports,
under a generous watchdog, and the durations are printed. Exits 0 when every
check passed, 77 when a tool or Qt's Wayland plugin is not installed.
"""

import argparse
import glob
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_session  # noqa: E402
from x11_session import WATCHDOG, children_of  # noqa: E402

USER = "parvola-wayland-test"
# The theme's page background, as the Linux build draws it (docs/home.png).
BACKGROUND = (0xFE, 0xF7, 0xFF)
TOP_BAR = 64  # rows of the window that hold the page's top bar


class Desktop:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="parvola-front-wayland-")
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.processes = []
        self.as_user = []
        if os.geteuid() == 0:
            try:
                pwd.getpwnam(USER)
            except KeyError:
                subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                "--shell", "/usr/sbin/nologin", USER], check=True)
            entry = pwd.getpwnam(USER)
            os.chown(self.runtime, entry.pw_uid, entry.pw_gid)
            os.chown(self.dir, entry.pw_uid, entry.pw_gid)
            self.as_user = ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups", "--"]
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.dir,
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": self.runtime,
        }

    def reachable(self, path):
        """`path`, or a copy in the desktop's folder when the desktop's user
        cannot read it: a checkout or build under a private folder (a fresh
        clone in a mktemp directory) is the test's own user's alone."""
        if not self.as_user or self.run(["test", "-r", path]).returncode == 0:
            return path
        copy = os.path.join(self.dir, "from-the-build", os.path.basename(path))
        os.makedirs(os.path.dirname(copy), mode=0o755, exist_ok=True)
        shutil.copy(path, copy)
        os.chmod(copy, 0o755 if os.access(path, os.X_OK) else 0o644)
        return copy

    def log_path(self, name):
        return os.path.join(self.dir, f"{name}.log")

    def log(self, name):
        try:
            with open(self.log_path(name), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def start(self, name, argv, env, trace=None, **kwargs):
        """Starts `argv` as the desktop's user; with `trace`, under `strace -f
        -e trace=connect` writing there (strace runs as the test's own user
        and follows the program through setpriv)."""
        log = open(self.log_path(name), "wb")
        prefix = ["strace", "-f", "-qq", "-e", "trace=connect", "-o", trace] if trace else []
        process = subprocess.Popen(prefix + self.as_user + argv, env=x11_session.without_leak_check(env), stdout=kwargs.pop("stdout", log),
                                   stderr=log, stdin=kwargs.pop("stdin", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def run(self, argv, env=None):
        return subprocess.run(self.as_user + argv, env=env or self.env, capture_output=True, timeout=WATCHDOG)

    def until(self, condition, what, timeout=WATCHDOG):
        deadline = time.monotonic() + timeout
        while True:
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting until {what}")
            time.sleep(0.05)  # polling the compositor's state, which has no event to wait on here

    def open(self):
        address = x11_session.start_session_bus(lambda *a, **k: self.start(*a, **k), self.dir, self.env, self.log,
                                                self.reachable(x11_session.SESSION_BUS_CONFIG))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        config = os.path.join(self.dir, "sway.config")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 resolution 1280x800\n"
                      "focus_on_window_activation focus\n"
                      "no_focus [app_id=\"parvola\"]\n"
                      "xwayland disable\n")
        os.chmod(config, 0o644)
        self.start("sway", ["sway", "--config", config],
                   dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"))
        sockets = self.until(lambda: [p for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                                      if not p.endswith(".lock")], "sway listens")
        ipc = self.until(lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")), "sway's IPC listens")
        self.env.update(WAYLAND_DISPLAY=os.path.basename(sockets[0]), SWAYSOCK=ipc[0], XDG_SESSION_TYPE="wayland",
                        QT_QPA_PLATFORM="wayland")
        self.until(lambda: self.run(["swaymsg", "-t", "get_version"]).returncode == 0, "swaymsg answers")
        return self

    def views(self):
        """Every view in sway's tree, as sway's nodes (pid, app_id, name,
        focused, rect, window_rect)."""
        reply = self.run(["swaymsg", "-t", "get_tree", "--raw"])
        if reply.returncode != 0:
            return []
        found, todo = [], [json.loads(reply.stdout)]
        while todo:
            node = todo.pop()
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def view_of(self, pid):
        """The view of the process `pid` (started through setpriv, so also
        of its child), or None."""
        candidates = {pid, *children_of([pid])}
        return next((view for view in self.views() if view["pid"] in candidates), None)

    def focused_pid(self):
        return next((view["pid"] for view in self.views() if view.get("focused")), None)

    def pixels(self, view, rows=None):
        """What the compositor shows of a view's window, read back with grim:
        (width, height, RGB bytes) of its top `rows` (all when None)."""
        rect, inner = view["rect"], view["window_rect"]
        height = inner["height"] if rows is None else min(rows, inner["height"])
        geometry = f"{rect['x'] + inner['x']},{rect['y'] + inner['y']} {inner['width']}x{height}"
        reply = self.run(["grim", "-t", "ppm", "-g", geometry, "-"])
        if reply.returncode != 0:
            raise AssertionError(f"grim could not read the screen: {reply.stderr.decode(errors='replace')[:200]}")
        return read_ppm(reply.stdout)

    def close(self):
        return x11_session.end_everything(self.processes)


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM with 8-bit channels."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"grim wrote no 8-bit PPM: {fields!r}")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def colours(image):
    width, height, rgb = image
    return {rgb[i:i + 3] for i in range(0, width * height * 3, 3)}


def dark_pixels(image):
    """Pixels dark enough to be the pages' text."""
    width, height, rgb = image
    return sum(1 for i in range(0, width * height * 3, 3) if rgb[i] + rgb[i + 1] + rgb[i + 2] < 3 * 96)


class Test:
    def __init__(self, app, token_tool, browser):
        self.app = app
        self.token_tool = token_tool
        self.browser_binary = browser
        self.desktop = Desktop()
        self.app = self.desktop.reachable(self.app)
        self.token_tool = self.desktop.reachable(self.token_tool)
        self.browser_binary = self.desktop.reachable(self.browser_binary)
        self.failures = []
        self.launches = 0
        self.instance = None
        self.browser = None

    def check(self, condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        if not condition:
            self.failures.append(what)

    def view(self):
        return self.desktop.view_of(self.instance.pid)

    def top_bar(self):
        return self.desktop.pixels(self.view(), TOP_BAR)

    def settled(self):
        """Waits until the window shows the same thing twice in a row (the
        page's transition and a resize over), and returns its top bar."""
        previous = [None]

        def same_again():
            view = self.view()
            now = (view["rect"], view["window_rect"], self.desktop.pixels(view, TOP_BAR))
            same, previous[0] = now == previous[0], now
            return now[2] if same else None

        return self.desktop.until(same_again, "the window's picture settles")

    def second_launch(self, what, link, env_extra):
        """Runs `parvola link` as a launcher would, with `env_extra` in its
        environment, traced for its connections; checks that it handed over
        and exited 0 without a connection to the compositor."""
        desktop = self.desktop
        self.launches += 1
        name = f"launch-{self.launches}"
        trace = os.path.join(desktop.dir, f"{name}.strace")
        env = {k: v for k, v in desktop.env.items() if k not in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")}
        env.update(env_extra)
        started = time.monotonic()
        process = desktop.start(name, [self.app, link], env, trace=trace)
        code = process.wait(timeout=WATCHDOG)
        seconds = time.monotonic() - started
        stderr = desktop.log(name).strip()
        self.check(code == 0 and stderr == "",
                   f"{what}: the second launch handed over and exited {code} after {seconds:.3f} s {stderr[:200]}")
        addresses = x11_session.connections(trace)
        wayland = os.path.join(desktop.runtime, desktop.env["WAYLAND_DISPLAY"])
        to_compositor = [a for a in addresses if wayland in a]
        self.check(not to_compositor and any("AF_UNIX" in a for a in addresses),
                   f"{what}: the second launch made no connection to the compositor "
                   f"(traced: {'; '.join(sorted(set(addresses)))[:300]})")
        return started

    def token(self, what):
        """A token as a launcher gets one for the user's click."""
        reply = self.desktop.run([self.token_tool, "parvola"])
        token = reply.stdout.decode().strip()
        self.check(reply.returncode == 0 and token,
                   f"{what}: the launcher got a token {token!r} {reply.stderr.decode().strip()}")
        return token

    def drawn(self, what):
        """Checks that the window shows the welcome page, read back from the
        compositor: waits for it, as a layout change reaches the screen only
        once every window in it has drawn itself anew."""
        seen = {}

        def welcome_page():
            image = self.desktop.pixels(self.view())
            width, height, rgb = image
            at = ((height - 3) * width + 2) * 3
            seen.update(size=f"{width}x{height}", corner=bytes(rgb[at:at + 3]).hex(), dark=dark_pixels(image),
                        colours=len(colours(image)))
            return seen["corner"] == bytes(BACKGROUND).hex() and seen["dark"] > 200 and seen["colours"] > 8

        try:
            self.desktop.until(welcome_page, "the window shows the welcome page")
            ok = True
        except AssertionError:
            ok = False
        self.check(ok, f"{what}: the welcome page is drawn ({seen.get('size')}, background #{seen.get('corner')}, "
                       f"{seen.get('dark')} pixels of text, {seen.get('colours')} colours)")

    def first_launch_without_token(self):
        """sway gives no new Parvola window the focus by itself (no_focus):
        a first launch that a launcher gave no token opens behind the
        browser, which keeps the focus once the window is drawn (the window
        asks for the focus, if at all, before its first picture). The user
        then closes it."""
        desktop, check = self.desktop, self.check
        self.instance = desktop.start("app-untokened", [self.app], desktop.env)
        desktop.until(self.view, "the application's window is in sway's tree")
        self.drawn("first launch without a token")
        check(desktop.focused_pid() == self.browser_pid,
              "first launch without a token: the browser keeps the focus (the negative control)")
        desktop.run(["swaymsg", f"[pid={self.view()['pid']}] kill"])
        code = self.instance.wait(timeout=WATCHDOG)
        check(code == 0, f"first launch without a token: closing the window quit it ({code})")

    def first_launch(self):
        """A first launch with a launcher's token: the window spends it when
        it is first shown, and gets the focus from the browser."""
        desktop, check = self.desktop, self.check
        token = self.token("first launch")
        started = time.monotonic()
        self.instance = desktop.start("app", [self.app], dict(desktop.env, XDG_ACTIVATION_TOKEN=token))
        view = desktop.until(self.view, "the application's window is in sway's tree")
        check(view["app_id"] == "parvola" and view["name"] == "Parvola",
              f"first launch: app id {view['app_id']!r} (parvola.desktop), title {view['name']!r}")
        try:
            desktop.until(lambda: desktop.focused_pid() == self.view()["pid"], "Parvola has the focus")
            check(True, f"first launch: its own token gave its window the focus "
                        f"{time.monotonic() - started:.3f} s after it started")
        except AssertionError as error:
            check(False, f"first launch: {error}")
        self.drawn("first launch")

    def open_browser(self):
        desktop = self.desktop
        self.browser = desktop.start("browser", [self.browser_binary], desktop.env)
        desktop.until(lambda: desktop.view_of(self.browser.pid), "the browser's window is in sway's tree")
        self.browser_pid = desktop.view_of(self.browser.pid)["pid"]
        desktop.until(lambda: desktop.focused_pid() == self.browser_pid, "the browser has the focus")
        self.check(True, "the browser opened and took the focus")

    def shows_new_page(self, what, before, started):
        """Waits until the window's top bar differs from `before`: the link's
        page is on show (the instance pushes the page before it asks for the
        focus, in the same connection, so the compositor has seen that
        request by then)."""
        try:
            self.desktop.until(lambda: self.top_bar() != before, "the window shows the link's page")
        except AssertionError as error:
            self.check(False, f"{what}: {error}")
            return
        try:
            self.desktop.until(lambda: dark_pixels(self.settled()) > 100, "the new top bar holds text")
            self.check(True, f"{what}: the window shows the link's page (its top bar changed and holds text) "
                             f"{time.monotonic() - started:.3f} s after the launch started")
        except AssertionError as error:
            self.check(False, f"{what}: {error}")

    def not_forwarded(self):
        desktop = self.desktop
        before = self.settled()
        started = self.second_launch("not forwarded", f"parvola://space/{uuid.uuid4()}", {})
        self.shows_new_page("not forwarded", before, started)
        self.check(desktop.focused_pid() == self.browser_pid,
                   "not forwarded: the browser keeps the focus while the window shows the link")

    def forwarded(self, variable):
        desktop = self.desktop
        desktop.run(["swaymsg", f"[pid={self.browser_pid}] focus"])
        desktop.until(lambda: desktop.focused_pid() == self.browser_pid, "the browser has the focus again")
        before = self.settled()
        token = self.token(variable)
        started = self.second_launch(variable, f"parvola://space/{uuid.uuid4()}", {variable: token})
        try:
            desktop.until(lambda: desktop.focused_pid() == self.view()["pid"], "Parvola has the focus")
            self.check(True, f"{variable}: the forwarded token gave Parvola the focus "
                             f"{time.monotonic() - started:.3f} s after the launch started")
        except AssertionError as error:
            self.check(False, f"{variable}: {error}")
        self.shows_new_page(variable, before, started)

    def run(self):
        desktop = self.desktop
        try:
            desktop.open()
            self.open_browser()
            self.first_launch_without_token()
            self.first_launch()
            desktop.run(["swaymsg", f"[pid={self.browser_pid}] focus"])
            self.not_forwarded()
            self.forwarded("XDG_ACTIVATION_TOKEN")
            self.forwarded("DESKTOP_STARTUP_ID")
            parvolas = [v for v in desktop.views() if v["app_id"] == "parvola"]
            self.check(len(parvolas) == 1 and self.instance.poll() is None,
                       f"one window after every launch ({len(parvolas)})")
            self.check("qt.qpa" not in desktop.log("app"),
                       "Qt's Wayland plugin said nothing wrong: " + desktop.log("app").strip()[:300])
        except AssertionError as error:
            self.check(False, str(error))
        finally:
            left = desktop.close()
            self.check(not left, f"nothing left running after the test: {left}")
            lines = [line for line in desktop.log("sway").splitlines() if "activation" in line.lower()]
            for line in lines[-10:]:
                print("   ", line.strip()[:240])
            if self.failures:
                print(f"logs kept in {desktop.dir}")
            else:
                shutil.rmtree(desktop.dir, ignore_errors=True)
        return 1 if self.failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--token", required=True)
    parser.add_argument("--browser", required=True)
    args = parser.parse_args()
    for tool in ("sway", "swaymsg", "grim", "dbus-daemon", "strace"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (scripts/setup.sh installs it)")
            return 77
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        print("skipped: Qt's Wayland plugin is not installed (scripts/setup.sh installs qt6-wayland)")
        return 77
    refusal = x11_session.strace_refusal()
    if refusal is not None:
        print(f"skipped: strace cannot trace the launches here: {refusal}")
        return 77
    x11_session.become_subreaper()
    return Test(args.app, args.token, args.browser).run()


if __name__ == "__main__":
    sys.exit(main())
