#!/usr/bin/python3
"""Parvola under Wayland: its window under Qt's Wayland plugin, the hand-over
of a link, and a forwarded xdg-activation token that brings the window to
the front, under a real compositor (sway, headless, with
`focus_on_window_activation focus`).

    front_wayland_test.py --probe PATH --token PATH --app PATH

sway does not run as root: run as root, the test runs the compositor and
every client as a system user of its own (parvola-wayland-test, made on the
first run and kept). Everything runs in a private runtime directory with a
session bus of its own, and is ended by process id at the end.

  1. the application (--app) shows its window (app id "parvola", title
     "Parvola"), a second launch hands a link over and exits 0, and the one
     window stays;
  2. a running instance (the activation probe, --probe) and a "browser" (a
     second probe) that took the focus after it;
  3. not forwarded: bring_to_front() with no token leaves the browser
     focused (Qt has no token to use for a window without the focus);
  4. forwarded: a launcher's token (--token asks the compositor for one)
     handed over as XDG_ACTIVATION_TOKEN gives the instance the focus;
  5. the same with the token in DESKTOP_STARTUP_ID, as GLib launchers pass it.

Exits 0 when every check passed, 77 when sway or Qt's Wayland plugin is
not installed.
"""

import argparse
import glob
import json
import os
import pwd
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_session import WATCHDOG, alive, children_of  # noqa: E402

USER = "parvola-wayland-test"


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

    def log_path(self, name):
        return os.path.join(self.dir, f"{name}.log")

    def log(self, name):
        try:
            with open(self.log_path(name), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def start(self, name, argv, env, **kwargs):
        log = open(self.log_path(name), "wb")
        process = subprocess.Popen(self.as_user + argv, env=env, stdout=kwargs.pop("stdout", log), stderr=log,
                                   stdin=kwargs.pop("stdin", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def run(self, argv, env=None):
        return subprocess.run(self.as_user + argv, env=env or self.env, capture_output=True, text=True,
                              timeout=WATCHDOG)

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
        read_end, write_end = os.pipe()
        self.start("bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}"],
                   self.env, pass_fds=(write_end,))
        os.close(write_end)
        address = b""
        while not address.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], WATCHDOG)
            chunk = os.read(read_end, 256) if ready else b""
            if not chunk:
                raise RuntimeError("the session bus did not start: " + self.log("bus")[-500:])
            address += chunk
        os.close(read_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()

        config = os.path.join(self.dir, "sway.config")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 resolution 1280x800\n"
                      "focus_on_window_activation focus\n"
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
        """Every view in sway's tree: (pid, app_id, name, focused, rect)."""
        reply = self.run(["swaymsg", "-t", "get_tree", "--raw"])
        if reply.returncode != 0:
            return []
        found, todo = [], [json.loads(reply.stdout)]
        while todo:
            node = todo.pop()
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append((node["pid"], node.get("app_id"), node.get("name"), node.get("focused"), node.get("rect")))
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def focused_pid(self):
        return next((pid for pid, _, _, focused, _ in self.views() if focused), None)

    def close(self):
        tops = [p.pid for p in self.processes if p.poll() is None]
        everything = children_of([p.pid for p in self.processes]) + tops
        for pid in reversed(everything):
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and any(alive(pid) for pid in everything):
            for process in self.processes:
                process.poll()
            time.sleep(0.05)
        for pid in everything:
            if alive(pid):
                os.kill(pid, 9)
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        return [pid for pid in everything if alive(pid)]


class Probe:
    def __init__(self, desktop, probe, name):
        self.desktop = desktop
        self.process = desktop.start(name, [probe], desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.output = b""
        self.until_said("ready")
        # Under setpriv the probe is a child of the process started.
        self.pid = desktop.until(lambda: self.find_pid(), f"{name}'s window is in sway's tree")

    def find_pid(self):
        candidates = {self.process.pid, *children_of([self.process.pid])}
        return next((pid for pid, _, _, _, _ in self.desktop.views() if pid in candidates), None)

    def said(self, word):
        try:
            chunk = self.process.stdout.read()
        except BlockingIOError:
            chunk = None
        if chunk:
            self.output += chunk
        if self.process.poll() is not None and not chunk:
            raise AssertionError(f"a probe exited with {self.process.returncode}: {self.output!r}")
        return any(line.split(b" ")[0] == word.encode() for line in self.output.splitlines())

    def until_said(self, word):
        self.desktop.until(lambda: self.said(word), f"a probe says {word}")

    def activate(self, startup_id=None, token=None):
        self.output = b""
        self.process.stdin.write(f"activate {startup_id or '-'} {token or '-'}\n".encode())
        self.process.stdin.flush()
        self.until_said("activated")


def run(probe, token_tool, app):
    desktop = Desktop()
    failures = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        if not condition:
            failures.append(what)

    try:
        desktop.open()

        # 1. The application under Qt's Wayland plugin, and the hand-over.
        first = desktop.start("app", [app], desktop.env)
        candidates = lambda: {first.pid, *children_of([first.pid])}  # noqa: E731
        view = desktop.until(lambda: next((v for v in desktop.views() if v[0] in candidates()), None),
                             "the application's window is in sway's tree")
        check(view[1] == "parvola" and view[2] == "Parvola",
              f"application: app id {view[1]!r} (parvola.desktop), title {view[2]!r}")
        check(view[4]["width"] > 0 and view[4]["height"] > 0 and view[3],
              f"application: its window is mapped {view[4]['width']}x{view[4]['height']} with the focus")
        second = desktop.run([app, "parvola://space/0b4fb5b0-6f3c-4bd6-9d3c-0b2d1b7c1a11"])
        check(second.returncode == 0, f"application: a second launch handed its link over and exited "
                                      f"{second.returncode} {second.stderr.strip()[:200]}")
        parvolas = [v for v in desktop.views() if v[1] == "parvola"]
        check(len(parvolas) == 1 and first.poll() is None, f"application: still one window ({len(parvolas)})")
        check("qt.qpa" not in desktop.log("app"), "application: Qt's Wayland plugin said nothing wrong: "
                                                  + desktop.log("app").strip()[:300])
        first.terminate()
        first.wait(timeout=WATCHDOG)

        # 2. An instance, and a browser that took the focus after it.
        instance = Probe(desktop, probe, "instance")
        desktop.until(lambda: desktop.focused_pid() == instance.pid, "the new instance has the focus")
        browser = Probe(desktop, probe, "browser")
        desktop.until(lambda: desktop.focused_pid() == browser.pid, "the browser has the focus")

        # 3. Not forwarded.
        instance.activate()
        # Let the compositor see whatever the instance sent: a round trip of
        # another client after the instance has flushed its requests.
        desktop.run(["swaymsg", "-t", "get_version"])
        check(desktop.focused_pid() == browser.pid, "not forwarded: the browser keeps the focus")

        for how in ("XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"):
            desktop.run(["swaymsg", f"[pid={browser.pid}] focus"])
            desktop.until(lambda: desktop.focused_pid() == browser.pid, "the browser has the focus again")
            reply = desktop.run([token_tool, "parvola"])
            token = reply.stdout.strip()
            check(reply.returncode == 0 and token, f"{how}: the launcher got a token {token!r} {reply.stderr.strip()}")
            started = time.monotonic()
            if how == "XDG_ACTIVATION_TOKEN":
                instance.activate(token=token)
            else:
                instance.activate(startup_id=token)
            try:
                desktop.until(lambda: desktop.focused_pid() == instance.pid, "the instance has the focus")
                check(True, f"{how}: the forwarded token gave the instance the focus "
                            f"after {time.monotonic() - started:.3f} s")
            except AssertionError as error:
                check(False, f"{how}: {error}")
    except AssertionError as error:
        check(False, str(error))
    finally:
        left = desktop.close()
        if left:
            failures.append(f"processes still running: {left}")
            print(f"FAIL  processes still running after the test: {left}")
        lines = [line for line in desktop.log("sway").splitlines() if "activation" in line.lower()]
        for line in lines[-10:]:
            print("   ", line.strip()[:240])
        if failures:
            print(f"logs kept in {desktop.dir}")
        else:
            shutil.rmtree(desktop.dir, ignore_errors=True)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--token", required=True)
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    for tool in ("sway", "swaymsg", "dbus-daemon"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (scripts/setup.sh installs it)")
            return 77
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        print("skipped: Qt's Wayland plugin is not installed (scripts/setup.sh installs qt6-wayland)")
        return 77
    return run(args.probe, args.token, args.app)


if __name__ == "__main__":
    sys.exit(main())
