/*
 * Arranges a frame's tool bar, navigator and item widgets with Qt layouts. The default layout
 * builds its box in the constructor and appends widgets to it; the normal layout builds its box,
 * and a splitter if wanted, in apply() and shows one item through a stacked layout. Qt may delete
 * these objects along with the frame, so they are held in QPointers that turn null, and the
 * destructors and apply() test them to see what is left.
 */
#include "ZebFrameLayout.h"

#include "IZebFrame.h"
#include "ZebToolBar.h"

#include <ZebNetScapeSplitter.h>

#include <QBoxLayout>
#include <QLabel>
#include <QStackedLayout>

IZebFrameLayout::~IZebFrameLayout() = default;

namespace {
constexpr int splitterHandleWidth = 8;

// The tool-bar widget of the frame, when its tool bar has one.
QWidget *toolBarWidgetOf(QWidget *frameWidget)
{
    auto *frame = dynamic_cast<IZebFrame *>(frameWidget);
    auto *toolBar = frame ? dynamic_cast<ZebToolBar *>(frame->getToolBar()) : nullptr;
    return toolBar ? toolBar->widget() : nullptr;
}
} // namespace

// A navigator that is null or not a widget leaves navigatorW null, and the normal layout then
// shows the items alone.
ZebFrameLayout::ZebFrameLayout(QWidget *frame, IZebFrameNavigator *navigator)
    : frameWidget(frame), navigatorW(dynamic_cast<QWidget *>(navigator))
{
}

ZebFrameLayout::~ZebFrameLayout() = default;

void ZebFrameLayout::apply()
{
    if (!box)
        return;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    // A widget accepts one layout; the default layout's box was already handed to the frame by its
    // constructor.
    if (frameWidget && !frameWidget->layout())
        frameWidget->setLayout(box);
    if (QWidget *bar = toolBarWidgetOf(frameWidget))
        box->setMenuBar(bar);
}

void ZebFrameLayout::addWidget(QWidget *widget)
{
    if (box)
        box->addWidget(widget, 0);
}

ZebDefaultFrameLayout::ZebDefaultFrameLayout(QWidget *frame, IZebFrameNavigator *navigator)
    : ZebFrameLayout(frame, navigator)
{
    box = new QVBoxLayout(frame);
}

ZebDefaultFrameLayout::~ZebDefaultFrameLayout()
{
    delete box.data();
}

void ZebDefaultFrameLayout::setFrames(const QList<QWidget *> &frames)
{
    if (!box)
        return;
    for (QWidget *w : frames)
        box->addWidget(w);
}

// Calls the base version explicitly because this class's own setFrames() is empty, which keeps
// showItem() from disturbing the box.
void ZebBoxFrameLayout::setItemFrames(const QList<QWidget *> &frames)
{
    itemFramesSet = true;
    ZebDefaultFrameLayout::setFrames(frames);
}

// The stack is the QObject parent, so this object goes with it; the label has no parent and is
// deleted in the destructor.
ZebNormalFrameLayoutAnimate::ZebNormalFrameLayoutAnimate(QStackedLayout *stackLayout)
    : QObject(stackLayout), stack(stackLayout), label(new QLabel)
{
    label->hide();
}

ZebNormalFrameLayoutAnimate::~ZebNormalFrameLayoutAnimate()
{
    delete label;
}

void ZebNormalFrameLayoutAnimate::show(QWidget *widget)
{
    stack->addWidget(widget);
    stack->setCurrentWidget(widget);
    widget->setVisible(true);
}

ZebNormalFrameLayout::ZebNormalFrameLayout(QWidget *frame, IZebFrameNavigator *navigator, int pos, bool splitterOn)
    : ZebFrameLayout(frame, navigator), position(pos), useSplitter(splitterOn), stack(new QStackedLayout)
{
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    switcher = new ZebNormalFrameLayoutAnimate(stack);
}

// If the stack is already gone, it took the switcher with it and neither is deleted here.
ZebNormalFrameLayout::~ZebNormalFrameLayout()
{
    // The switcher is the stack's child; a stack never installed is ours to free.
    if (stack && !stack->parent())
        delete stack.data();
    else if (stack)
        delete switcher;
}

void ZebNormalFrameLayout::apply()
{
    if (box || splitter) {
        // The old box or splitter takes the stack with it; a fresh one replaces it.
        // The navigator is the frame's: keep it out of the splitter's deletion.
        if (navigatorW && splitter)
            navigatorW->setParent(frameWidget);
        delete splitter.data();
        delete box.data();
        if (!stack) {
            stack = new QStackedLayout;
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            switcher = new ZebNormalFrameLayoutAnimate(stack);
        }
    }
    // Without a navigator the stack itself becomes the frame's layout and no box is built.
    if (!navigatorW) {
        if (frameWidget && !frameWidget->layout())
            frameWidget->setLayout(stack);
        if (QWidget *bar = toolBarWidgetOf(frameWidget))
            stack->setMenuBar(bar);
        return;
    }
    const bool vertical = position == 1 || position == 2;
    const bool navigatorFirst = position == 1 || position == 3;
    // Other positions build nothing.
    if (position < 1 || position > 4)
        return;
    if (vertical)
        box = new QVBoxLayout(frameWidget);
    else
        box = new QHBoxLayout(frameWidget);
    if (useSplitter) {
        splitter = new ZebNetScapeSplitter(vertical ? Qt::Vertical : Qt::Horizontal, nullptr);
        splitter->setHandleWidth(splitterHandleWidth);
    }
    ZebFrameLayout::apply();
    // Position 3 gives a horizontal row with the navigator at 0 and the content at 1; position 2
    // gives a column with the content at 0. That index receives the stretch, so the content takes
    // the extra space.
    const int contentIndex = navigatorFirst ? 1 : 0;
    if (!splitter) {
        if (navigatorFirst) {
            box->addWidget(navigatorW);
            box->addLayout(stack);
        } else {
            box->addLayout(stack);
            box->addWidget(navigatorW);
        }
        box->setStretch(contentIndex, 1);
        return;
    }
    box->addWidget(splitter);
    // A splitter holds widgets and not layouts, so the stack needs a carrier widget.
    auto *content = new QWidget(splitter);
    content->setLayout(stack);
    if (navigatorFirst) {
        splitter->addWidget(navigatorW);
        splitter->addWidget(content);
    } else {
        splitter->addWidget(content);
        splitter->addWidget(navigatorW);
    }
    splitter->setStretchFactor(contentIndex, 1);
}

void ZebNormalFrameLayout::addWidget(QWidget *widget)
{
    if (box)
        box->addWidget(widget, 0);
}

// Shows the first widget of the list and ignores the rest; an empty list leaves the present item
// in place.
void ZebNormalFrameLayout::setFrames(const QList<QWidget *> &frames)
{
    if (frames.isEmpty() || !frames.first())
        return;
    QWidget *first = frames.first();
    if (stack->count() == 1 && stack->widget(0) == first)
        return;
    // Deleting a layout item does not delete its widget. Going backwards keeps the remaining
    // indexes valid while the stack shrinks.
    for (int i = stack->count() - 1; i >= 0; --i)
        delete stack->takeAt(i);
    switcher->show(first);
}
