#!/usr/bin/env python3
"""The ribbon demo driven by real input in an X server of its own.

xdotool moves the pointer, clicks, drags and types in a private Xvfb; the demo reports its
state and the screen rectangles of its parts as JSON (--state), which this script reads
back after every step. Screenshots of the steps go to --shots DIR when given.

Exit code 77 (skipped) when Xvfb or xdotool is not installed.
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from xsession import Failure, Session, arguments, check  # noqa: E402


def start(demo, shots, scale=None, width=1400):
    return Session([demo, "--width", width, "--height", 700], lambda s: s.get("tabs"), screen="3000x1700x24",
                   shots=shots, env={"QT_SCALE_FACTOR": str(scale)} if scale else None, prefix="ribbon-xinput-")


def page(state, title):
    return next(p for p in state["pages"] if p["title"] == title)


def tab(state, title):
    return next(t["rect"] for t in state["tabs"] if t["title"] == title)


def group(state, page_title, title):
    return next(g for g in page(state, page_title)["groups"] if g["title"] == title)


def button(state, page_title, group_title, name):
    return next(b["rect"] for b in group(state, page_title, group_title)["buttons"] if b["name"] == name)


def scenario_tabs_and_commands(s):
    st = s.state()
    s.click(tab(st, "&Insert"))
    st = s.wait(lambda st: st["currentPage"] == "&Insert", "the Insert page after a click on its tab")
    s.click(button(st, "&Insert", "Illustrations", "Picture"))
    s.wait(lambda st: st["lastAction"] == "Picture", "the Picture command")
    s.click(tab(st, "&Home"))
    st = s.wait(lambda st: st["currentPage"] == "&Home", "the Home page again")
    s.click(st["quickAccess"][0]["rect"])
    s.wait(lambda st: st["lastAction"] == "Save", "the quick-access Save")
    s.shot("xinput-1400")


def scenario_resize_and_reduce(s):
    st = s.state()
    w = st["window"]
    check(not any(g["reduced"] for g in page(st, "&Home")["groups"]), "groups reduced at 1400 px")
    # Drag the right frame band to 600 px: live reduction from the right.
    s.drag((w["x"] + w["w"] - 2, w["y"] + 350), (w["x"] + 600 - 2, w["y"] + 350))
    st = s.wait(lambda st: abs(st["window"]["w"] - 600) <= 8, "the window dragged to 600 px")
    groups = page(st, "&Home")["groups"]
    reduced = [g["reduced"] for g in groups]
    check(reduced[-1] and not reduced[0], "at 600 px the right groups reduce first: %s" % reduced)
    check(reduced == sorted(reduced), "reduction goes from the right: %s" % reduced)
    check(st["pages"][0]["rect"]["w"] <= 600, "page wider than the window")
    s.shot("xinput-600")

    # A reduced group's button pops the group up under it; a command in it runs and closes it.
    editing = group(st, "&Home", "Editing")
    s.click(editing["reducedButton"])
    st = s.wait(lambda st: group(st, "&Home", "Editing")["popup"], "the Editing pop-up")
    popup = group(st, "&Home", "Editing")
    check(popup["rect"]["y"] >= editing["reducedButton"]["y"] + editing["reducedButton"]["h"] - 2,
          "pop-up not below its button")
    s.shot("xinput-reduced-popup")
    # Another reduced group's button, clicked while this pop-up is open, opens its own.
    styles = group(st, "&Home", "Styles")
    s.click(styles["reducedButton"])
    st = s.wait(lambda st: group(st, "&Home", "Styles")["popup"] and not group(st, "&Home", "Editing")["popup"],
                "the Styles pop-up in place of Editing")
    s.key("Escape")
    st = s.wait(lambda st: not group(st, "&Home", "Styles")["popup"], "Esc closes the pop-up")
    s.click(editing["reducedButton"])
    st = s.wait(lambda st: group(st, "&Home", "Editing")["popup"], "the Editing pop-up again")
    s.click(button(st, "&Home", "Editing", "Find"))
    s.wait(lambda st: st["lastAction"] == "Find" and not group(st, "&Home", "Editing")["popup"],
           "Find run from the pop-up, pop-up closed")

    # Widening restores every group.
    st = s.state()
    w = st["window"]
    s.drag((w["x"] + w["w"] - 2, w["y"] + 350), (w["x"] + 1400 - 2, w["y"] + 350))
    s.wait(lambda st: abs(st["window"]["w"] - 1400) <= 8 and not any(g["reduced"] for g in page(st, "&Home")["groups"]),
           "all groups restored at 1400 px")


def scenario_title_drag_and_maximise(s):
    st = s.state()
    w = st["window"]
    start = (w["x"] + 900, w["y"] + 14)
    s.drag(start, (start[0] + 60, start[1] + 45))
    st = s.wait(lambda st: st["window"]["x"] >= w["x"] + 50 and st["window"]["y"] >= w["y"] + 35,
                "the window moved by its title row")
    moved = st["window"]
    x, y = moved["x"] + 900, moved["y"] + 14
    s.xdo("mousemove", "--sync", x, y)
    s.xdo("click", "--repeat", 2, "--delay", 60, 1)
    st = s.wait(lambda st: st["window"]["maximized"], "double-click on the title row maximises")
    # Without a window manager the window keeps its place when maximised.
    s.xdo("mousemove", "--sync", st["window"]["x"] + 900, st["window"]["y"] + 14)
    s.xdo("click", "--repeat", 2, "--delay", 60, 1)
    s.wait(lambda st: not st["window"]["maximized"], "a second double-click restores")


def scenario_minimised_ribbon(s):
    st = s.state()
    s.click(tab(st, "&View"), repeat=2)
    st = s.wait(lambda st: st["minimized"], "double-click on a tab minimises")
    s.click(tab(st, "&Insert"))
    st = s.wait(lambda st: page(st, "&Insert")["visible"] and page(st, "&Insert")["popup"], "the Insert page dropped down")
    s.shot("xinput-minimised-dropdown")
    s.click(button(st, "&Insert", "Links", "Hyperlink"))
    s.wait(lambda st: st["lastAction"] == "Hyperlink" and not page(st, "&Insert")["visible"],
           "a command closes the dropped-down page")
    s.click(tab(st, "&Home"))
    s.wait(lambda st: page(st, "&Home")["visible"], "the Home page dropped down")
    # One click on another tab while a page is down drops that page down instead.
    s.click(tab(st, "&View"))
    s.wait(lambda st: page(st, "&View")["visible"] and not page(st, "&Home")["visible"], "View replaces Home")
    # A click on the tab of the page that is down closes it.
    s.click(tab(st, "&View"))
    s.wait(lambda st: not page(st, "&View")["visible"], "a second click on the tab closes its page")
    s.click(tab(st, "&Home"))
    s.wait(lambda st: page(st, "&Home")["visible"], "the Home page dropped down again")
    s.xdo("mousemove", "--sync", 700, 500)
    s.xdo("click", 1)
    s.wait(lambda st: not page(st, "&Home")["visible"], "a click outside closes the dropped-down page")
    s.key("ctrl+F1")
    s.wait(lambda st: not st["minimized"] and page(st, "&Home")["visible"], "Ctrl+F1 brings the ribbon back")


def scenario_backstage(s):
    st = s.state()
    s.click(st["systemButton"])
    st = s.wait(lambda st: st["backstage"] and st.get("backstageItems"), "the backstage")
    s.shot("xinput-backstage")
    item = next(i["rect"] for i in st["backstageItems"] if i["name"] == "Open")
    s.click(item)
    s.wait(lambda st: st["lastAction"] == "Open" and not st["backstage"], "Open from the backstage")
    s.click(s.state()["systemButton"])
    s.wait(lambda st: st["backstage"], "the backstage again")
    s.key("Escape")
    s.wait(lambda st: not st["backstage"], "Esc closes the backstage")


def scenario_menus(s):
    st = s.state()
    # The quick-access customise menu: unchecking an entry takes it off the bar.
    s.click(st["customizeButton"])
    s.wait(lambda st: st["activePopup"] == "QMenu", "the customise menu")
    s.key("Down", "Return")  # the first entry under the title: Save
    s.wait(lambda st: st["activePopup"] == "" and not st["quickAccess"][0]["rect"], "Save hidden from the bar")
    # The option area's menu button.
    s.click(s.state()["optionArea"][1])
    s.wait(lambda st: st["activePopup"] == "QMenu", "the Options menu")
    s.key("Down", "Return")
    s.wait(lambda st: st["lastAction"] == "BlueTheme" and st["activePopup"] == "", "a command from the Options menu")


def scenario_key_tips(s):
    s.xdo("mousemove", "--sync", 700, 500)
    s.key("alt")
    s.wait(lambda st: st["keyTipsShown"], "Alt shows key tips")
    s.shot("xinput-keytips")
    s.key("v")
    s.wait(lambda st: st["currentPage"] == "&View" and st["keyTipsShown"], "V opens the View page's tips")
    s.key("Escape", "Escape")
    s.wait(lambda st: not st["keyTipsShown"], "Esc twice leaves the key tips")
    s.key("F10", "h", "p")
    s.wait(lambda st: st["currentPage"] == "&Home" and st["lastAction"] == "Paste" and not st["keyTipsShown"],
           "F10, H, P runs Paste")


def main():
    args = arguments()
    scenarios = [scenario_tabs_and_commands, scenario_resize_and_reduce, scenario_title_drag_and_maximise,
                 scenario_minimised_ribbon, scenario_backstage, scenario_menus, scenario_key_tips]
    failures = 0
    session = start(args.demo, args.shots)
    try:
        for scenario in scenarios:
            try:
                scenario(session)
                print("PASS", scenario.__name__)
            except Failure as failure:
                failures += 1
                print("FAIL", scenario.__name__, "-", failure)
                session.close()
                session = start(args.demo, args.shots)
    finally:
        session.close()
    if args.shots:
        # Still pictures at the three sizes the kit is judged at.
        for name, width, scale in (("shot-1400", 1400, None), ("shot-600", 600, None), ("shot-1400-dpr2", 1400, 2)):
            s = start(args.demo, args.shots, scale=scale, width=width)
            try:
                time.sleep(0.8)
                s.shot(name)
            finally:
                s.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
