"""A demo program in an X server of its own, driven by real input.

Session starts a private Xvfb, runs the demo in it with --state FILE (and --shot-dir DIR
when screenshots are wanted), moves the pointer, clicks, drags and types with xdotool, and
reads back the JSON state the demo writes.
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


def arguments():
    """The demo program and --shots DIR from the command line (DIR made if missing); exits
    with SKIP when Xvfb or xdotool is not installed."""
    parser = argparse.ArgumentParser()
    parser.add_argument("demo")
    parser.add_argument("--shots", help="folder for screenshots of the steps")
    args = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "xdotool") if not shutil.which(tool)]
    if missing:
        print("SKIP: %s not installed" % ", ".join(missing))
        sys.exit(SKIP)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    return args


def centre(rect):
    return rect["x"] + rect["w"] // 2, rect["y"] + rect["h"] // 2


def check(condition, message):
    if not condition:
        raise Failure(message)


def start_xvfb(screen):
    """A fresh Xvfb on a free display: (process, ":N")."""
    read_fd, write_fd = os.pipe()
    xvfb = None
    try:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        write_fd = None
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        return xvfb, ":" + number.decode().strip()
    except BaseException:
        if xvfb is not None:
            xvfb.kill()
        raise
    finally:
        os.close(read_fd)
        if write_fd is not None:
            os.close(write_fd)


def stop(proc, timeout=5):
    if proc is not None and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()


class XServer:
    """A private Xvfb and real input into it. Coordinates are in device-independent
    pixels; `scale` (the program's QT_SCALE_FACTOR) turns them into the screen's."""

    def __init__(self, screen="1600x900x24", scale=None):
        self.xvfb = None
        self.xvfb, display = start_xvfb(screen)
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        self.env.pop("QT_SCALE_FACTOR", None)
        if scale:
            self.env["QT_SCALE_FACTOR"] = str(scale)
        self.scale = float(scale) if scale else 1.0

    def close_server(self):
        stop(self.xvfb)

    # --- input ---
    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def px(self, *values):
        return [int(v * self.scale) for v in values]

    def move(self, x, y):
        self.xdo("mousemove", "--sync", *self.px(x, y))
        time.sleep(0.15)

    def click(self, rect, button=1, repeat=1):
        self.move(*centre(rect))
        self.xdo("click", "--repeat", repeat, "--delay", 80, button)
        time.sleep(0.3)

    def drag(self, start, end, steps=12):
        self.move(*start)
        self.xdo("mousedown", 1)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.xdo("mousemove", *self.px(x, y))
            time.sleep(0.03)
        self.xdo("mouseup", 1)
        time.sleep(0.3)

    def key(self, *keys):
        for k in keys:
            self.xdo("key", "--delay", 60, k)
            time.sleep(0.3)

    def type(self, text):
        self.xdo("type", "--delay", 20, text)
        time.sleep(0.2)


class Session(XServer):
    """Runs `command` + --state FILE under a fresh Xvfb and waits until `ready(state)` holds.

    `env` adds variables for the demo; QT_SCALE_FACTOR from the caller's environment is
    dropped so that only `env` sets it."""

    def __init__(self, command, ready, what="the demo window", screen="1600x900x24", shots=None,
                 env=None, prefix="xsession-"):
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.state_file = os.path.join(self.tmp, "state.json")
        self.shots = shots
        self.xvfb = self.demo = None
        try:
            XServer.__init__(self, screen)
            self.env.update(env or {})
            args = [*map(str, command), "--state", self.state_file]
            if shots:
                args += ["--shot-dir", shots]
            self.demo = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.wait(ready, what)
        except BaseException:
            self.close()
            raise

    def close(self):
        stop(self.demo)
        self.close_server()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- state ---
    def state(self):
        try:
            with open(self.state_file) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait(self, predicate, what, timeout=8.0):
        """The first state for which `predicate` holds; a state missing the keys it reads
        counts as not yet."""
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
        """Asks the demo for a screenshot named `name` and waits until it took it."""
        if not self.shots:
            return
        request = os.path.join(self.shots, "request")
        with open(request, "w") as f:
            f.write(name)
        deadline = time.time() + 5
        while os.path.exists(request) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.1)
