#!/usr/bin/python3
"""The whole application as a screen reader meets it, through AT-SPI.

    accessibility_test.py PARVOLA_BINARY

Starts a private X server (Xvfb, on a display it picks itself) and a private
D-Bus session (dbus-run-session, which starts the accessibility bus on
demand), runs the real application there with Qt's AT-SPI bridge switched on,
and walks its accessible tree with pyatspi as Orca would: the window, the
page, the texts, the top bar title (a heading), the busy progress bar and
its name, the "Home" button and its press action, and where the keyboard
focus is after each page change; that no text is read twice and that no
hidden object of no size hangs in a page; and, moving the pointer and
clicking as a person does (xdotool), a long title's tooltip and the
description's context menu.
Links reach the running application as the desktop hands them over: a second
launch with the link.

Exits 0 when every check holds, 1 on a failed check, 77 (skipped) only when
a tool it needs is not installed (scripts/setup.sh installs them all).
Everything it starts it stops again, and it uses its own runtime and
temporary directories, so it never meets another instance or another run.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
DEADLINE = 60.0  # seconds; only catches a hang, the checks never wait that long
INNER = "PARVOLA_ACCESSIBILITY_INNER"

WELCOME = "Welcome to Parvola\nUse a direct link to join a space"


def skip(why: str) -> int:
    print(f"SKIPPED: {why}; scripts/setup.sh installs it", file=sys.stderr)
    return SKIPPED


def missing_tool() -> str:
    """The first tool this test needs that is not installed, or ''."""
    for tool in ("Xvfb", "dbus-run-session", "xdotool"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    if not any(os.path.exists(p) for p in ("/usr/libexec/at-spi-bus-launcher",
                                            "/usr/lib/at-spi2-core/at-spi-bus-launcher")):
        return "at-spi2-core (the accessibility bus) is not installed"
    try:
        import gi  # noqa: F401
        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401
    except (ImportError, ValueError) as error:
        return f"python3-pyatspi cannot be loaded ({error})"
    return ""


def start_xvfb(env: dict) -> tuple:
    """An Xvfb on a display number it chooses; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def outer(app: str) -> int:
    why = missing_tool()
    if why:
        return skip(why)
    work = tempfile.mkdtemp(prefix="parvola-a11y-")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, TMPDIR=work, LC_ALL="C.UTF-8")
    server = None
    try:
        server, display = start_xvfb(env)
        env["DISPLAY"] = display
        env[INNER] = "1"
        # The bus daemon and what it starts (the accessibility bus and its
        # registry) inherit this environment, the display included. Those
        # services leave in their own time once the bus has gone: the reaper
        # waits for them, and ends them if they stay.
        reaper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "reaper.py")
        return subprocess.run([sys.executable, reaper, "--", "dbus-run-session", "--",
                               sys.executable, os.path.abspath(__file__), app],
                              env=env, timeout=10 * DEADLINE).returncode
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


class Failed(Exception):
    pass


def inner(app: str) -> int:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop(INNER)
    log_path = os.path.join(os.environ["TMPDIR"], "parvola.log")
    log = open(log_path, "w")
    process = subprocess.Popen([app, "parvola://space/abc-123"], env=env, stdout=log, stderr=log)
    failures = []

    def check(condition: bool, what: str) -> None:
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    # What took the keyboard focus, in order, as a screen reader hears of it:
    # a popup menu is no child of the application, only its items' focus
    # tells of it.
    focus_events = []

    def on_focus(event):
        if event.detail1:
            focus_events.append(event.source)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

    def until(condition, what: str):
        """Polls `condition` until it gives something truthy; fails after
        DEADLINE. The application updates its tree in its own time; events
        are taken in meanwhile."""
        end = time.monotonic() + DEADLINE
        while True:
            result = condition()
            if result:
                return result
            if process.poll() is not None:
                raise Failed(f"the application exited ({process.returncode}) while waiting for {what}")
            if time.monotonic() > end:
                raise Failed(f"timed out waiting for {what}")
            time.sleep(0.05)
            while GLib.MainContext.default().iteration(False):
                pass

    def hand_over(*arguments: str) -> None:
        """A later launch, as the desktop runs it: it hands over and exits."""
        launch = subprocess.run([app, *arguments], env=env, stdout=log, stderr=log, timeout=DEADLINE)
        check(launch.returncode == 0, f"a second launch with {list(arguments)} handed over and exited")

    def descendants(node):
        """The subtree under `node`, depth first. The tree changes while it
        is walked (a page goes, another comes): what has gone is left out."""
        yield node
        try:
            count = node.childCount
        except Exception:  # an object that has just gone
            return
        for i in range(count):
            try:
                child = node[i]
            except Exception:
                continue
            if child is not None:
                yield from descendants(child)

    def showing(node) -> bool:
        try:
            return node.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def find(root, role, name=None, *, predicate=None):
        for node in descendants(root):
            try:
                if node.getRole() != role or not showing(node):
                    continue
            except Exception:
                continue
            if name is not None and node.name != name:
                continue
            if predicate is not None and not predicate(node):
                continue
            return node
        return None

    def our_application():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            candidate = desktop[i]
            if candidate is not None and candidate.get_process_id() == process.pid:
                # Read every property afresh: nothing here listens for the
                # change events that keep a cache current.
                candidate.set_cache_mask(Atspi.Cache.NONE)
                return candidate
        return None

    def focused(root):
        for node in descendants(root):
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    return node
            except Exception:
                continue
        return None

    def page_named(window, name):
        return find(window, pyatspi.ROLE_PANEL, name)

    def extents(node):
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def no_hidden_objects(page, what: str) -> None:
        """Nothing in the page that a screen reader would find but nobody
        sees: every object shows and has a size."""
        hidden = []
        for node in descendants(page):
            try:
                box = extents(node)
                if not showing(node) or box.width <= 0 or box.height <= 0:
                    hidden.append(f"{node.getRoleName()} {node.name!r} {box.width}x{box.height}")
            except Exception:  # an object that has just gone
                continue
        check(not hidden, f"{what}: no hidden objects of no size (found {hidden})")

    def pointer(*arguments: str) -> None:
        subprocess.run(["xdotool", *arguments], env=env, check=True, timeout=DEADLINE)

    def centre(node) -> tuple:
        box = extents(node)
        return box.x + box.width // 2, box.y + box.height // 2

    def focus_inside(window, page, what: str) -> None:
        node = until(lambda: focused(window), f"a focused object on {what}")
        inside = any(n == node for n in descendants(page))
        check(inside, f"{what}: the keyboard focus is inside the new page "
                      f"(on a {node.getRoleName()} named {node.name!r})")

    try:
        application = until(our_application, "the application on the accessibility bus")
        window = until(lambda: find(application, pyatspi.ROLE_FRAME, "Parvola"), "a frame named Parvola")
        check(window.getRole() == pyatspi.ROLE_FRAME, "the window is a frame")
        check(window.name == "Parvola", "the window is named Parvola")
        # A launch without a link brings the window forward (and gives it the
        # keyboard, as there is no window manager here).
        hand_over()
        until(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), "the window to become active")

        # The space page.
        space = until(lambda: page_named(window, "Space: abc-123"), "the space page named by its title")
        check(find(space, pyatspi.ROLE_HEADING, "Space: abc-123") is not None,
              "space page: the top bar title is a heading")
        bar = find(space, pyatspi.ROLE_PROGRESS_BAR)
        check(bar is not None, "space page: a progress bar")
        if bar is not None:
            check(bar.getState().contains(pyatspi.STATE_BUSY), "space page: the progress bar is busy")
            check(bar.name == "Loading", f"space page: the progress bar is named Loading (it is {bar.name!r})")
        focus_inside(window, space, "space page")
        no_hidden_objects(space, "space page")

        # Another space: the same page, updated in place.
        long_title = "Space: " + "x" * 300
        hand_over("parvola://space/" + "x" * 300)
        space = until(lambda: page_named(window, long_title), "the space page with a long title")
        title = find(space, pyatspi.ROLE_HEADING, long_title)
        check(title is not None, "long title: the whole title is the top bar heading's accessible name")
        if title is not None:
            check(title.description == "",
                  f"long title: read once, its tooltip not again as its description ({title.description[:20]!r}…)")
            # The pointer rests on the title: its tooltip says the whole title,
            # in lines no wider than a tooltip's maximum and within the screen.
            pointer("mousemove", *map(str, centre(title)))
            pointer("mousemove_relative", "--", "3", "1")
            tip = until(lambda: find(application, pyatspi.ROLE_TOOL_TIP), "the long title's tooltip")
            check(tip.name == long_title, f"long title: the tooltip reads the whole title ({tip.name[:20]!r}…)")
            box = extents(tip)
            check(box.width <= 200, f"long title: the tooltip is at most 200 px wide (it is {box.width})")
            check(0 <= box.x and box.x + box.width <= 1280 and 0 <= box.y and box.y + box.height <= 800,
                  f"long title: the tooltip is on the screen (at {box.x},{box.y}, {box.width}x{box.height})")
            pointer("mousemove", "1279", "799")

        # The error page.
        hand_over("parvola:/nowhere")
        error = until(lambda: page_named(window, "Page Not Found"), "the error page named Page Not Found")
        check(find(error, pyatspi.ROLE_HEADING, "Page Not Found") is not None,
              "error page: the top bar title is a heading")
        description = "RouteError: no routes for location: /nowhere"

        def is_description(node):
            try:
                return node.queryText().getText(0, -1) == description
            except NotImplementedError:
                return False

        text = None
        for node in descendants(error):
            if showing(node) and (node.name == description or
                                  (node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_LABEL) and is_description(node))):
                text = node
                break
        check(text is not None, "error page: the description is there to read")
        home = find(error, pyatspi.ROLE_PUSH_BUTTON, "Home")
        check(home is not None, "error page: a button named Home")
        focus_inside(window, error, "error page")
        no_hidden_objects(error, "error page")
        if text is not None:
            check(text.childCount == 0, f"error page: the description is one text ({text.childCount} children)")

        if text is not None:
            # Tab moves the keyboard focus into the description, which takes it
            # for selection and is not editable.
            subprocess.run(["xdotool", "key", "Tab"], env=env, check=True, timeout=DEADLINE)
            until(lambda: text.getState().contains(pyatspi.STATE_FOCUSED), "the description to take the focus")
            states = text.getState()
            check(not states.contains(pyatspi.STATE_EDITABLE), "error page: the description is not editable")
            check(states.contains(pyatspi.STATE_SELECTABLE_TEXT) or states.contains(pyatspi.STATE_FOCUSABLE),
                  "error page: the description takes the focus for selection")

            # Its context menu, opened with the pointer on the selected text
            # and walked with the keyboard: Qt's US English entries in rows of
            # 48 px; Escape closes it.
            focus_events.clear()
            pointer("mousemove", *map(str, centre(text)))
            pointer("click", "3")
            pointer("key", "Down")

            def focused_menu_item():
                for node in reversed(focus_events):
                    try:
                        if node.getRole() == pyatspi.ROLE_MENU_ITEM:
                            return node
                    except Exception:
                        continue
                return None

            item = until(focused_menu_item, "a row of the description's context menu to take the focus")
            menu = item.parent
            check(menu is not None and menu.getRole() in (pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_MENU),
                  "context menu: the row is in a menu")
            items = [node for node in descendants(menu) if node.getRole() == pyatspi.ROLE_MENU_ITEM]

            def label(node) -> str:  # Qt names a row by its label and shortcut: "Copy\tCtrl+C"
                return node.name.split("\t")[0].replace("&", "")

            names = [label(node) for node in items]
            check(names == ["Copy", "Select All"], f"context menu: Copy and Select All ({names})")
            heights = sorted({extents(node).height for node in items})
            check(heights == [48], f"context menu: rows of 48 px (they are {heights})")
            check(label(item) == "Copy", f"context menu: Down goes to Copy (it went to {item.name!r})")
            pointer("key", "Escape")
            until(lambda: not showing(menu), "the context menu to close")

        if home is not None:
            action = home.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            check("Press" in names, f"Home offers the press action (it offers {names})")
            if "Press" in names:
                action.doAction(names.index("Press"))
                welcome = until(lambda: page_named(window, "Welcome to Parvola"),
                                "the home page after pressing Home through AT-SPI")
                check(find(welcome, pyatspi.ROLE_LABEL, WELCOME) is not None, "home page: the welcome text")
                check(page_named(window, "Page Not Found") is None, "home page: the error page has gone")
                focus_inside(window, welcome, "home page")
    except Failed as error:
        failures.append(str(error))
        print("FAIL " + str(error))
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        log.close()

    if failures:
        with open(log_path) as output:
            print("--- the application's output:\n" + output.read(), file=sys.stderr)
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    return 0


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    app = os.path.abspath(sys.argv[1])
    return inner(app) if os.environ.get(INNER) == "1" else outer(app)


if __name__ == "__main__":
    sys.exit(main())
