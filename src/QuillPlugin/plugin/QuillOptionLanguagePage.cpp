/*
 * Shows the languages as check boxes that turn into a single choice at the first click. The dialog
 * calls setLanguages() once to build them and reads checkedLanguages() on OK.
 */
#include "QuillOptionLanguagePage.h"

#include <OrbCollector.h>
#include <OrbFont.h>

#include <QCheckBox>
#include <QVBoxLayout>

QuillOptionLanguagePage::QuillOptionLanguagePage(QWidget *parent)
    : QWidget(parent)
{
}

void QuillOptionLanguagePage::setLanguages(const QStringList &names, const QStringList &selected)
{
    // A second call would add a second set of boxes and a second layout to the same widget.
    if (!m_checkBoxes.isEmpty())
        return;
    auto *layout = new QVBoxLayout(this);
    for (const QString &name : names) {
        auto *box = new QCheckBox(name, this);
        box->setFont(OrbFont::defaultFont());
        box->setChecked(selected.isEmpty() ? name.contains(QLatin1String("English")) : selected.contains(name));
        // clicked() comes from the user only, so the setChecked() calls in slotChkClicked() do not
        // start it again.
        connect(box, SIGNAL(clicked()), this, SLOT(slotChkClicked()));
        layout->addWidget(box);
        m_checkBoxes.append(box);
    }
    layout->addStretch(3);
}

QStringList QuillOptionLanguagePage::checkedLanguages() const
{
    QStringList names;
    for (QCheckBox *box : m_checkBoxes) {
        if (box->isChecked())
            names << box->text();
    }
    return names;
}

void QuillOptionLanguagePage::slotChkClicked()
{
    auto *clicked = qobject_cast<QCheckBox *>(sender());
    if (!clicked)
        return;
    for (QCheckBox *box : m_checkBoxes)
        box->setChecked(false);
    // Clicking the box that is already checked leaves it checked, so clicks cannot empty the
    // selection.
    clicked->setChecked(true);
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(QStringLiteral("Option"), clicked->text(), QString(), -1);
}
