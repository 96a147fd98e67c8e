/*
 * Adds thin sunken vertical lines to a status bar, either among the ordinary parts or among the
 * permanent ones, which temporary messages do not cover; the bar is the parent of each line it
 * creates.
 */
#include "RibbonStatusBar.h"

#include <QFrame>

namespace GridRibbon {

namespace {

QFrame *makeSeparator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("RibbonStatusBarSeparator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    return line;
}

} // namespace

RibbonStatusBar::RibbonStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
}

QWidget *RibbonStatusBar::addSeparator()
{
    QFrame *line = makeSeparator(this);
    addWidget(line);
    return line;
}

QWidget *RibbonStatusBar::addPermanentSeparator()
{
    QFrame *line = makeSeparator(this);
    addPermanentWidget(line);
    return line;
}

} // namespace GridRibbon
