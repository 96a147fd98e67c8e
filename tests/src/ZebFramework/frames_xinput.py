#!/usr/bin/env python3
"""The frames demo driven by real input in an X server of its own.

Two document children sit one above the other; xdotool clicks into each. The active child's
frames must be active and their pages on the ribbon, the other child's frames inactive and
their pages gone. Screenshots at 1400 and 800 px width go to --shots DIR when given.

Exit code 77 (skipped) when Xvfb or xdotool is not installed.
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from xsession import Failure, Session, arguments  # noqa: E402


def start(demo, shots, width):
    return Session([demo, "--width", width, "--height", 700],
                   lambda s: len(s["children"]) == 2 and all(c["rect"] for c in s["children"]), "two children",
                   shots=shots, prefix="frames-xinput-")


def child(state, title):
    return next(c for c in state["children"] if c["title"] == title)


def activate(s, title, page, item):
    rect = child(s.state(), title)["rect"]
    # Into the child's content, below its title bar.
    s.click(rect)

    def switched(st):
        me = child(st, title)
        others = [c for c in st["children"] if c["title"] != title]
        return (st["activeChild"] == title and me["active"] and me["itemActive"] and me["item"] == item
                and page in st["pages"] and "Home" in st["pages"]
                and all(not o["active"] and not o["itemActive"] for o in others))
    st = s.wait(switched, "child %s active with page %s" % (title, page))
    return st


def scenario(s, width):
    st = activate(s, "Sheets", "Sheets", "workspace|Sheet")
    if "Document" in st["pages"]:
        raise Failure("the inactive child's page stayed on the ribbon: %s" % st["pages"])
    st = activate(s, "Document", "Document", "workspace|PDF")
    if "Sheets" in st["pages"]:
        raise Failure("the inactive child's page stayed on the ribbon: %s" % st["pages"])
    # A click on the page's tab shows the active child's commands.
    tab = next(t for t in st["tabs"] if t["text"] == "Document")
    s.click(tab["rect"])
    s.wait(lambda st: st["currentPage"] == "Document", "the Document page shown")
    s.shot("frames-%d" % width)
    st = activate(s, "Sheets", "Sheets", "workspace|Sheet")
    if st["pages"] != ["Home", "Sheets"]:
        raise Failure("pages after switching back: %s" % st["pages"])
    tab = next(t for t in st["tabs"] if t["text"] == "Sheets")
    s.click(tab["rect"])
    s.wait(lambda st: st["currentPage"] == "Sheets", "the Sheets page shown")
    s.shot("frames-%d-sheets" % width)


def main():
    args = arguments()
    for width in (1400, 800):
        s = start(args.demo, args.shots, width)
        try:
            scenario(s, width)
        except Failure as e:
            print("FAIL at %d px: %s" % (width, e))
            return 1
        finally:
            s.close()
    print("frames demo: switching children switches the active frames and their pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
