#!/usr/bin/env python3
"""The main window as assistive technology sees it, and as a keyboard user drives it.

Runs inside a private D-Bus session (dbus-run-session): starts the accessibility bus of
at-spi2-core there, starts the window program named on the command line (the real window,
its worker on a simulated brain; see ScreenReaderWindow.cpp) with the toolkit's bridge to
that bus, reads the window's accessible tree with pyatspi, and types with xdotool. Needs
DISPLAY only.
"""
import os
import re
import subprocess
import sys
import time

from gi.repository import Gio, GLib

DEVICES = ["Robot Brain", "Controller", "Motor", "Touch LED", "Color Sensor", "Gyro Sensor", "Distance Sensor"]
TITLE = "Oktu Kip Firmware Update 1.20"
CONNECT_HINT = "Connect the Robot Brain with its USB cable and turn it on."
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(condition, seconds, step=0.1):
    """The first true answer of condition within seconds, else its last answer."""
    end = time.monotonic() + seconds
    while True:
        answer = condition()
        if answer or time.monotonic() > end:
            return answer
        time.sleep(step)


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def owned():
        reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    if not wait_for(owned, 20):
        sys.exit("the accessibility bus did not start")
    return launcher


def one_line(text):
    return re.sub(r"\s+", " ", text or "").strip()


def walk(node, found):
    """Every showing accessible below node, as (object, role, name, description, states)."""
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING) and node.getRole() != pyatspi.ROLE_APPLICATION:
            return found
        found.append((node, node.getRoleName(), one_line(node.name), one_line(node.description), states))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, found)
    except GLib.Error:
        pass  # a window went away while it was read
    return found


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def names(tree, role):
    return [name for _, r, name, _, _ in tree if r == role]


def focused(tree):
    for node, role, name, _, states in tree:
        if states.contains(pyatspi.STATE_FOCUSED) and role != "frame" and role != "dialog":
            return role, name
    return None


def window_of(tree, title):
    return next((node for node, role, name, _, _ in tree if role in ("frame", "dialog") and name == title), None)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def press_tab(app, before):
    """Presses Tab and returns what has the focus once the bus has reported the move away from
    before (None when nothing took the focus within 5 s)."""
    key("Tab")
    return wait_for(lambda: (lambda now: now if now and now != before else None)(focused(walk(app, []))), 5)


def main():
    program = sys.argv[1]
    launcher = start_accessibility_bus()
    global pyatspi
    import pyatspi  # connects to the accessibility bus started above

    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    env["LD_PRELOAD"] = "libumockdev-preload.so.0"
    env["LANGUAGE"] = "en"
    window = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    try:
        app = wait_for(lambda: application(window.pid), 30)
        if not check(app is not None, "the window's program is on the accessibility bus"):
            return
        tree = wait_for(lambda: (lambda t: t if window_of(t, TITLE) else None)(walk(app, [])), 30) or []
        check(window_of(tree, TITLE) is not None, "a frame named " + TITLE)
        labels = names(tree, "label")
        for device in DEVICES:
            check(device + ": Not Connected" in labels, "the row's state is read with its device: " + device)
        buttons = names(tree, "push button")
        update_names = ["Update the " + device for device in DEVICES]
        for name in update_names:
            check(buttons.count(name) == 1, "one button named " + name)
        check("Update All Components" in buttons, "a button named Update All Components")
        check(CONNECT_HINT in labels, "the hint to connect the brain is read")

        window.stdin.write("attach\n")
        window.stdin.flush()
        changed = "Controller: Update Available ("

        # The bus reports the rows' new names and the hint's state in separate messages: the
        # state seen is the one once all of them have arrived.
        def attached():
            labels = names(walk(app, []), "label")
            done = any(n.startswith(changed) for n in labels) and "Robot Brain: Up to Date" in labels and \
                CONNECT_HINT not in labels
            return labels if done else None
        labels = wait_for(attached, 40) or names(walk(app, []), "label")
        check(any(n.startswith(changed) for n in labels), "after the brain is attached the controller's row reads "
              "Update Available: " + repr([n for n in labels if n.startswith("Controller")]))
        check("Robot Brain: Up to Date" in labels, "the brain's row reads Up to Date")
        check(CONNECT_HINT not in labels, "the hint to connect the brain has gone")

        # The keyboard alone: focus the window, then Tab round it.
        xid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(window.pid), "--name",
                              "^" + TITLE + "$"], capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", xid], check=True)
        order = []
        for _ in range(12):
            order.append(press_tab(app, order[-1] if order else focused(walk(app, []))))
        print("Tab order:", order, flush=True)
        reached = [name for role, name in filter(None, order)]
        expected = ["Blocko for OKTU", "Update the Controller", "Update All Components"]
        if "Choose a Source..." in buttons:  # no update source: the info bar above the rest
            expected.insert(0, "Choose a Source...")
        for name in expected:
            check(name in reached, "Tab reaches " + name)
        if all(name in reached for name in expected):
            first = reached.index(expected[0])
            cycle = reached[first:] + reached[:first]
            positions = [cycle.index(name) for name in expected]
            check(positions == sorted(positions), "in reading order")
            check(not any(n.startswith("Update the ") and n != "Update the Controller" for n in reached),
                  "Tab skips the Update buttons of rows with nothing to update")

        # Enter on the controller's button starts its update; Enter again does not stop it.
        target = ("push button", "Update the Controller")
        for _ in range(8):
            now = focused(walk(app, []))
            if now == target:
                break
            press_tab(app, now)
        if check(focused(walk(app, [])) == ("push button", "Update the Controller"), "the controller's button has focus"):
            key("Return")
            stop_button = lambda: "Stop After This Device" in names(walk(app, []), "push button")
            check(wait_for(lambda: window_of(walk(app, []), "Updating Firmware") and stop_button(), 20),
                  "Enter started the update: the progress window is up, with its Stop button")
            key("Return")
            summary = wait_for(lambda: window_of(walk(app, []), "Update Results"), 60)
            # The summary's headline tells whether that Enter pressed the Stop button: the
            # controller's write may end "unconfirmed" (the simulated controller keeps reporting
            # its old version), but Enter must not have stopped the run.
            labels = wait_for(lambda: [label for label in names(walk(app, []), "label")
                                       if label.startswith(("The update", "Not every update"))], 10) or []
            check(labels and not any("were stopped" in label for label in labels),
                  "the summary does not say the updates were stopped: " + repr(labels))
            if check(summary is not None, "the update ended with its summary"):
                key("Return")
                check(wait_for(lambda: window_of(walk(app, []), "Update Results") is None, 10),
                      "Enter answers the summary")
                # The keyboard is back in the main window, at the next thing to do: "Update All
                # Components" while something still needs an update (the simulated controller
                # keeps reporting its old version), else the environment choice.
                def back():
                    tree = walk(app, [])
                    frame = window_of(tree, TITLE)
                    update_all = next((states for _, role, name, _, states in tree
                                       if role == "push button" and name == "Update All Components"), None)
                    if frame is None or update_all is None or not frame.getState().contains(pyatspi.STATE_ACTIVE):
                        return False
                    expected = ("push button", "Update All Components") \
                        if update_all.contains(pyatspi.STATE_SENSITIVE) else ("radio button", "Blocko for OKTU")
                    return focused(tree) == expected
                check(wait_for(back, 10), "the keyboard is back in the main window: " + repr(focused(walk(app, []))))
    finally:
        if window.poll() is None:
            window.stdin.close()
            try:
                check(window.wait(30) == 0, "the window closed when asked")
            except subprocess.TimeoutExpired:
                window.kill()
                check(False, "the window closed when asked")
        launcher.terminate()
        launcher.wait()
    print("failed: " + "; ".join(failures) if failures else "every check passed", flush=True)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
