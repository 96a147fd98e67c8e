#pragma once

class IZebToolBar;
class ZebActionContainer;

// Puts the plug-in's commands on a frame: creates each command class named in the
// ribbon configuration (resource ":/QuillPlugin/QuillRibbon.json") with its caption,
// icon and hint, adds it to the frame's action container, and declares its page, group
// and button on the frame's tool bar, which records them for the host's ribbon.
// Answers the number of commands placed.
int loadQuillRibbon(ZebActionContainer *container, IZebToolBar *toolBar);
