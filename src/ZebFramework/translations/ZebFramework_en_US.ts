<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- The framework's texts are written in English; the translation keeps them. -->
<context>
    <name>DuxRibbonPageSystemRecentFileList</name>
    <message><source>Remove from list</source><translation>Remove from list</translation></message>
</context>
</TS>
