<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>OrbLoginDialog</name>
    <message><source>Sign in</source><translation>Sign in</translation></message>
    <message><source>Please sign in to continue.</source><translation>Please sign in to continue.</translation></message>
    <message><source>Sign in with your account to keep your settings and results.</source><translation>Sign in with your account to keep your settings and results.</translation></message>
    <message><source>Name</source><translation>Name</translation></message>
    <message><source>Your name</source><translation>Your name</translation></message>
    <message><source>E-mail</source><translation>E-mail</translation></message>
    <message><source>name@example.com</source><translation>name@example.com</translation></message>
    <message><source>Questions about your account: %1</source><translation>Questions about your account: %1</translation></message>
    <message><source>Cancel</source><translation>Cancel</translation></message>
</context>
</TS>
