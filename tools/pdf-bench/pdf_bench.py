#!/usr/bin/python3
"""One-table conversions of PDF areas as the user waits for them.

usage: pdf_bench.py [--runs N] [--cores 12-15] [--one-core 15] [--cases ID,ID|all]
                    [--program-dir build/bin] [--compare OTHER/bin] [--manifest DIR] [--no-peer]

Each case of MANIFEST.tsv (document, page, area) is converted by a whole
gridlift-convert process into a fresh save folder, pinned to the given cores;
where a PDF table extractor of Python is installed (pdfplumber), a whole process
of it extracts the same area and writes it as a workbook too, each run paired
with ours (ours, theirs, ours, theirs); --compare times another build's converter
in the same pairs (an earlier state, say). Medians of the wall times, the largest
resident size of each side, and the stages of our conversion from its stage marks
(GRIDLIFT_STAGE_TRACE) are printed.
"""
import argparse, csv, os, resource, shutil, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
DEFAULT_CASES = "icdar-eu-001-t1,icdar-us-011a-t1,icdar-eu-027-t1,icdar-us-002-t1"

# (label, mark that ends it): the stages of one conversion in the order they happen.
STAGES = [
    ("process start, libraries", "convert-main"),
    ("application, settings", "settings-read"),
    ("document open", "document-open"),
    ("table detection", "tables-found"),
    ("area render", "area-rendered"),
    ("text layer", "text-layer-written"),
    ("JPEG encode", "picture-written"),
    ("helper start", "recognizer-main"),
    ("decode", "picture-decoded"),
    ("glyph measure", "glyphs-measured"),
    ("resample", "picture-scaled"),
    ("paper whitening", "paper-whitened"),
    ("speck removal", "specks-removed"),
    ("deskew", "picture-prepared"),
    ("layout", "layout-done"),
    ("wait for OCR models", "engine-ready"),
    ("OCR (sample) lines", "ocr-done"),
    ("workbook write", "workbook-written"),
    ("helper done", "recognizer-done"),
    ("helper exit", "recognizer-ended"),
    ("normaliser, filing", "filed"),
    ("exit", None),
]


def parse_cores(text):
    cores = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        cores.extend(range(int(a), int(b or a) + 1))
    return cores


TIME_TOOL = "/usr/bin/time"


def run_pinned(argv, cores, env=None):
    """Wall seconds (None on failure), the largest resident KiB of the process (from
    /usr/bin/time, whose child starts small; a child forked from here would count this
    interpreter's pages), and the monotonic start."""
    timed = os.access(TIME_TOOL, os.X_OK)
    peak_file = tempfile.mktemp(prefix="pdf-bench-peak-")
    if timed:
        argv = [TIME_TOOL, "-f", "%M", "-o", peak_file] + argv
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                            preexec_fn=lambda: os.sched_setaffinity(0, cores))
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    peak = usage.ru_maxrss
    if timed and os.path.exists(peak_file):
        with open(peak_file) as f:
            lines = f.read().split()
        os.remove(peak_file)
        peak = int(lines[-1]) if lines else peak
    if proc.returncode != 0:
        sys.stderr.write("failed (%d): %s\n%s" % (proc.returncode, " ".join(argv), err))
        return None, peak, start
    return wall, peak, start


def read_cases(manifest_dir, wanted):
    with open(os.path.join(manifest_dir, "MANIFEST.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    if wanted != "all":
        ids = wanted.split(",")
        rows = [r for r in rows if r["case_id"] in ids]
        rows.sort(key=lambda r: ids.index(r["case_id"]))
    return rows


def stage_times(trace_file, start):
    """ms per stage of one traced conversion; the peak KiB of each process."""
    marks, peaks = {}, {}
    with open(trace_file) as f:
        for line in f:
            parts = line.split()
            t = int(parts[1]) / 1e6
            if parts[2].endswith("-peak-kib"):
                peaks[parts[2][:-len("-peak-kib")]] = int(parts[3])
            else:
                marks.setdefault(parts[2], t)
    return marks, peaks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cores", default="12-15")
    ap.add_argument("--one-core", default=None, help="also time on this one core")
    ap.add_argument("--cases", default=DEFAULT_CASES)
    ap.add_argument("--manifest", default=os.path.join(TOP, "..", "shared", "testdata", "tables"))
    ap.add_argument("--program-dir", default=os.path.join(TOP, "build", "bin"))
    ap.add_argument("--no-peer", action="store_true", help="time ours alone")
    ap.add_argument("--compare", default=None, help="program folder of another build, timed in the same pairs")
    args = ap.parse_args()

    manifest = os.path.abspath(args.manifest)
    if not os.path.isfile(os.path.join(manifest, "MANIFEST.tsv")):
        print("skipped: no MANIFEST.tsv in %s" % manifest)
        return 0
    convert = os.path.join(args.program_dir, "gridlift-convert")
    peer = None
    if not args.no_peer:
        probe = subprocess.run([sys.executable, "-c", "import pdfplumber, openpyxl"], capture_output=True)
        if probe.returncode == 0:
            peer = [sys.executable, os.path.join(HERE, "pdfplumber_table.py")]
        else:
            print("peer skipped: pdfplumber is not installed for %s" % sys.executable)
    core_sets = [("%d cores" % len(parse_cores(args.cores)), parse_cores(args.cores))]
    if args.one_core is not None:
        core_sets.append(("1 core", parse_cores(args.one_core)))
    cases = read_cases(manifest, args.cases)
    work = tempfile.mkdtemp(prefix="pdf-bench-")
    print("whole processes, %d paired runs per figure (median), fresh save folder each run" % args.runs)
    totals = {}
    try:
        for case in cases:
            doc = os.path.join(manifest, case["document"])
            area = ",".join(case[k] for k in ("area_x", "area_y", "area_w", "area_h"))
            print("\n%s (%s, page %s, area %s)" % (case["case_id"], case["kind"], case["page"], area))
            for label, cores in core_sets:
                ours, theirs, ours_peak, theirs_peak = [], [], 0, 0
                other, other_peak = [], 0
                stage_runs, process_peaks = [], {}
                for i in range(args.runs):
                    save = os.path.join(work, "save-%d" % i)
                    trace = os.path.join(work, "trace-%d" % i)
                    env = dict(os.environ, GRIDLIFT_STAGE_TRACE=trace)
                    wall, peak, start = run_pinned(
                        [convert, "--page", case["page"], "--area", area, "--languages", "English",
                         "--save-dir", save, doc], cores, env)
                    if wall is not None:
                        ours.append(wall)
                        ours_peak = max(ours_peak, peak)
                        marks, peaks = stage_times(trace, start)
                        marks["start"] = start
                        marks["end"] = start + wall
                        stage_runs.append(marks)
                        for k, v in peaks.items():
                            process_peaks[k] = max(process_peaks.get(k, 0), v)
                    shutil.rmtree(save, ignore_errors=True)
                    if os.path.exists(trace):
                        os.remove(trace)
                    if args.compare:
                        wall, peak, _ = run_pinned(
                            [os.path.join(args.compare, "gridlift-convert"), "--page", case["page"], "--area", area,
                             "--languages", "English", "--save-dir", save, doc], cores)
                        if wall is not None:
                            other.append(wall)
                            other_peak = max(other_peak, peak)
                        shutil.rmtree(save, ignore_errors=True)
                    if peer:
                        out = os.path.join(work, "peer.xlsx")
                        wall, peak, _ = run_pinned(peer + [doc, case["page"], area, out], cores)
                        if wall is not None:
                            theirs.append(wall)
                            theirs_peak = max(theirs_peak, peak)
                if not ours:
                    print("  %s: our conversion failed" % label)
                    continue
                o = statistics.median(ours)
                line = "  %s: ours %.0f ms (peak %.0f MiB: convert %.0f, helper %.0f)" % (
                    label, o * 1000, ours_peak / 1024, process_peaks.get("convert", 0) / 1024,
                    process_peaks.get("recognizer", 0) / 1024)
                if other:
                    c = statistics.median(other)
                    line += ", compared build %.0f ms (peak %.0f MiB), ours/compared %.2f" % (
                        c * 1000, other_peak / 1024, o / c)
                    totals.setdefault(label + " compared", [0.0, 0.0])[0] += c
                t = statistics.median(theirs) if theirs else None
                if t:
                    line += ", pdfplumber %.0f ms (peak %.0f MiB), ratio %.2f" % (t * 1000, theirs_peak / 1024, o / t)
                print(line)
                tot = totals.setdefault(label, [0.0, 0.0])
                tot[0] += o
                tot[1] += t or 0.0
                # Stages: the median of each over the runs.
                prev_name = "start"
                for name, mark in STAGES:
                    end = mark or "end"
                    spans = [r[end] - r[prev_name] for r in stage_runs if end in r and prev_name in r]
                    if spans:
                        print("      %-26s %7.1f ms" % (name, statistics.median(spans) * 1000))
                        prev_name = end
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for label, (o, t) in totals.items():
        print("\ntotal %s: ours %.0f ms%s" % (label, o * 1000, ", pdfplumber %.0f ms, ratio %.2f" % (t * 1000, o / t) if t else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
