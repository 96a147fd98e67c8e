#!/usr/bin/python3
"""Writes hostile workbooks into a folder: make_hostile.py FOLDER [SAMPLES]
(SAMPLES: a folder of .xls files to mutate)."""
import os
import random
import struct
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
TYPES = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
         'spreadsheetml.sheet.main+xml"/></Types>')
ROOT = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
        'Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % REL)
WB = ('<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'
      % (MAIN, REL))
WBRELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
          '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
          '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (REL, REL))


def book(name, sheet_rows, strings=None, stream=None):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", TYPES)
        z.writestr("_rels/.rels", ROOT)
        z.writestr("xl/workbook.xml", WB)
        z.writestr("xl/_rels/workbook.xml.rels", WBRELS)
        if strings is not None:
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
                f.write(('<sst xmlns="%s">' % MAIN).encode())
                for chunk in strings():
                    f.write(chunk)
                f.write(b"</sst>")
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(('<worksheet xmlns="%s"><sheetData>' % MAIN).encode())
            for chunk in sheet_rows():
                f.write(chunk)
            f.write(b"</sheetData></worksheet>")


blank = b" " * (1 << 20)
# 1 GB of blanks inside the sheet: about 1 MB stored.
book("bomb-sheet.xlsx", lambda: [b'<row r="1"><c r="A1"><v>1</v></c></row>'] + [blank] * 1024)
# Ten million empty shared strings.
book("bomb-strings.xlsx", lambda: [b'<row r="1"><c r="A1" t="s"><v>0</v></c></row>'],
     strings=lambda: (b"<si/>" * 100000 for _ in range(100)))
# Many cells: 4 million in a stored 20 MB.
book("many-cells.xlsx", lambda: (("<row r=\"%d\">" % r + "".join('<c r="%s%d"><v>1</v></c>' % (c, r) for c in
                                                                     "ABCDEFGHIJKLMNOPQRST") + "</row>").encode()
                                 for r in range(1, 200001)))
# One cell in the last column and row.
book("far-corner.xlsx", lambda: [b'<row r="1"><c r="A1"><v>1</v></c></row>',
                                 b'<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>x</t></is></c></row>'])


def compound(names):
    f = bytearray(512 * 3)
    f[0:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHHH", f, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIII", f, 0x2C, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE)
    struct.pack_into("<I", f, 0x4C, 0)
    for i in range(1, 109):
        struct.pack_into("<I", f, 0x4C + 4 * i, 0xFFFFFFFF)
    struct.pack_into("<II", f, 512, 0xFFFFFFFD, 0xFFFFFFFE)
    for i in range(2, 128):
        struct.pack_into("<I", f, 512 + 4 * i, 0xFFFFFFFF)
    for e, n in enumerate(["Root Entry"] + names):
        at = 1024 + 128 * e
        raw = n.encode("utf-16-le")
        f[at:at + len(raw)] = raw
        struct.pack_into("<HB", f, at + 0x40, len(raw) + 2, 5 if e == 0 else 2)
        struct.pack_into("<III", f, at + 0x44, 0xFFFFFFFF, 0xFFFFFFFF, 1 if e == 0 else 0xFFFFFFFF)
        struct.pack_into("<I", f, at + 0x74, 0xFFFFFFFE)
    return bytes(f)


open(os.path.join(out, "encrypted.xlsx"), "wb").write(compound(["EncryptionInfo", "EncryptedPackage"]))
# Damaged legacy files, named as workbooks.
if len(sys.argv) > 2:
    random.seed(12)
    samples = sorted(p for p in os.listdir(sys.argv[2]) if p.endswith(".xls"))
    for i in range(200):
        data = bytearray(open(os.path.join(sys.argv[2], samples[i % len(samples)]), "rb").read())
        for _ in range(random.randint(1, 40)):
            data[random.randrange(512, len(data))] = random.randrange(256)
        if i % 5 == 0:
            data = data[:random.randrange(600, len(data))]
        open(os.path.join(out, "damaged-%03d.xlsx" % i), "wb").write(bytes(data))
