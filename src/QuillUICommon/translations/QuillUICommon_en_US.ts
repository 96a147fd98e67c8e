<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>QuillAboutFrame</name>
    <message><source>关于</source><translation>About</translation></message>
    <message><source>注册地区 : </source><translation>Registration region: </translation></message>
    <message><source>法律声明</source><translation>Legal Notice</translation></message>
    <message><source>其他版权声明</source><translation>Open Source Notices</translation></message>
    <message><source>最终用户许可协议</source><translation>End-User Licence Agreement</translation></message>
    <message><source>官方网站: </source><translation>Web site: </translation></message>
    <message><source>服务热线: </source><translation>Hotline: </translation></message>
    <message><source>Stellaro </source><translation>Gridlift </translation></message>
</context>
<context>
    <name>QuillCopyrightFrame</name>
    <message><source>打印</source><translation>Print</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
</context>
</TS>
