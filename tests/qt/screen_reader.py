"""Lists what a screen reader finds in corvane-update over AT-SPI: one line
per accessible object, indented by depth: role, name, description, and the
states that matter (focused, disabled, invisible). With --expect FILE, the
listing of the window must equal the file's lines (each test's expected
listing is kept beside it)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(name, seconds):
    end = time.time() + seconds
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_name() == name and app.get_child_count() > 0:
                return app
        time.sleep(0.2)
    return None


def line_of(node, depth):
    states = node.get_state_set()
    marks = []
    if states.contains(Atspi.StateType.FOCUSED):
        marks.append("focused")
    if not states.contains(Atspi.StateType.ENABLED):
        marks.append("disabled")
    if not states.contains(Atspi.StateType.SHOWING):
        marks.append("invisible")
    if states.contains(Atspi.StateType.CHECKED):
        marks.append("checked")
    text = "  " * depth + node.get_role_name() + ' "' + (node.get_name() or "").replace("\n", "\\n") + '"'
    description = node.get_description() or ""
    if description:
        text += ' description "' + description + '"'
    if marks:
        text += " [" + ", ".join(marks) + "]"
    return text


def listing(node, depth=0):
    lines = [line_of(node, depth)]
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            lines.extend(listing(child, depth + 1))
    return lines


def main():
    app = find_application("corvane-update", 30)
    if app is None:
        print("FAIL: corvane-update is not on the accessibility bus")
        return 1
    # The window; its controls take a moment to reach the bus after it shows.
    time.sleep(1.0)
    lines = []
    for index in range(app.get_child_count()):
        lines.extend(listing(app.get_child_at_index(index)))
    print("\n".join(lines))
    if len(sys.argv) > 2 and sys.argv[1] == "--expect":
        with open(sys.argv[2], encoding="utf-8") as expected_file:
            expected = [line.rstrip("\n") for line in expected_file if line.strip() and not line.startswith("#")]
        if lines != expected:
            print("FAIL: the listing differs from " + sys.argv[2])
            for want, got in zip(expected + [""] * len(lines), lines + [""] * len(expected)):
                if want != got:
                    print("  expected: " + want)
                    print("  actual:   " + got)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
