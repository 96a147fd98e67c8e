<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- Texts of the ribbon framework compiled into the program; written in English, kept. -->
<context>
    <name>DuxRibbonPageSystemRecentFileList</name>
    <message><source>Remove from list</source><translation>Remove from list</translation></message>
</context>
<context>
    <name>ZebWorkSpaceFrame</name>
    <message><source>Frame URL Error</source><translation>Frame URL Error</translation></message>
</context>
</TS>
