<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- Base of the product's translation file; components add their own .ts files
     to it (see OrbTranslations.cmake). -->
<context>
    <name>OrbPlugin</name>
    <message><source>Gridlift</source><translation>Gridlift</translation></message>
</context>
</TS>
