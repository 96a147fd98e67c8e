#pragma once

#include "IZebFrameLayout.h"
#include "ZebFrameworkExport.h"

#include <QBoxLayout>
#include <QObject>
#include <QPointer>
#include <QScopedArrayPointer>
#include <QSplitter>
#include <QStackedLayout>

class IZebFrameNavigator;
class QLabel;
class QWidget;

// Common part of the frame layouts: the main box, its margins, the tool-bar widget.
class ZEBFRAMEWORK_EXPORT ZebFrameLayout : public IZebFrameLayout
{
public:
    ZebFrameLayout(QWidget *frameWidget, IZebFrameNavigator *navigator);
    ~ZebFrameLayout() override;

    void apply() override;
    void addWidget(QWidget *widget) override;
    void loaded() override {}
    void unloading() override {}

    virtual bool acceptItem(QString) { return true; }
    virtual void setValue(int v) { value = v; }
    virtual void layoutChanged() {}

    QBoxLayout *boxLayout() const { return box; }
    QWidget *navigatorWidget() const { return navigatorW; }

protected:
    QWidget *frameWidget; // not owned
    int value = 0;
    QWidget *navigatorW = nullptr;
    QScopedArrayPointer<char> buffer;
    QPointer<QBoxLayout> box;
};

// A vertical box that item widgets are appended to.
class ZEBFRAMEWORK_EXPORT ZebDefaultFrameLayout : public ZebFrameLayout
{
public:
    ZebDefaultFrameLayout(QWidget *frameWidget, IZebFrameNavigator *navigator);
    ~ZebDefaultFrameLayout() override;
    void setFrames(const QList<QWidget *> &frames) override;
};

// Places item widgets into the stacked layout of a normal layout.
class ZEBFRAMEWORK_EXPORT ZebNormalFrameLayoutAnimate : public QObject
{
    Q_OBJECT
public:
    explicit ZebNormalFrameLayoutAnimate(QStackedLayout *stack);
    ~ZebNormalFrameLayoutAnimate() override;
    void show(QWidget *widget);

private:
    QStackedLayout *stack;
    QLabel *label; // hidden; kept for a switch animation's snapshot
};

// The navigator on one side of the item frames, in a box or a splitter.
// Position 1: navigator above, 2: below, 3: left, 4: right of the content.
class ZEBFRAMEWORK_EXPORT ZebNormalFrameLayout : public ZebFrameLayout
{
public:
    ZebNormalFrameLayout(QWidget *frameWidget, IZebFrameNavigator *navigator, int position, bool useSplitter);
    ~ZebNormalFrameLayout() override;

    void apply() override;
    void addWidget(QWidget *widget) override;
    void setFrames(const QList<QWidget *> &frames) override;

    QSplitter *splitterWidget() const { return splitter; }
    QStackedLayout *stackLayout() const { return stack; }

private:
    int position;
    bool useSplitter;
    QPointer<QSplitter> splitter;
    QPointer<QStackedLayout> stack;
    ZebNormalFrameLayoutAnimate *switcher;
};

// Shows every item frame at once, one below the other.
class ZEBFRAMEWORK_EXPORT ZebBoxFrameLayout : public ZebDefaultFrameLayout
{
public:
    using ZebDefaultFrameLayout::ZebDefaultFrameLayout;
    bool hasItemFrames() const { return itemFramesSet; }
    void setItemFrames(const QList<QWidget *> &frames);
    void setFrames(const QList<QWidget *> &) override {}

private:
    bool itemFramesSet = false;
};

// A layout whose frame does not switch items (its items are arranged by their owner).
class ZEBFRAMEWORK_EXPORT ZebMasterSlaveFrameLayout : public ZebDefaultFrameLayout
{
public:
    using ZebDefaultFrameLayout::ZebDefaultFrameLayout;
};
