#!/usr/bin/python3
"""Checks that results reach the save folder whole and that users' workbooks survive.

usage: filing_checks.py CHECK --bin BUILD/bin [options]

checks:
  concurrent   eight conversions at once into one folder keep all eight results
               (into an empty folder, and into an existing workbook)
  fulldisk     a save folder on a file system with about 1 KB free gives an error,
               keeps the recognised workbook and leaves the folder as it was
               (needs root to mount a small tmpfs; skipped otherwise)
  hostile      damaged and hostile workbooks (zip bomb, legacy signature on garbage,
               truncated package, a cell in the last column and row, a workbook that
               needs repair) are refused or handled, without a crash, under a 2 GiB
               address-space limit, by Sheetfix and by a merge
  merge        merges a result into a copy of every workbook of the shared test data
               and checks that every earlier part stays byte-identical except the
               parts the engine owns, that openpyxl reads the earlier sheets the
               same, and that the new sheet is there and active; --calc also opens
               every merged workbook in LibreOffice (soffice --headless)

Exit code 0: passed, 1: failed, 77: skipped (ctest's skip code)."""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import zlib

SKIP = 77
ADDRESS_LIMIT = 2 * 1024 ** 3
# Parts a merge rewrites: the workbook's own parts, and sheets whose selection flag moves.
OWNED_PARTS = re.compile(r"^(\[Content_Types\]\.xml|xl/workbook\.xml|xl/_rels/workbook\.xml\.rels|xl/styles\.xml|"
                         r"xl/sharedStrings\.xml|docProps/app\.xml|docProps/core\.xml|xl/worksheets/[^/]+\.xml)$")


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Runner:
    def __init__(self, args, work):
        self.bin = os.path.abspath(args.bin)
        self.convert_bin = os.path.join(self.bin, "gridlift-convert")
        self.sheetfix_bin = os.path.join(self.bin, "Sheetfix")
        self.sample = args.sample
        self.work = work
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        self.env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen",
                        GRIDLIFT_SETTINGS_FILE=os.path.join(home, "Gridlift.ini"),
                        XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"))

    def convert(self, save_dir, document=None, extra=(), limit=None, start_only=False):
        command = [self.convert_bin, "--save-dir", save_dir, *extra, document or self.sample]
        return self.run(command, limit, start_only)

    def sheetfix(self, source, destination, limit=None):
        return self.run([self.sheetfix_bin, source, destination], limit)

    def run(self, command, limit=None, start_only=False, timeout=300):
        def preexec():
            if limit:
                import resource
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=preexec, text=True)
        if start_only:
            return process
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            return None, out, err + "\n(timed out)"
        return process.returncode, out, err


def sheet_count(path):
    import openpyxl
    return len(openpyxl.load_workbook(path, read_only=True).sheetnames)


def make_workbook(path, title="Mine"):
    import openpyxl
    book = openpyxl.Workbook()
    book.active.title = title
    book.active["A1"] = "mine"
    book.save(path)


def check_concurrent(runner, _args):
    failures = []
    for existing in (False, True):
        save = os.path.join(runner.work, "concurrent-%s" % ("existing" if existing else "empty"))
        os.makedirs(save)
        if existing:
            make_workbook(os.path.join(save, "sample-table.xlsx"))
        processes = [runner.convert(save, start_only=True) for _ in range(8)]
        codes = []
        for p in processes:
            out, err = p.communicate(timeout=600)
            codes.append(p.returncode)
            if p.returncode != 0:
                failures.append("a conversion failed: %s" % err.strip())
        files = [f for f in os.listdir(save) if f.endswith(".xlsx")]
        sheets = sum(sheet_count(os.path.join(save, f)) for f in files)
        expected = 8 + (1 if existing else 0)
        leftovers = [f for f in os.listdir(save) if not f.endswith(".xlsx")]
        print("%s folder: exit codes %s, %d workbooks, %d sheets (expected %d), other files %s"
              % ("existing" if existing else "empty", codes, len(files), sheets, expected, leftovers))
        if sheets != expected:
            failures.append("%d sheets instead of %d" % (sheets, expected))
        if leftovers:
            failures.append("files left in the save folder: %s" % leftovers)
    return failures


def check_fulldisk(runner, _args):
    if os.geteuid() != 0 or not shutil.which("mount"):
        print("SKIP: mounting a small file system needs root")
        return None
    mount = os.path.join(runner.work, "small")
    os.makedirs(mount)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mount],
                      capture_output=True).returncode != 0:
        print("SKIP: this machine does not allow mounting a tmpfs")
        return None
    failures = []
    try:
        save = os.path.join(mount, "save")
        os.makedirs(save)
        existing = os.path.join(save, "sample-table.xlsx")
        make_workbook(existing)
        before = sha(existing)
        fd = os.open(os.path.join(mount, "fill"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(fd, b"\0" * 256) > 0:
                pass
        except OSError:
            pass
        os.close(fd)
        free = os.statvfs(mount).f_bavail * os.statvfs(mount).f_frsize
        listing = sorted(os.listdir(save))
        code, out, err = runner.convert(save)
        print("free bytes %d; exit %s; stderr: %s" % (free, code, err.strip()))
        match = re.search(r"kept at (\S+\.xlsx)", err)
        if code != 3:
            failures.append("exit code %s instead of 3" % code)
        if out.strip():
            failures.append("a path was printed: %s" % out.strip())
        if not match or not os.path.isfile(match.group(1)) or sheet_count(match.group(1)) < 1:
            failures.append("the recognised workbook is not kept where the message says")
        if sha(existing) != before:
            failures.append("the existing workbook changed")
        if sorted(os.listdir(save)) != listing:
            failures.append("the save folder changed: %s" % sorted(os.listdir(save)))
        if match and os.path.isfile(match.group(1)):
            os.remove(match.group(1))  # kept for the user; the check is done with it
    finally:
        subprocess.run(["umount", mount])
    return failures


def write_zip(path, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def minimal_parts(sheet_xml, shared=None):
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>%s</Types>'
        % ('<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>' if shared else ""),
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>%s</Relationships>'
        % ('<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>' if shared else ""),
        "xl/worksheets/sheet1.xml": sheet_xml,
    }
    if shared:
        parts["xl/sharedStrings.xml"] = shared
    return parts


SHEET_HEAD = '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
SHEET_TAIL = '</sheetData></worksheet>'


def write_zip_bomb(path, inflated_bytes):
    """A workbook whose sheet part inflates to inflated_bytes of blanks inside a cell text."""
    parts = minimal_parts("")
    del parts["xl/worksheets/sheet1.xml"]
    write_zip(path, parts)
    head = (SHEET_HEAD + '<row r="1"><c r="A1" t="inlineStr"><is><t>').encode()
    tail = ('</t></is></c></row>' + SHEET_TAIL).encode()
    with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z:
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as part:
            part.write(head)
            chunk = b" " * (1 << 20)
            for _ in range(inflated_bytes >> 20):
                part.write(chunk)
            part.write(tail)


def hostile_files(folder):
    files = {}
    bomb = os.path.join(folder, "bomb.xlsx")
    write_zip_bomb(bomb, 3 * 1024 ** 3)
    files["zip bomb (3 GB inflated)"] = bomb
    ole = os.path.join(folder, "ole.xlsx")
    with open(ole, "wb") as f:
        f.write(bytes.fromhex("D0CF11E0A1B11AE1") + os.urandom(33 * 1024))
    files["legacy signature on garbage"] = ole
    good = os.path.join(folder, "good.xlsx")
    make_workbook(good)
    truncated = os.path.join(folder, "truncated.xlsx")
    with open(good, "rb") as f:
        data = f.read()
    with open(truncated, "wb") as f:
        f.write(data[: len(data) // 2])
    files["truncated package"] = truncated
    corner = os.path.join(folder, "corner.xlsx")
    write_zip(corner, minimal_parts(SHEET_HEAD + '<row r="1"><c r="A1"><v>1</v></c></row>'
                                    '<row r="1048576"><c r="XFD1048576"><v>2</v></c></row>' + SHEET_TAIL))
    files["cells in the first and the last column and row"] = corner  # a sound workbook: may be merged into
    repair = os.path.join(folder, "repair.xlsx")
    write_zip(repair, minimal_parts(SHEET_HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>7</v></c></row>'
                                    + SHEET_TAIL,
                                    shared='<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>only</t></si></sst>'))
    files["shared string index out of range (needs repair)"] = repair
    return files


def check_hostile(runner, _args):
    failures = []
    folder = os.path.join(runner.work, "hostile")
    os.makedirs(folder)
    for what, path in hostile_files(folder).items():
        code, _out, err = runner.sheetfix(path, os.path.join(folder, "fixed.xlsx"), limit=ADDRESS_LIMIT)
        crashed = code is None or code < 0
        print("Sheetfix, %s: exit %s%s" % (what, code, " (CRASH or HANG)" if crashed else ""))
        if crashed:
            failures.append("Sheetfix on %s: %s" % (what, "timed out" if code is None else "signal %d" % -code))
        save = os.path.join(folder, "save")
        shutil.rmtree(save, ignore_errors=True)
        os.makedirs(save)
        target = os.path.join(save, "sample-table.xlsx")
        shutil.copyfile(path, target)
        before = sha(target)
        code, out, err = runner.convert(save, limit=ADDRESS_LIMIT)
        filed = out.strip().splitlines()[-1] if out.strip() else ""
        print("merge into %s: exit %s, filed %s" % (what, code, os.path.basename(filed)))
        if code != 0:
            failures.append("merge into %s: exit %s: %s" % (what, code, err.strip()))
        merged = os.path.basename(filed) == "sample-table.xlsx"
        if path.endswith("corner.xlsx") and merged:
            import openpyxl
            sheet = openpyxl.load_workbook(target).worksheets[0]
            if sheet["A1"].value != 1 or sheet["XFD1048576"].value != 2:
                failures.append("merge into %s lost its cells" % what)
            continue
        if sha(target) != before:
            failures.append("merge into %s changed the file" % what)
        if filed and not merged and os.path.basename(filed) != "sample-table-1.xlsx":
            failures.append("merge into %s: filed as %s" % (what, filed))
        if merged:
            failures.append("merge into %s: merged, though it should have been refused" % what)
    return failures


def workbook_summary(path):
    """What openpyxl reads of a workbook: per sheet its cells, merges, comments and frozen pane; the names."""
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = {}
    for ws in book.worksheets:
        cells = {}
        comments = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    cells[c.coordinate] = str(c.value)
                if c.comment is not None:
                    comments[c.coordinate] = c.comment.text
        sheets[ws.title] = {"cells": cells, "merges": sorted(str(r) for r in ws.merged_cells.ranges),
                            "comments": comments, "freeze": str(ws.freeze_panes)}
    defined = book.defined_names
    names = sorted(d.name for d in defined.definedName) if hasattr(defined, "definedName") else sorted(defined.keys())
    return {"sheets": sheets, "order": book.sheetnames, "names": names, "active": book.sheetnames.index(book.active.title)}


SUMMARY_LIMIT = 4 * 1024 ** 3


def bounded_summary(path):
    """workbook_summary in a child process with bounded memory and time (openpyxl
    expands some workbooks past any memory); raises when it cannot finish."""
    def limit():
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (SUMMARY_LIMIT, SUMMARY_LIMIT))
    result = subprocess.run([sys.executable, os.path.abspath(__file__), "summary", path, "--bin", "."],
                            capture_output=True, text=True, timeout=120, preexec_fn=limit)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip().splitlines()[-1] if result.stderr.strip() else "no summary")
    return json.loads(result.stdout)


def check_merge(runner, args):
    import openpyxl  # noqa: F401
    testdata = args.testdata
    folder = os.path.join(testdata, "xlsx")
    document = os.path.join(testdata, "tables", "icdar2013", "eu-001.pdf")
    if not os.path.isdir(folder) or not os.path.isfile(document):
        print("SKIP: shared test data not present (%s)" % testdata)
        return None
    counts = {"workbooks": 0, "loads": 0, "merged": 0, "parts kept": 0, "reads the same": 0, "calc opens": 0}
    failures = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".xlsx", ".xlsm")):
            continue
        counts["workbooks"] += 1
        source = os.path.join(folder, name)
        try:
            before = bounded_summary(source)
        except Exception as e:  # openpyxl cannot read it either: no reference to compare with
            print("%s: openpyxl cannot read it (%s); skipped" % (name, str(e)[:80]))
            continue
        counts["loads"] += 1
        save = os.path.join(runner.work, "merge", name)
        os.makedirs(save)
        target = os.path.join(save, "eu-001.xlsx")
        shutil.copyfile(source, target)
        code, out, err = runner.convert(save, document, ["--page", "1", "--area", "92,291,398,108"])
        filed = out.strip().splitlines()[-1] if out.strip() else ""
        if code != 0:
            failures.append("%s: conversion failed: %s" % (name, err.strip()))
            continue
        if os.path.abspath(filed) != os.path.abspath(target):
            # Not merged: the workbook must then be untouched.
            if sha(target) != sha(source):
                failures.append("%s: not merged, yet changed" % name)
            print("%s: not merged (filed as %s)" % (name, os.path.basename(filed)))
            continue
        counts["merged"] += 1
        with zipfile.ZipFile(source) as a, zipfile.ZipFile(target) as b:
            new_names = set(b.namelist())
            changed = [n for n in a.namelist()
                       if not OWNED_PARTS.match(n) and (n not in new_names or a.read(n) != b.read(n))]
        if changed:
            failures.append("%s: parts changed or lost: %s" % (name, changed[:6]))
        else:
            counts["parts kept"] += 1
        try:
            after = bounded_summary(target)
        except Exception as e:
            failures.append("%s: openpyxl cannot read the merged workbook: %s" % (name, e))
            continue
        same = all(after["sheets"].get(t) == s for t, s in before["sheets"].items())
        same = same and after["names"] == before["names"] and after["order"][: len(before["order"])] == before["order"]
        new_sheet = len(after["order"]) == len(before["order"]) + 1 and after["active"] == len(after["order"]) - 1
        if same and new_sheet:
            counts["reads the same"] += 1
        else:
            failures.append("%s: %s" % (name, "earlier sheets read differently" if not same else "new sheet missing or not active"))
        if args.calc:
            out_dir = os.path.join(save, "csv")
            result = subprocess.run(["soffice", "--headless", "--convert-to",
                                     "csv:Text - txt - csv (StarCalc):44,34,UTF8,1,,0,false,true,false,false,false,-1",
                                     "--outdir", out_dir, target], capture_output=True, text=True, timeout=300,
                                    env=runner.env)
            csvs = os.listdir(out_dir) if os.path.isdir(out_dir) else []
            if result.returncode == 0 and len(csvs) >= len(after["order"]):
                counts["calc opens"] += 1
            else:
                failures.append("%s: LibreOffice did not convert every sheet (%d files)" % (name, len(csvs)))
    print(json.dumps(counts))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check", choices=["concurrent", "fulldisk", "hostile", "merge", "summary"])
    parser.add_argument("workbook", nargs="?", help=argparse.SUPPRESS)
    parser.add_argument("--bin", required=True, help="the program folder (build/bin)")
    parser.add_argument("--sample", help="the sample table document (build/samples/sample-table.pdf)")
    parser.add_argument("--testdata", default=os.path.join(os.path.dirname(__file__), "../../../shared/testdata"))
    parser.add_argument("--calc", action="store_true", help="merge: also open each result in LibreOffice")
    args = parser.parse_args()
    if args.check == "summary":
        print(json.dumps(workbook_summary(args.workbook)))
        return 0
    if args.check not in ("merge", "summary") and not args.sample:
        parser.error("--sample is needed")
    with tempfile.TemporaryDirectory(prefix="gridlift-filing-") as work:
        runner = Runner(args, work)
        failures = globals()["check_" + args.check](runner, args)
    if failures is None:
        return SKIP
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
