#!/usr/bin/python3
"""Screenshots of Gridlift's windows for a person to look at, taken under a private Xvfb
with real input: the guide, the main window with the document, the drawn area, the key
tips after Alt, the minimised ribbon (Ctrl+F1) with its page dropped down, the options
dialog (both pages) and the progress dialog while converting and when done.

    tools/xshot/gridlift_tour.py --program-dir build/bin --sample build/samples/sample-table.pdf \\
        --out /tmp/tour [--scale 2]

--scale sets QT_SCALE_FACTOR (the device-pixel ratio) on a screen that many times larger,
so the window keeps its 1400 x 900 layout.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "src", "Gridlift"))
sys.dont_write_bytecode = True
import gridlift_xinput as ui  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scale", type=float, default=1.0)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    scale = args.scale
    s = ui.Session(args.program_dir, os.path.join(args.program_dir, "xshot"), args.out,
                   width=int(1400 * scale), height=int(900 * scale), scale=scale if scale != 1.0 else None)
    s.write_settings(["[Option]", "SavePath=" + os.path.join(s.home, "tables"), "[GUIDE]", "nextShow=true"])
    try:
        # Without a start file the guide comes first.
        s.start()
        st = s.wait(lambda st: ui.dialog(st, "QuillGuideDialog") and st, "the guide", timeout=30)
        time.sleep(1.0)
        s.shot("guide")
        s.click(ui.button(ui.dialog(st, "QuillGuideDialog"), text="Try now")["rect"])
        s.wait(lambda st: not any(w["class"] == "QuillGuideDialog" for w in st["windows"]) and st, "the guide to go")

        # The document, handed over by a second start.
        ui.subprocess.run([os.path.join(args.program_dir, "Gridlift"), args.sample], env=s.env,
                          stdout=ui.subprocess.DEVNULL, stderr=ui.subprocess.DEVNULL, timeout=30)
        s.wait(lambda st: ui.page_list(st) == [os.path.basename(args.sample), "P-1"], "the document")
        s.wait(lambda st: ui.main_window(st)["viewer"]["page"]["w"] > 100, "the shown page")
        s.move(1300, 850)
        s.shot("main-window")
        ui.draw_area(s)
        s.shot("drawn-area")

        # Key tips after Alt; Escape takes them away.
        s.key("alt")
        time.sleep(0.5)
        s.shot("key-tips")
        s.key("Escape", "Escape")

        # The minimised ribbon, then its page dropped down from the tab.
        s.key("ctrl+F1")
        time.sleep(0.5)
        s.shot("ribbon-minimised")
        s.click({"x": 30, "y": 43, "w": 1, "h": 1})
        time.sleep(0.5)
        s.shot("ribbon-minimised-dropped")
        s.key("Escape")
        s.key("ctrl+F1")

        # Options, both pages.
        s.click(ui.button(ui.main_window(s.state()), name="QuillActionForOption")["rect"])
        st = s.wait(lambda st: ui.dialog(st, "QuillOptionDialog") and st, "the options dialog")
        s.shot("options-language")
        save_item = next(i for i in ui.dialog(st, "QuillOptionDialog")["trees"][0] if i["text"] == "Save As")
        s.click(save_item["rect"])
        s.shot("options-save")
        s.click(ui.button(ui.dialog(s.state(), "QuillOptionDialog"), text="Cancel")["rect"])

        # A conversion: the waiting page, then the result (Escape took the area away).
        ui.draw_area(s)
        s.click(ui.button(ui.main_window(s.state()), name="QuillActionForIdentByRect")["rect"])
        s.wait(lambda st: ui.window_with_label(st, "%"), "the progress dialog", timeout=10)
        s.shot("progress-waiting")
        s.wait(lambda st: ui.window_with_label(st, "Conversion completed."), "Conversion completed.", timeout=180)
        s.shot("progress-completed")
        print("screenshots in %s" % args.out)
        return 0
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(main())
