<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- The plug-in's texts are written in English; the translation keeps them. -->
<context>
    <name>OrbPDFPreviewFrame</name>
    <message><source>&quot;%1&quot; cannot be opened.</source><translation>&quot;%1&quot; cannot be opened.</translation></message>
    <message><source>Open File</source><translation>Open File</translation></message>
    <message><source>PDF Files (*.pdf)</source><translation>PDF Files (*.pdf)</translation></message>
    <message><source>Fit Height</source><translation>Fit Height</translation></message>
    <message><source>Fit Width</source><translation>Fit Width</translation></message>
    <message><source>Rotate Left</source><translation>Rotate Left</translation></message>
    <message><source>Rotate Right</source><translation>Rotate Right</translation></message>
    <message><source>First Page</source><translation>First Page</translation></message>
    <message><source>Previous Page</source><translation>Previous Page</translation></message>
    <message><source>Next Page</source><translation>Next Page</translation></message>
    <message><source>Last Page</source><translation>Last Page</translation></message>
</context>
<context>
    <name>QuillProgressDialog</name>
    <message><source>Close</source><translation>Close</translation></message>
</context>
<context>
    <name>QuillActionForOpenFile</name>
    <message><source>Open File...</source><translation>Open File...</translation></message>
    <message><source>PDF (*.pdf);;Images (*.png *.bmp *.jpg *.jpeg *.gif)</source><translation>PDF (*.pdf);;Images (*.png *.bmp *.jpg *.jpeg *.gif)</translation></message>
</context>
<context>
    <name>QuillPdfModuleGroupFrame</name>
    <message><source>Open File...</source><translation>Open File...</translation></message>
    <message><source>PDF (*.pdf);;Images (*.png *.bmp *.jpg *.jpeg)</source><translation>PDF (*.pdf);;Images (*.png *.bmp *.jpg *.jpeg)</translation></message>
</context>
<context>
    <name>QuillActionForIdentByRect</name>
    <message><source>Convert</source><translation>Convert</translation></message>
</context>
</TS>
