#!/usr/bin/python3
"""Writes a small workbook with the kinds of content a save must keep: a
comment, a picture, a chart on a chart sheet, a defined name, a frozen pane, an
autofilter, a print area, a shared formula and a hyperlink.
make_rich_book.py OUT.xlsx"""
import base64
import re
import sys
import zipfile

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName

out = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Item", "Amount", "Note"])
for i in range(1, 11):
    ws.append(["item %d" % i, i * 10, "line one\nline two" if i == 3 else None])
ws["D2"] = "=B2*2"
ws["A1"].comment = Comment("A comment that must stay", "Tester")
ws.freeze_panes = "B2"
ws.auto_filter.ref = "A1:C11"
ws.print_area = "A1:C11"
ws.merge_cells("E1:F2")
ws["E1"] = "merged"
ws["A12"].hyperlink = "https://example.org/"
ws["A12"] = "link"
wb.defined_names.append(DefinedName("Amounts", attr_text="Data!$B$2:$B$11"))
other = wb.create_sheet("Other")
other["A1"] = 1.5
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=11), titles_from_data=True)
cs = wb.create_chartsheet("Chart")
cs.add_chart(chart)
wb.active = 0
wb.save(out)

# A picture on the second sheet (openpyxl needs an imaging library for that).
png = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
with zipfile.ZipFile(out) as z:
    parts = {i.filename: z.read(i.filename) for i in z.infolist()}
sheet2 = "xl/worksheets/sheet2.xml"
parts[sheet2] = re.sub(rb"(<pageMargins[^>]*/>)", rb'\1<drawing r:id="rIdPic"/>', parts[sheet2])
if b'xmlns:r=' not in parts[sheet2]:
    parts[sheet2] = parts[sheet2].replace(
        b"<worksheet ", b'<worksheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" ', 1)
parts["xl/worksheets/_rels/sheet2.xml.rels"] = (
    b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    b'<Relationship Id="rIdPic" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" '
    b'Target="../drawings/drawingPic.xml"/></Relationships>')
parts["xl/drawings/drawingPic.xml"] = (
    b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    b'<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
    b'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    b'<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>'
    b'<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx="952500" cy="952500"/>'
    b'<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="Picture 1"/><xdr:cNvPicPr/></xdr:nvPicPr>'
    b'<xdr:blipFill><a:blip r:embed="rIdImg"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
    b'<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>'
    b'</xdr:oneCellAnchor></xdr:wsDr>')
parts["xl/drawings/_rels/drawingPic.xml.rels"] = (
    b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    b'<Relationship Id="rIdImg" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" '
    b'Target="../media/image1.png"/></Relationships>')
parts["xl/media/image1.png"] = png
ct = parts["[Content_Types].xml"]
if b'Extension="png"' not in ct:
    ct = ct.replace(b"</Types>", b'<Default Extension="png" ContentType="image/png"/></Types>')
ct = ct.replace(b"</Types>", b'<Override PartName="/xl/drawings/drawingPic.xml" '
                b'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>')
parts["[Content_Types].xml"] = ct
# A shared formula, as spreadsheet programs write a filled-down column.
sheet1 = "xl/worksheets/sheet1.xml"
parts[sheet1] = parts[sheet1].replace(b'<c r="D2"><f>B2*2</f><v></v></c>',
                                      b'<c r="D2"><f t="shared" ref="D2:D4" si="0">B2*2</f></c>')
parts[sheet1] = re.sub(rb'(<row r="3"[^>]*>.*?)(</row>)', rb'\1<c r="D3"><f t="shared" si="0"/></c>\2', parts[sheet1], 1,
                       re.S)
parts[sheet1] = re.sub(rb'(<row r="4"[^>]*>.*?)(</row>)', rb'\1<c r="D4"><f t="shared" si="0"/></c>\2', parts[sheet1], 1,
                       re.S)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
