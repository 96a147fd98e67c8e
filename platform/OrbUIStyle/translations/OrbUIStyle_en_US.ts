<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>OrbFormHelper</name>
    <message><source>Minimize</source><translation>Minimize</translation></message>
    <message><source>Maximize</source><translation>Maximize</translation></message>
    <message><source>Close</source><translation>Close</translation></message>
</context>
<context>
    <name>OrbMessageBox</name>
    <message><source>OK</source><translation>OK</translation></message>
</context>
</TS>
