#pragma once

#include "QuillUICommonExport.h"

#include <ZebRibbonStatusBar.h>

class QLabel;

// The main form's thin blue status bar with the signed-in user's name in white.
class QUILLUICOMMON_EXPORT QuillRibbonStatusBar : public ZebRibbonStatusBar
{
    Q_OBJECT
public:
    explicit QuillRibbonStatusBar(QWidget *parent = nullptr);

    // Creates the user label and fills it; the label then follows sign-in and sign-out.
    void initCustomBar();
    void updateStatusText();
    QLabel *userLabel() const { return m_pUserLabel; }

    void resetZoomValue() {}
    void updateZoomValue(int) {}
    void updateByMouseWheel(bool) {}
    void setZoomCtrlVisible(bool) {}

signals:
    void sliderValueChanged(int);

private:
    QLabel *m_pUserLabel = nullptr;
};
