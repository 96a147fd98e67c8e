#!/usr/bin/env python3
"""The frames demo driven by real input in an X server of its own.

Two document children sit one above the other; xdotool clicks into each. The active child's
frames must be active and their pages on the ribbon, the other child's frames inactive and
their pages gone. Screenshots at 1400 and 800 px width go to --shots DIR when given.

Exit code 77 (skipped) when Xvfb or xdotool is not installed.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Failure(Exception):
    pass


class Session:
    def __init__(self, demo, shots, width):
        self.tmp = tempfile.mkdtemp(prefix="frames-xinput-")
        self.state_file = os.path.join(self.tmp, "state.json")
        self.shots = shots
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), QT_QPA_PLATFORM="xcb")
        self.env.pop("QT_SCALE_FACTOR", None)
        args = [demo, "--width", str(width), "--height", "700", "--state", self.state_file]
        if shots:
            args += ["--shot-dir", shots]
        self.demo = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.wait(lambda s: len(s["children"]) == 2 and all(c["rect"] for c in s["children"]), "two children")

    def close(self):
        for proc in (self.demo, self.xvfb):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def click_at(self, x, y):
        self.xdo("mousemove", "--sync", x, y)
        time.sleep(0.15)
        self.xdo("click", 1)
        time.sleep(0.3)

    def state(self):
        try:
            with open(self.state_file) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait(self, predicate, what, timeout=8.0):
        deadline = time.time() + timeout
        last = {}
        while time.time() < deadline:
            if self.demo.poll() is not None:
                raise Failure("the demo exited while waiting for %s: %s"
                              % (what, self.demo.stderr.read().decode()[-2000:]))
            last = self.state()
            try:
                if last and predicate(last):
                    return last
            except (KeyError, IndexError, TypeError):
                pass
            time.sleep(0.1)
        raise Failure("timed out waiting for %s; last state: %s" % (what, json.dumps(last)[:2000]))

    def shot(self, name):
        if not self.shots:
            return
        request = os.path.join(self.shots, "request")
        with open(request, "w") as f:
            f.write(name)
        deadline = time.time() + 5
        while os.path.exists(request) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.1)


def child(state, title):
    return next(c for c in state["children"] if c["title"] == title)


def activate(s, title, page, item):
    rect = child(s.state(), title)["rect"]
    # Into the child's content, below its title bar.
    s.click_at(rect["x"] + rect["w"] // 2, rect["y"] + rect["h"] // 2)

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
    s.click_at(tab["rect"]["x"] + tab["rect"]["w"] // 2, tab["rect"]["y"] + tab["rect"]["h"] // 2)
    s.wait(lambda st: st["currentPage"] == "Document", "the Document page shown")
    s.shot("frames-%d" % width)
    st = activate(s, "Sheets", "Sheets", "workspace|Sheet")
    if st["pages"] != ["Home", "Sheets"]:
        raise Failure("pages after switching back: %s" % st["pages"])
    tab = next(t for t in st["tabs"] if t["text"] == "Sheets")
    s.click_at(tab["rect"]["x"] + tab["rect"]["w"] // 2, tab["rect"]["y"] + tab["rect"]["h"] // 2)
    s.wait(lambda st: st["currentPage"] == "Sheets", "the Sheets page shown")
    s.shot("frames-%d-sheets" % width)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("demo")
    parser.add_argument("--shots")
    args = parser.parse_args()
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("Xvfb or xdotool missing: skipped")
        return SKIP
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    for width in (1400, 800):
        s = Session(args.demo, args.shots, width)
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
