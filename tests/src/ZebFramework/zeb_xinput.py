#!/usr/bin/env python3
"""The ribbon framework's demo driven by real input in an X server of its own.

The demo builds its ribbon through the builder from a configuration naming command classes.
xdotool clicks a command, narrows the window until the "Tools" group is reduced, clicks the
group's page button, pins its pop-up, moves away and presses Esc; the demo's state file
(JSON, --state) is read back after each step. Screenshots go to --shots DIR when given.

Exit code 77 (skipped) when Xvfb or xdotool is not installed.
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from xsession import Failure, Session, arguments, check  # noqa: E402


def start(demo, shots, width):
    return Session([demo, "--width", width, "--height", 500], lambda s: s.get("groups"), shots=shots,
                   prefix="zeb-xinput-")


def group(state, title):
    return next(g for g in state["groups"] if g["title"] == title)


def button(buttons, name):
    return next(b["rect"] for b in buttons if b["name"] == name)


def scenario_wide(s):
    st = s.state()
    check(st["placed"] == 15, "commands placed from the configuration: %s" % st["placed"])
    check("QuickAccessBar" not in st["pages"], "a reserved name became a page")
    tools = group(st, "Tools")
    check(not tools["reduced"], "Tools reduced at 1400 px")
    s.click(button(group(st, "File")["buttons"], "DemoOpen"))
    s.wait(lambda st: st["lastCommand"] == "DemoOpen" and st["runs"] == 1, "DemoOpen run by a click")
    # The title strip of Tools opens its pop-up group with the pop-up-only commands.
    s.click(tools["popup"]["strip"])
    st = s.wait(lambda st: group(st, "Tools")["popup"]["visible"], "the Tools pop-up from its title strip")
    popup = group(st, "Tools")["popup"]
    check(popup["rect"]["y"] >= tools["rect"]["y"] + tools["rect"]["h"], "the pop-up group is not below its group")
    check(popup["pin"], "no pin on the pop-up group")
    s.shot("zeb-popup-group")
    s.click(button(group(st, "Tools")["popup"]["buttons"], "DemoSettings"))
    s.wait(lambda st: st["lastCommand"] == "DemoSettings", "DemoSettings run from the pop-up")
    s.move(700, 700)
    s.wait(lambda st: not group(st, "Tools")["popup"]["visible"], "the unpinned pop-up hidden after the pointer left")
    s.shot("zeb-1400")


def scenario_reduced(s):
    st = s.wait(lambda st: group(st, "Tools")["reduced"] and group(st, "Tools").get("reducedButton"),
                "Tools reduced at the narrow width")
    s.shot("zeb-narrow")
    s.click(group(st, "Tools")["reducedButton"])
    st = s.wait(lambda st: group(st, "Tools")["popup"].get("reducedWidget", {}).get("visible"),
                "the reduced group's window after a click on its page button")
    widget = group(st, "Tools")["popup"]["reducedWidget"]
    reduced_button = group(st, "Tools")["reducedButton"]
    check(widget["pin"], "no pin on the reduced group's window")
    names = [b["name"] for b in widget["buttons"]]
    check(names[:2] == ["DemoFind", "DemoReplace"] and "DemoSettings" in names and "DemoExport" in names,
          "commands of the reduced window: %s" % names)
    check(widget["rect"]["y"] >= reduced_button["y"], "the window is not below its button")
    s.shot("zeb-reduced-popup")

    # A command in the unpinned window runs and closes it.
    s.click(button(widget["buttons"], "DemoReplace"))
    st = s.wait(lambda st: st["lastCommand"] == "DemoReplace"
                and not group(st, "Tools")["popup"]["reducedWidget"]["visible"],
                "DemoReplace run from the reduced window, window closed")

    # Again, now pinned: moving away and running a command leave it open; Esc closes it.
    s.click(group(st, "Tools")["reducedButton"])
    st = s.wait(lambda st: group(st, "Tools")["popup"]["reducedWidget"]["visible"], "the reduced window again")
    s.click(group(st, "Tools")["popup"]["reducedWidget"]["pin"])
    st = s.wait(lambda st: group(st, "Tools")["popup"]["reducedWidget"]["locked"], "the pin pressed")
    s.move(300, 450)
    time.sleep(1.0)
    st = s.state()
    check(group(st, "Tools")["popup"]["reducedWidget"]["visible"], "the pinned window hid when the pointer left")
    s.shot("zeb-reduced-pinned")
    s.click(button(group(st, "Tools")["popup"]["reducedWidget"]["buttons"], "DemoExport"))
    st = s.wait(lambda st: st["lastCommand"] == "DemoExport", "DemoExport run from the pinned window")
    check(group(st, "Tools")["popup"]["reducedWidget"]["visible"], "the pinned window closed on a command")
    s.key("Escape")
    s.wait(lambda st: not group(st, "Tools")["popup"]["reducedWidget"]["visible"], "Esc closing the pinned window")


def main():
    args = arguments()
    failures = 0
    for name, width, scenario in (("wide", 1400, scenario_wide), ("reduced", 300, scenario_reduced)):
        s = start(args.demo, args.shots, width)
        try:
            scenario(s)
            print("PASS", name)
        except Failure as e:
            failures += 1
            print("FAIL", name, e)
        finally:
            s.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
