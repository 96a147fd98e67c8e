#!/usr/bin/python3
"""Start-up time of Gridlift: process start to the first painted page of the start file.

Runs the program N times in a private Xvfb (after one warm-up run, so the disk cache is
warm) with GRIDLIFT_STARTUP_TRACE=quit, and reports the median wall time from the
process start to the "first-page" mark, with the median of each start-up stage.
Goal: under 1.5 s.

    tools/startup-bench/startup_bench.py build/bin build/samples/sample-table.pdf [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The project's X session helpers (a private Xvfb) live with the tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "common"))
sys.dont_write_bytecode = True
import xsession  # noqa: E402

GOAL_MS = 1500.0


def start_xvfb():
    xvfb, display = xsession.start_xvfb("1400x900x24")
    return xvfb, display


def one_run(program, sample, env):
    begin = time.monotonic()
    proc = subprocess.Popen([program, sample], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    marks = {}
    wall = None
    for line in proc.stderr:
        parts = line.split()
        if len(parts) == 3 and parts[0] == "startup":
            marks[parts[1]] = float(parts[2])
            if parts[1] == "first-page":
                wall = (time.monotonic() - begin) * 1000.0
    proc.wait(timeout=30)
    if wall is None:
        raise SystemExit("no first-page mark; exit code %s" % proc.returncode)
    return wall, marks


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program = os.path.join(sys.argv[1], "Gridlift")
    sample = sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="gridlift-bench-", dir="/tmp")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               GRIDLIFT_STARTUP_TRACE="quit")
    env.pop("GRIDLIFT_SETTINGS_FILE", None)
    try:
        one_run(program, sample, env)  # warm-up: disk cache, font cache, settings file
        results = [one_run(program, sample, env) for _ in range(runs)]
    finally:
        xvfb.terminate()
        xvfb.wait()
    walls = [w for w, _ in results]
    print("start-up to first painted page, %d runs: median %.0f ms (min %.0f, max %.0f); goal < %.0f ms"
          % (runs, statistics.median(walls), min(walls), max(walls), GOAL_MS))
    stages = ["application", "can-run", "init-app", "main-form", "shown-with-plugin", "document-opened", "first-page"]
    previous = 0.0
    print("breakdown (median ms since main(), and the stage's own share):")
    for stage in stages:
        values = [m[stage] for _, m in results if stage in m]
        if not values:
            continue
        at = statistics.median(values)
        print("  %-18s %7.1f  (+%.1f)" % (stage, at, at - previous))
        previous = at
    in_main = statistics.median([m["first-page"] for _, m in results])
    print("  before main() (exec, dynamic linking): %.0f ms" % (statistics.median(walls) - in_main))
    return 0 if statistics.median(walls) < GOAL_MS else 1


if __name__ == "__main__":
    sys.exit(main())
