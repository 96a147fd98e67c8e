#!/usr/bin/python3
"""Records the guide film "guide_movie.gif" from the real application.

Starts Gridlift in a private Xvfb on the sample table document, drags an area over the
table, converts it from the ribbon and closes the result, taking screenshots along the
way; gif-join makes them into a 950 x 670 GIF with the project's GIF writer.

    tools/guide-film/record_guide.py --program-dir build/bin --sample build/samples/sample-table.pdf \
        --out build/bin/images/product/guide_movie.gif
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "src", "Gridlift"))
import gridlift_xinput as ui  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    xshot = os.path.join(args.program_dir, "xshot")
    join = os.path.join(args.program_dir, "gif-join")
    frames_dir = tempfile.mkdtemp(prefix="guide-frames-", dir="/tmp")
    s = ui.Session(args.program_dir, xshot, frames_dir, width=1400, height=900)
    s.write_settings(["[Option]", "SavePath=" + os.path.join(s.home, "tables"), "[GUIDE]", "nextShow=false"])
    frames = []

    def frame(hold=None):
        name = "f%03d" % len(frames)
        s.shot(name)
        path = os.path.join(frames_dir, name + ".png")
        frames.append(path + (":%d" % hold if hold else ""))

    try:
        s.start(args.sample)
        s.wait(lambda st: ui.page_list(st) == ["sample-table.pdf", "P-1"], "the opened document")
        st = s.wait(lambda st: ui.main_window(st)["viewer"]["page"]["w"] > 100 and st, "the shown page")
        frame(150)
        page = ui.main_window(st)["viewer"]["page"]
        start = (page["x"] + page["w"] * 3 // 100, page["y"] + page["h"] * 3 // 100)
        end = (page["x"] + page["w"] * 97 // 100, page["y"] + page["h"] * 97 // 100)
        s.xdo("mousemove", "--sync", *start)
        s.xdo("mousedown", 1)
        steps = 8
        for i in range(1, steps + 1):
            s.xdo("mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.05)
            frame(25)
        s.xdo("mouseup", 1)
        time.sleep(0.3)
        frame(120)
        convert = ui.button(ui.main_window(s.state()), name="QuillActionForIdentByRect")["rect"]
        s.xdo("mousemove", "--sync", *ui.centre(convert))
        time.sleep(0.3)
        frame(80)
        s.xdo("click", 1)
        s.wait(lambda st: ui.window_with_label(st, "%"), "the progress dialog", timeout=10)
        frame(60)
        s.wait(lambda st: ui.window_with_label(st, "Conversion completed."), "Conversion completed.", timeout=180)
        frame(300)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        result = subprocess.run([join, args.out, "950", "670", "40", *frames], env=env, check=False)
        if result.returncode != 0:
            return 1
        print("guide film: %s, %d frames" % (args.out, len(frames)))
        return 0
    finally:
        s.close()
        shutil.rmtree(frames_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
