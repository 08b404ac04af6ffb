"""Drives corvane-update over AT-SPI on the real bus, as a user would.

  dialog.py hotplug CONTROL_FIFO   the update button is enabled with the
                                   keyboard there, disabled once the gadget
                                   pulls its cable, enabled again when it is back
  dialog.py update FILE            clicks the update button, chooses FILE,
                                   answers OK to the question and to the result

Prints what it saw, one line each; exits non-zero when something did not
happen in time."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def nodes(node):
    yield node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from nodes(child)


def application(seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_name() == "corvane-update" and app.get_child_count() > 0:
                return app
        time.sleep(0.2)
    raise SystemExit("FAIL: corvane-update is not on the accessibility bus")


def wait_for(find, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None
        if found:
            return found
        time.sleep(0.1)
    windows = []
    for app in (application(1),):
        for node in nodes(app):
            windows.append(node.get_role_name() + ' "' + (node.get_name() or "") + '"')
    raise SystemExit("FAIL: " + what + " within " + str(seconds) + " s; on the bus: " + "; ".join(windows[:60]))


def find(app, role, name=None, showing=True):
    for node in nodes(app):
        if node.get_role_name() != role:
            continue
        if name is not None and name not in (node.get_name() or ""):
            continue
        if showing and not node.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        return node
    return None


def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def update_button(app):
    return wait_for(lambda: find(app, "push button", "Update"), 30, "the update button showed")


def press(node):
    Atspi.Action.do_action(node, 0)


def hotplug(fifo):
    app = application()
    button = update_button(app)
    wait_for(lambda: enabled(button), 30, "the update button was enabled with the keyboard attached")
    print("enabled with the keyboard attached")
    with open(fifo, "w", encoding="ascii") as control:
        control.write("pull keyboard 4000\n")
    pulled = time.time()
    wait_for(lambda: not enabled(button), 10, "the update button was disabled after the cable came out")
    print("disabled %.1f s after the cable came out" % (time.time() - pulled))
    wait_for(lambda: enabled(button), 30, "the update button was enabled again after the keyboard came back")
    print("enabled again %.1f s after the pull (plugged back at 4.0 s)" % (time.time() - pulled))
    return 0


def alert_text(box):
    return " ".join(node.get_name() for node in nodes(box) if node.get_role_name() == "label" and node.get_name())


def answer_box(app, seconds, what):
    box = wait_for(lambda: find_box(app), seconds, what)
    text = alert_text(box)
    press(find(box, "push button", "OK"))
    wait_for(lambda: gone(box), 10, "the box closed")
    return text


def gone(node):
    try:
        return not node.get_state_set().contains(Atspi.StateType.SHOWING)
    except gi.repository.GLib.Error:
        return True


def other_window(app, role):
    # A showing window of the application (the main one has no such control) that holds `role`.
    for index in range(app.get_child_count()):
        window = app.get_child_at_index(index)
        if window is None:
            continue
        if window.get_state_set().contains(Atspi.StateType.SHOWING) and find(window, role) is not None:
            return window
    return None


def find_box(app):
    # A message box: a window of the application with an OK button (the main one has none).
    for index in range(app.get_child_count()):
        window = app.get_child_at_index(index)
        if window is None:
            continue
        if not window.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        if find(window, "push button", "OK") is not None:
            return window
    return None


def update(path):
    app = application()
    button = update_button(app)
    wait_for(lambda: enabled(button), 30, "the update button was enabled")
    press(button)
    chooser = wait_for(lambda: other_window(app, "text"), 20, "the file dialog opened")
    name = wait_for(lambda: find(chooser, "text"), 10, "the file name field")
    Atspi.EditableText.set_text_contents(name, path)
    accept = wait_for(lambda: find(chooser, "push button", "Open") or find(chooser, "push button", "Choose"), 10,
                      "the file dialog's Open button")
    wait_for(lambda: enabled(accept), 10, "the Open button was enabled")
    press(accept)
    print("chose " + path)
    print("asked: " + answer_box(app, 30, "the question before writing"))
    print("told: " + answer_box(app, 240, "the result of the update"))
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "hotplug":
        return hotplug(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == "update":
        return update(sys.argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
