<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- The viewer's messages are written in English; the translation keeps them. -->
<context>
    <name>ZebPdfViewer</name>
    <message><source>The file cannot be found or read.</source><translation>The file cannot be found or read.</translation></message>
    <message><source>The file is damaged or is not a PDF document.</source><translation>The file is damaged or is not a PDF document.</translation></message>
    <message><source>The document is protected by a password.</source><translation>The document is protected by a password.</translation></message>
    <message><source>The document uses an unsupported security scheme.</source><translation>The document uses an unsupported security scheme.</translation></message>
    <message><source>The document cannot be read.</source><translation>The document cannot be read.</translation></message>
    <message><source>The file is empty.</source><translation>The file is empty.</translation></message>
    <message><source>The document has no pages.</source><translation>The document has no pages.</translation></message>
    <message><source>The file is neither a PDF document nor a supported picture (PNG, BMP, JPEG, GIF).</source><translation>The file is neither a PDF document nor a supported picture (PNG, BMP, JPEG, GIF).</translation></message>
    <message><source>The picture is too large to be shown.</source><translation>The picture is too large to be shown.</translation></message>
    <message><source>The picture is damaged and cannot be read.</source><translation>The picture is damaged and cannot be read.</translation></message>
</context>
</TS>
