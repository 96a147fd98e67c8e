#pragma once

#include <OrbBaseAction.h>

#include <QMetaType>
#include <QString>

// What the demo's commands did last, for the state file.
struct DemoRuns
{
    // Null until the first command runs. As an inline static it is one object for the whole
    // program, however many source files include this header.
    static inline QString last;
    // Counts runs of all commands together and is not reset here. Running DemoOpen twice leaves
    // last unchanged but moves this from 1 to 2, which is how a repeat shows. There is no lock, so
    // commands have to run on the GUI thread, where the state timer reads it.
    static inline int count = 0;
};

// Commands of the demo: each notes its run. Registered by class name in main().
class DemoOpen : public OrbBaseAction
{
    Q_OBJECT
public:
    // Declaring the copy constructor below suppresses the implicit default one, so it is requested
    // here; the meta-type declaration relies on both being public.
    DemoOpen() = default;
    // Copies the base part only. A field added to this class would have to be copied here by hand.
    DemoOpen(const DemoOpen &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        // The text is not derived from the class, so renaming the class means changing it here, in
        // the meta-type list and in the registration.
        DemoRuns::last = QStringLiteral("DemoOpen");
        ++DemoRuns::count;
        return true;
    }
};

// Writes no file; a run shows only in DemoRuns.
class DemoSave : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoSave() = default;
    DemoSave(const DemoSave &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoSave");
        ++DemoRuns::count;
        return true;
    }
};

// Leaves the clipboard and the demo's text editor alone.
class DemoPaste : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoPaste() = default;
    DemoPaste(const DemoPaste &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoPaste");
        ++DemoRuns::count;
        return true;
    }
};

class DemoCut : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoCut() = default;
    DemoCut(const DemoCut &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoCut");
        ++DemoRuns::count;
        return true;
    }
};

class DemoCopy : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoCopy() = default;
    DemoCopy(const DemoCopy &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoCopy");
        ++DemoRuns::count;
        return true;
    }
};

// The class holds no on/off state of its own, so a second run counts as another run and switches
// nothing back.
class DemoBold : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoBold() = default;
    DemoBold(const DemoBold &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoBold");
        ++DemoRuns::count;
        return true;
    }
};

class DemoItalic : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoItalic() = default;
    DemoItalic(const DemoItalic &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoItalic");
        ++DemoRuns::count;
        return true;
    }
};

class DemoUnderline : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoUnderline() = default;
    DemoUnderline(const DemoUnderline &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoUnderline");
        ++DemoRuns::count;
        return true;
    }
};

class DemoFind : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoFind() = default;
    DemoFind(const DemoFind &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoFind");
        ++DemoRuns::count;
        return true;
    }
};

// Opens no dialog and changes no text.
class DemoReplace : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoReplace() = default;
    DemoReplace(const DemoReplace &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoReplace");
        ++DemoRuns::count;
        return true;
    }
};

class DemoSettings : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoSettings() = default;
    DemoSettings(const DemoSettings &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoSettings");
        ++DemoRuns::count;
        return true;
    }
};

class DemoExport : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoExport() = default;
    DemoExport(const DemoExport &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoExport");
        ++DemoRuns::count;
        return true;
    }
};

// Keeps no zoom factor; zooming in and then out raises the count by two.
class DemoZoomIn : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoZoomIn() = default;
    DemoZoomIn(const DemoZoomIn &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoZoomIn");
        ++DemoRuns::count;
        return true;
    }
};

class DemoZoomOut : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoZoomOut() = default;
    DemoZoomOut(const DemoZoomOut &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoZoomOut");
        ++DemoRuns::count;
        return true;
    }
};

// Takes nothing back: after a DemoBold that made the count 3, this leaves last as "DemoUndo" and
// the count at 4.
class DemoUndo : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoUndo() = default;
    DemoUndo(const DemoUndo &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        DemoRuns::last = QStringLiteral("DemoUndo");
        ++DemoRuns::count;
        return true;
    }
};

// These need the complete classes and must stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(DemoOpen)
Q_DECLARE_METATYPE(DemoSave)
Q_DECLARE_METATYPE(DemoPaste)
Q_DECLARE_METATYPE(DemoCut)
Q_DECLARE_METATYPE(DemoCopy)
Q_DECLARE_METATYPE(DemoBold)
Q_DECLARE_METATYPE(DemoItalic)
Q_DECLARE_METATYPE(DemoUnderline)
Q_DECLARE_METATYPE(DemoFind)
Q_DECLARE_METATYPE(DemoReplace)
Q_DECLARE_METATYPE(DemoSettings)
Q_DECLARE_METATYPE(DemoExport)
Q_DECLARE_METATYPE(DemoZoomIn)
Q_DECLARE_METATYPE(DemoZoomOut)
Q_DECLARE_METATYPE(DemoUndo)

inline void registerDemoCommands()
{
    // The string is the key and the template argument the type; the compiler does not check that
    // they agree. A new command needs its class, a meta-type line above and an entry here.
    OrbBaseAction::registerCommandType<DemoOpen>("DemoOpen");
    OrbBaseAction::registerCommandType<DemoSave>("DemoSave");
    OrbBaseAction::registerCommandType<DemoPaste>("DemoPaste");
    OrbBaseAction::registerCommandType<DemoCut>("DemoCut");
    OrbBaseAction::registerCommandType<DemoCopy>("DemoCopy");
    OrbBaseAction::registerCommandType<DemoBold>("DemoBold");
    OrbBaseAction::registerCommandType<DemoItalic>("DemoItalic");
    OrbBaseAction::registerCommandType<DemoUnderline>("DemoUnderline");
    OrbBaseAction::registerCommandType<DemoFind>("DemoFind");
    OrbBaseAction::registerCommandType<DemoReplace>("DemoReplace");
    OrbBaseAction::registerCommandType<DemoSettings>("DemoSettings");
    OrbBaseAction::registerCommandType<DemoExport>("DemoExport");
    OrbBaseAction::registerCommandType<DemoZoomIn>("DemoZoomIn");
    OrbBaseAction::registerCommandType<DemoZoomOut>("DemoZoomOut");
    OrbBaseAction::registerCommandType<DemoUndo>("DemoUndo");
}
