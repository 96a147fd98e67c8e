/*
 * Fills a vertical list with one text button per recent file and turns clicks and context-menu
 * choices into signals carrying the file's path. Each update discards the old buttons and builds
 * new ones. The list neither opens nor removes a file itself, so an entry goes away only when
 * updateRecentFileActions is called again without it.
 */
#include "DuxRibbonSystemPopup.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>
#include <QVBoxLayout>

DuxRibbonSystemPopupBar::DuxRibbonSystemPopupBar(QWidget *parent)
    : QMenu(parent)
{
}

DuxRibbonPageSystemPopup::DuxRibbonPageSystemPopup(QWidget *parent)
    : QWidget(parent)
{
}

DuxRibbonPageSystemRecentFileList::DuxRibbonPageSystemRecentFileList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // This stretch stays the last item and keeps the buttons at the top.
    m_layout->addStretch(1);
}

void DuxRibbonPageSystemRecentFileList::updateRecentFileActions(QStringList files)
{
    // Stopping at one item spares the trailing stretch.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        // Later: the list is often refreshed from a click on one of its own buttons.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Deleting a layout item does not delete its widget, hence the separate deleteLater.
        delete item;
    }
    m_files = files;
    int row = 0;
    for (const QString &file : files) {
        auto *button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setText(QFileInfo(file).fileName());
        button->setToolTip(QDir::toNativeSeparators(file));
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *remove = new QAction(tr("Remove from list"), button);
        button->addAction(remove);
        // The lambdas hold their own copy of the path, since the loop reference ends before any
        // click.
        connect(button, &QToolButton::clicked, this, [this, file] { emit openRecentFile(file); });
        connect(remove, &QAction::triggered, this, [this, file] { emit deleteRecentFile(file); });
        // Two files go in at 0 and 1, which moves the stretch to 2.
        m_layout->insertWidget(row++, button);
    }
}
