#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;

// The "Source Language" page of the options dialog: one check box per language.
// Once the user clicks a box the boxes act as a single choice; at opening several
// may be checked when several languages are stored.
class QuillOptionLanguagePage : public QWidget
{
    Q_OBJECT
public:
    explicit QuillOptionLanguagePage(QWidget *parent);

    // Builds the boxes once, in the order of names. A box starts checked when its
    // name is in selected, or, with nothing selected, when its name contains "English".
    void setLanguages(const QStringList &names, const QStringList &selected);
    // Texts of the checked boxes, in box order.
    QStringList checkedLanguages() const;
    const QList<QCheckBox *> &checkBoxes() const { return m_checkBoxes; }

protected slots:
    void slotChkClicked();

private:
    QList<QCheckBox *> m_checkBoxes;
};
