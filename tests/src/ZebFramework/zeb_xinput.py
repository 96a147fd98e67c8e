#!/usr/bin/env python3
"""The ribbon framework's demo driven by real input in an X server of its own.

The demo builds its ribbon through the builder from a configuration naming command classes.
xdotool clicks a command, narrows the window until the "Tools" group is reduced, clicks the
group's page button, pins its pop-up, moves away and presses Esc; the demo's state file
(JSON, --state) is read back after each step. Screenshots go to --shots DIR when given.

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


def centre(rect):
    return rect["x"] + rect["w"] // 2, rect["y"] + rect["h"] // 2


class Session:
    def __init__(self, demo, shots, width):
        self.tmp = tempfile.mkdtemp(prefix="zeb-xinput-")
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
        args = [demo, "--width", str(width), "--height", "500", "--state", self.state_file]
        if shots:
            args += ["--shot-dir", shots]
        self.demo = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.wait(lambda s: s.get("groups"), "the demo window")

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

    def move(self, x, y):
        self.xdo("mousemove", "--sync", x, y)
        time.sleep(0.15)

    def click(self, rect):
        self.move(*centre(rect))
        self.xdo("click", 1)
        time.sleep(0.3)

    def key(self, name):
        self.xdo("key", name)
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


def group(state, title):
    return next(g for g in state["groups"] if g["title"] == title)


def button(buttons, name):
    return next(b["rect"] for b in buttons if b["name"] == name)


def check(condition, message):
    if not condition:
        raise Failure(message)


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
    parser = argparse.ArgumentParser()
    parser.add_argument("demo")
    parser.add_argument("--shots")
    args = parser.parse_args()
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("Xvfb or xdotool missing: skipped")
        return SKIP
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    failures = 0
    for name, width, scenario in (("wide", 1400, scenario_wide), ("reduced", 300, scenario_reduced)):
        s = Session(args.demo, args.shots, width)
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
