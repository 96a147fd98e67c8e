#pragma once

#include "OrbUIStyleExport.h"

#include <QDialog>

class OrbFormHelper;
class QSizeGrip;
class QVBoxLayout;

// A frameless, styled modal dialog: a drawn title bar (its OrbFormHelper), an
// optional line under it, and the content area. Callers either set a layout
// on widCenterContent() or add widgets with addWidContent(), or both (the
// centre content comes first). The title bar's close button rejects the dialog.
class ORBUISTYLE_EXPORT OrbDialogUIBase : public QDialog
{
    Q_OBJECT

public:
    explicit OrbDialogUIBase(QWidget *parent = nullptr);
    ~OrbDialogUIBase() override;

    // Never null for dialogs of this class.
    OrbFormHelper *getFormHelperPtr() const { return m_formHelper; }
    // The central content widget (created on first call, owned by the dialog).
    QWidget *widCenterContent();
    // Adds content below the centre content; the dialog takes ownership.
    void addWidContent(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class OrbFormHelper;
    void setSizeGripVisible(bool visible);

    OrbFormHelper *m_formHelper = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_centerContent = nullptr;
    QSizeGrip *m_sizeGrip = nullptr;
};
