#!/usr/bin/python3
"""Gridlift as a user meets it: a private Xvfb, real input through xdotool.

Starts Gridlift on the sample table document, drags an identification area over
the page in the viewer, converts from the ribbon and from the viewer's context
menu, waits for "Conversion completed.", closes the dialog and reads the filed
workbook with openpyxl. Then: the options dialog changes the save folder, a
second start hands its file to the running one, a damaged document is refused
with a message, a document dragged from another program (drag-source, real XDND)
is dropped on the window and opens, and a conversion is cancelled. Last, with an
unreachable recognition service, a conversion ends on the error page and files nothing. With --shots, screenshots of the
steps are saved there. Exit code 77 (skip) without Xvfb or xdotool.
"""
import argparse
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
sys.dont_write_bytecode = True
from xsession import SKIP, Failure, XServer, centre, stop  # noqa: E402


class Session(XServer):
    """Gridlift itself in the private X server, with a home of its own; its state comes
    from the UI probe (GRIDLIFT_UI_PROBE)."""

    def __init__(self, program_dir, xshot, shots, width=1400, height=900, scale=None):
        self.program_dir = program_dir
        self.xshot = xshot
        self.shots = shots
        self.app = None
        # A short folder: the instance socket lives in it and socket paths are short.
        self.home = tempfile.mkdtemp(prefix="gridlift-xinput-", dir="/tmp")
        self.probe = os.path.join(self.home, "probe.json")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        try:
            XServer.__init__(self, "%dx%dx24" % (width, height), scale)
        except BaseException:
            shutil.rmtree(self.home, ignore_errors=True)
            raise
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        GRIDLIFT_UI_PROBE=self.probe)
        self.env.pop("GRIDLIFT_SETTINGS_FILE", None)
        self.settings = os.path.join(self.home, ".config", "Gridlift", "Gridlift.ini")

    def write_settings(self, lines):
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        with open(self.settings, "w") as f:
            f.write("\n".join(lines) + "\n")

    def start(self, *args):
        self.app = subprocess.Popen([os.path.join(self.program_dir, "Gridlift"), *args], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return self.app

    def close(self):
        stop(self.app, timeout=10)
        self.close_server()
        shutil.rmtree(self.home, ignore_errors=True)

    def drag(self, start, end, steps=15):
        XServer.drag(self, start, end, steps)

    # --- state ---
    def state(self):
        try:
            with open(self.probe) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait(self, predicate, what, timeout=20.0):
        deadline = time.time() + timeout
        last = {}
        while time.time() < deadline:
            if self.app and self.app.poll() is not None:
                raise Failure("Gridlift exited (%s) while waiting for %s: %s"
                              % (self.app.returncode, what, self.app.stderr.read().decode()[-2000:]))
            last = self.state()
            try:
                result = predicate(last) if last else None
                if result:
                    return result
            except (KeyError, IndexError, TypeError, StopIteration):
                pass
            time.sleep(0.15)
        raise Failure("timed out waiting for %s; last state: %s" % (what, json.dumps(last)[:3000]))

    def shot(self, name):
        if not self.shots:
            return
        time.sleep(0.3)
        subprocess.run([self.xshot, os.path.join(self.shots, name + ".png")], env=self.env, check=False,
                       stderr=subprocess.DEVNULL)


# --- what the probe reports ---
def main_window(state):
    return next(w for w in state["windows"] if w["class"] == "QuillMainForm")


def window_with_label(state, text):
    return next(w for w in state["windows"] if any(text in l for l in w["labels"]))


def dialog(state, cls):
    return next(w for w in state["windows"] if w["class"] == cls)


def button(window, name=None, text=None, tip=None):
    for b in window["buttons"]:
        if (name is None or b["name"] == name) and (text is None or b["text"] == text) \
                and (tip is None or b["tip"] == tip):
            return b
    raise KeyError("no button %s/%s/%s" % (name, text, tip))


def page_list(state):
    return [i["text"] for i in main_window(state)["trees"][0]]


def workbooks(folder):
    return sorted(glob.glob(os.path.join(folder, "*.xlsx")))


def read_cells(path):
    from openpyxl import load_workbook
    book = load_workbook(path, read_only=True)
    sheets = []
    for ws in book.worksheets:
        sheets.append([[("" if c is None else str(c)) for c in row] for row in ws.iter_rows(values_only=True)])
    return sheets


EXPECTED_ROWS = [
    ["Item", "Quantity", "Unit price", "Total"],
    ["Paper", "12", "4.50", "54.00"],
    ["Pencils", "30", "0.80", "24.00"],
    ["Folders", "8", "2.25", "18.00"],
    ["Staples", "5", "1.90", "9.50"],
    ["Envelopes", "40", "0.15", "6.00"],
]


def normalise(value):
    # A number cell may come back as 4.5 for "4.50" and 12 for "12": compare as numbers then.
    try:
        return "%.2f" % float(value)
    except ValueError:
        return value.strip()


def check_table(sheet, where):
    rows = [[normalise(c) for c in row if c != ""] for row in sheet]
    rows = [r for r in rows if r]
    expected = [[normalise(c) for c in row] for row in EXPECTED_ROWS]
    if rows != expected:
        raise Failure("%s holds %s, expected %s" % (where, rows, expected))


def descendants(root):
    """The processes below root, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    out, todo = [], [root]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def hold_reader(root, timeout=10.0):
    """Stops the recognition helper the program starts, once it runs; returns its pid or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for pid in descendants(root):
            try:
                with open("/proc/%d/comm" % pid) as f:
                    name = f.read().strip()
            except OSError:
                continue
            if name.startswith("gridlift-recogn"):
                try:
                    os.kill(pid, signal.SIGSTOP)
                    return pid
                except OSError:
                    return None
        time.sleep(0.002)
    return None


class ReaderHold:
    """hold_reader on a thread of its own, started before the click that starts the helper."""

    def __init__(self, root):
        self.pid = None
        self.thread = threading.Thread(target=lambda: setattr(self, "pid", hold_reader(root)), daemon=True)
        self.thread.start()

    def result(self):
        self.thread.join()
        return self.pid


def release_reader(pid):
    if pid is not None:
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass


def draw_area(s):
    st = s.wait(lambda st: main_window(st)["viewer"]["page"]["w"] > 100 and st, "the shown page")
    page = main_window(st)["viewer"]["page"]
    start = (page["x"] + page["w"] * 3 // 100, page["y"] + page["h"] * 3 // 100)
    end = (page["x"] + page["w"] * 97 // 100, page["y"] + page["h"] * 97 // 100)
    before = main_window(st)["viewer"]["items"]
    s.drag(start, end)
    s.wait(lambda st: main_window(st)["viewer"]["items"] > before or (before > 1 and st), "the drawn area")
    return (start[0] + end[0]) // 2, (start[1] + end[1]) // 2


def convert_and_close(s, shots_prefix):
    s.wait(lambda st: window_with_label(st, "%"), "the progress dialog", timeout=10)
    s.shot(shots_prefix + "-progress")
    st = s.wait(lambda st: window_with_label(st, "Conversion completed.") and st, "Conversion completed.",
                timeout=180)
    s.shot(shots_prefix + "-completed")
    done = window_with_label(st, "Conversion completed.")
    s.click(button(done, tip="Close")["rect"])
    s.wait(lambda st: not any("Conversion completed." in l for w in st["windows"] for l in w["labels"]) and st,
           "the dialog to close")


def drop_document(s, path):
    """Drags `path` from a drag-source window onto the viewer with the pointer held down
    (the X drag-and-drop protocol between two programs) and waits until it is open."""
    viewer = main_window(s.state())["viewer"]["page"]
    source = subprocess.Popen([os.path.join(s.program_dir, "drag-source"), path, "20", "700"], env=s.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        time.sleep(1.0)
        s.move(20 + 80, 700 + 30)
        s.xdo("mousedown", 1)
        time.sleep(0.3)
        target = centre(viewer)
        for i in range(1, 11):
            s.xdo("mousemove", *s.px(100 + (target[0] - 100) * i // 10, 730 + (target[1] - 730) * i // 10))
            time.sleep(0.08)
        time.sleep(0.3)
        s.xdo("mouseup", 1)
        out, _ = source.communicate(timeout=15)
    finally:
        stop(source)
    if "drop: copy" not in out:
        raise Failure("the drag source saw no drop: %r" % out)
    name = os.path.basename(path)
    s.wait(lambda st: page_list(st) == [name, "P-1"], "the dropped document")


def run(args):
    s = Session(args.program_dir, args.xshot, args.shots)
    save_dir = os.path.join(s.home, "tables")
    other_dir = os.path.join(s.home, "other tables")
    s.write_settings(["[Option]", "SavePath=" + save_dir, "[GUIDE]", "nextShow=false"])
    try:
        # 1. Start with a start file; the page list names it and page 1 is shown.
        s.start(args.sample)
        s.wait(lambda st: page_list(st) == ["sample-table.pdf", "P-1"], "the opened document")
        s.wait(lambda st: button(main_window(st), name="QuillActionForIdentByRect")["enabled"], "an enabled Convert")
        s.shot("01-main-window")

        # 2. Drag an area over the table, convert from the ribbon.
        inside = draw_area(s)
        s.shot("02-drawn-area")
        s.click(button(main_window(s.state()), name="QuillActionForIdentByRect")["rect"])
        convert_and_close(s, "03")
        books = workbooks(save_dir)
        if [os.path.basename(b) for b in books] != ["sample-table.xlsx"]:
            raise Failure("filed workbooks: %s" % books)
        sheets = read_cells(books[0])
        check_table(sheets[-1], "the filed workbook")
        print("ribbon conversion: %s, %d sheet(s), table as expected" % (books[0], len(sheets)))

        # 3. The viewer's context menu converts again: the sheet joins the same workbook.
        s.click({"x": inside[0], "y": inside[1], "w": 1, "h": 1}, button=3)
        st = s.wait(lambda st: next(w for w in st["windows"] if w.get("menu")) and st, "the context menu")
        s.shot("04-context-menu")
        menu = next(w for w in st["windows"] if w.get("menu"))
        s.click(menu["menu"][0]["rect"])
        convert_and_close(s, "05")
        sheets = read_cells(workbooks(save_dir)[0])
        if len(sheets) != 2:
            raise Failure("after the second conversion the workbook has %d sheets" % len(sheets))
        check_table(sheets[-1], "the merged sheet")
        print("context-menu conversion: merged as sheet 2, table as expected")

        # 4. Options: the Save As page takes another folder; OK stores it.
        s.click(button(main_window(s.state()), name="QuillActionForOption")["rect"])
        st = s.wait(lambda st: dialog(st, "QuillOptionDialog") and st, "the options dialog")
        s.shot("06-options-language")
        save_item = next(i for i in dialog(st, "QuillOptionDialog")["trees"][0] if i["text"] == "Save As")
        s.click(save_item["rect"])
        st = s.wait(lambda st: dialog(st, "QuillOptionDialog")["edits"] and st, "the save page")
        edit = dialog(st, "QuillOptionDialog")["edits"][0]
        s.click(edit["rect"])
        s.key("ctrl+a")
        s.type(other_dir)
        s.shot("07-options-save")
        s.click(button(dialog(s.state(), "QuillOptionDialog"), text="OK")["rect"])
        s.wait(lambda st: not any(w["class"] == "QuillOptionDialog" for w in st["windows"]) and st,
               "the options dialog to close")
        with open(s.settings) as f:
            stored = f.read()
        if "SavePath=" + other_dir not in stored:
            raise Failure("the save folder was not stored: %s" % stored)
        print("options: save folder changed to %s" % other_dir)

        # 5. A second start hands its file over and ends; the running one opens it.
        picture = os.path.join(args.program_dir, "images", "product", "app.png")
        second = subprocess.run([os.path.join(args.program_dir, "Gridlift"), picture], env=s.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
        if second.returncode == 0:
            raise Failure("the second start ran a window of its own")
        s.wait(lambda st: page_list(st) == ["app.png", "P-1"], "the handed-over picture")
        log = os.path.join(s.home, ".local", "share", "Gridlift", "Gridlift.log")
        with open(log, errors="replace") as f:
            if "Filed" not in f.read():
                raise Failure("the second start emptied the running instance's log %s" % log)
        s.shot("08-handed-over")
        print("second start: handed app.png over and ended with %d" % second.returncode)

        # 6. A damaged document is refused with a message; the window stays.
        damaged = os.path.join(s.home, "damaged.pdf")
        with open(damaged, "wb") as f:
            f.write(b"%PDF-1.7\nthis is no PDF\n")
        subprocess.run([os.path.join(args.program_dir, "Gridlift"), damaged], env=s.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        st = s.wait(lambda st: window_with_label(st, "cannot be opened") and st, "the refusal message")
        s.shot("09-damaged-document")
        notice = window_with_label(st, "cannot be opened")
        ok = next(b for b in notice["buttons"] if b["text"] in ("OK", "&OK", "Close") or b["tip"] == "Close")
        s.click(ok["rect"])
        s.wait(lambda st: not any(any("cannot be opened" in l for l in w["labels"]) for w in st["windows"]) and st,
               "the message to close")
        print("damaged document: refused with a message")

        # 7. A document dragged from another program and dropped on the viewer opens.
        dropped = os.path.join(s.home, "dropped-table.pdf")
        shutil.copyfile(args.sample, dropped)
        drop_document(s, dropped)
        s.shot("10-dropped-document")
        print("drop: %s opened from a real drag and drop" % os.path.basename(dropped))

        # 8. Cancel during a conversion: the dialog goes, nothing is filed. A conversion
        # that ends before the click lands (a loaded machine) is closed and tried again.
        s.xdo("key", "Escape")
        subprocess.run([os.path.join(args.program_dir, "Gridlift"), args.sample], env=s.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        s.wait(lambda st: page_list(st) == ["sample-table.pdf", "P-1"], "the sample again")
        draw_area(s)
        for attempt in range(3):
            before = workbooks(other_dir)
            book_sizes = [os.path.getsize(b) for b in before]
            # A conversion of the sample ends in well under a second: its reading helper is
            # held (as a slow machine would hold it) so that the click lands while it runs.
            holder = ReaderHold(s.app.pid)
            s.click(button(main_window(s.state()), name="QuillActionForIdentByRect")["rect"])
            held = holder.result()
            st = s.wait(lambda st: window_with_label(st, "%") and st, "the progress dialog", timeout=10)
            waiting = window_with_label(st, "%")
            cancel = button(waiting, name="btnCancel")["rect"]
            s.xdo("mousemove", "--sync", *s.px(*centre(cancel)))
            # At 100 % the workbook is filed already: too late for a cancel to mean anything.
            if any("100%" in l for l in window_with_label(s.state(), "%")["labels"]):
                s.wait(lambda st: window_with_label(st, "Conversion completed."), "Conversion completed.", timeout=60)
                s.click(button(window_with_label(s.state(), "Conversion completed."), tip="Close")["rect"])
                s.wait(lambda st: not any(any("Conversion completed." in l for l in w["labels"])
                                          for w in st["windows"]) and st, "the dialog to close")
                release_reader(held)
                continue
            s.xdo("click", 1)
            st = s.wait(lambda st: (not any(any("%" in l for l in w["labels"]) for w in st["windows"])) and st,
                        "the waiting page to go after Cancel", timeout=60)
            completed = next((w for w in st["windows"] if any("Conversion completed." in l for l in w["labels"])), None)
            if completed:
                s.click(button(completed, tip="Close")["rect"])
                s.wait(lambda st: not any(any("Conversion completed." in l for l in w["labels"])
                                          for w in st["windows"]) and st, "the dialog to close")
                release_reader(held)
                continue
            time.sleep(1.5)
            release_reader(held)
            after = workbooks(other_dir)
            if after != before or [os.path.getsize(b) for b in after] != book_sizes:
                raise Failure("a cancelled conversion filed a workbook: %s -> %s" % (before, after))
            if s.app.poll() is not None:
                raise Failure("Gridlift ended after the cancel")
            print("cancel: dialog closed, nothing filed (attempt %d)" % (attempt + 1))
            break
        else:
            raise Failure("every conversion ended before its Cancel landed")
    finally:
        s.close()
    failed_conversion(args)
    return 0


def failed_conversion(args):
    s = Session(args.program_dir, args.xshot, args.shots)
    save_dir = os.path.join(s.home, "tables")
    # Nothing listens on the discard port: every request to the service is refused.
    s.write_settings(["[Option]", "SavePath=" + save_dir, "[GUIDE]", "nextShow=false",
                      "[Service]", "RecognitionEndpoint=https://127.0.0.1:9/"])
    try:
        s.start(args.sample)
        s.wait(lambda st: page_list(st) == ["sample-table.pdf", "P-1"], "the opened document")
        draw_area(s)
        s.click(button(main_window(s.state()), name="QuillActionForIdentByRect")["rect"])
        st = s.wait(lambda st: window_with_label(st, "Conversion failed") and st, "the error page", timeout=90)
        s.shot("11-error-page")
        if any(any("Conversion completed." in l for l in w["labels"]) for w in st["windows"]):
            raise Failure("a failed conversion also reported success")
        if workbooks(save_dir):
            raise Failure("a failed conversion filed %s" % workbooks(save_dir))
        s.click(button(window_with_label(st, "Conversion failed"), text="Close")["rect"])
        s.wait(lambda st: not any(any("Conversion failed" in l for l in w["labels"]) for w in st["windows"]) and st,
               "the error page to close")
        print("unreachable service: error page, nothing filed")
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--xshot", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--shots", help="folder for screenshots of the steps")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return SKIP
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    try:
        return run(args)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1


if __name__ == "__main__":
    sys.exit(main())
