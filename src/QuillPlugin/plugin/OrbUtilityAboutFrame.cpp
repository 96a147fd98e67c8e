/*
 * Places the about panel in a dialog that cannot be resized, minimised or maximised, and takes the
 * window title from the panel's own "aboutTitle" child.
 */
#include "OrbUtilityAboutFrame.h"

#include <OrbFormHelper.h>
#include <QuillAboutFrame.h>

#include <QVariant>
#include <QVBoxLayout>

OrbUtilityAboutFrame::OrbUtilityAboutFrame(QWidget *parent)
    : OrbDialogUIBase(parent)
{
    auto *panel = new QuillAboutFrame(widCenterContent());
    if (OrbFormHelper *helper = getFormHelperPtr()) {
        // Without such a child the title is left alone, but the remaining window settings still
        // apply.
        if (QWidget *title = panel->findChild<QWidget *>(QStringLiteral("aboutTitle")))
            helper->setTitle(title->property("text").toString());
        helper->setResize(false);
        helper->setMinimumVisible(false);
        helper->setMaximumVisible(false);
    }
    auto *layout = new QVBoxLayout(widCenterContent());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}
