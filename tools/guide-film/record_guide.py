#!/usr/bin/python3
"""Records the guide film "guide_movie.gif" from the real application.

Starts Gridlift in a private Xvfb of the film's size (950 x 670, so frames are not scaled)
on the sample table document, drags an area over the table, converts it from the ribbon
and waits for the result, taking screenshots along the way; gif-join draws the pointer
into them and makes them into an animated GIF with the project's GIF writer.

The recorded films are kept in the sources (src/Gridlift/guide/) and the build copies them
into the program folder; run this again after a visible change, once as it is and once at
twice the size for high-density screens (QT_SCALE_FACTOR=2, same layout):

    tools/guide-film/record_guide.py --program-dir build/bin --sample build/samples/sample-table.pdf \\
        --out src/Gridlift/guide/guide_movie.gif
    tools/guide-film/record_guide.py --program-dir build/bin --sample build/samples/sample-table.pdf \\
        --out src/Gridlift/guide/guide_movie@2x.gif --scale 2
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "src", "Gridlift"))
sys.dont_write_bytecode = True
import gridlift_xinput as ui  # noqa: E402

WIDTH, HEIGHT = 950, 670
# The film shows where the workbook went: a plain folder rather than the session's own.
SAVE_DIR = "/tmp/Documents/Tables"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scale", type=int, default=1)
    args = parser.parse_args()
    scale = args.scale
    xshot = os.path.join(args.program_dir, "xshot")
    join = os.path.join(args.program_dir, "gif-join")
    frames_dir = tempfile.mkdtemp(prefix="guide-frames-", dir="/tmp")
    s = ui.Session(args.program_dir, xshot, frames_dir, width=WIDTH * scale, height=HEIGHT * scale,
                   scale=scale if scale > 1 else None)
    made_save_dir = not os.path.exists(os.path.dirname(SAVE_DIR))
    s.write_settings(["[Option]", "SavePath=" + SAVE_DIR, "[GUIDE]", "nextShow=false"])
    frames = []
    pointer = [WIDTH * 3 // 4, HEIGHT * 3 // 4]

    def frame(hold):
        name = "f%03d" % len(frames)
        s.shot(name)
        frames.append("%s:%d@%d,%d" % (os.path.join(frames_dir, name + ".png"), hold, *s.px(*pointer)))

    def glide(to, steps, hold=8, press=False):
        start = list(pointer)
        for i in range(1, steps + 1):
            pointer[0] = start[0] + (to[0] - start[0]) * i // steps
            pointer[1] = start[1] + (to[1] - start[1]) * i // steps
            s.xdo("mousemove", "--sync", *s.px(*pointer))
            time.sleep(0.05)
            frame(hold)

    try:
        s.start(args.sample)
        s.wait(lambda st: ui.page_list(st) == ["sample-table.pdf", "P-1"], "the opened document")
        st = s.wait(lambda st: ui.main_window(st)["viewer"]["page"]["w"] > 100 and st, "the shown page")
        s.xdo("mousemove", "--sync", *s.px(*pointer))
        time.sleep(0.3)
        frame(150)
        page = ui.main_window(st)["viewer"]["page"]
        start = (page["x"] + page["w"] * 3 // 100, page["y"] + page["h"] * 3 // 100)
        end = (page["x"] + page["w"] * 97 // 100, page["y"] + page["h"] * 97 // 100)
        glide(start, 4)
        frame(40)
        s.xdo("mousedown", 1)
        glide(end, 8, hold=10)
        s.xdo("mouseup", 1)
        time.sleep(0.3)
        frame(120)
        convert = ui.button(ui.main_window(s.state()), name="QuillActionForIdentByRect")["rect"]
        glide(ui.centre(convert), 5)
        time.sleep(0.3)
        frame(80)
        s.xdo("click", 1)
        s.wait(lambda st: ui.window_with_label(st, "%"), "the progress dialog", timeout=10)
        frame(80)
        s.wait(lambda st: ui.window_with_label(st, "Conversion completed."), "Conversion completed.", timeout=180)
        time.sleep(0.3)
        frame(400)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        result = subprocess.run([join, "--pointer-scale", str(scale), args.out, str(WIDTH * scale), str(HEIGHT * scale),
                                 "40", *frames], env=env, check=False)
        if result.returncode != 0:
            return 1
        print("guide film: %s, %d frames, %d bytes" % (args.out, len(frames), os.path.getsize(args.out)))
        return 0
    finally:
        s.close()
        shutil.rmtree(frames_dir, ignore_errors=True)
        if made_save_dir:
            shutil.rmtree(os.path.dirname(SAVE_DIR), ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
