#pragma once

#include "OrbUIStyleExport.h"

#include <QWidget>

// A flat horizontal bar for small tool buttons: panel background and a hairline
// at the bottom. Subclasses lay out their own buttons; they may repaint and may
// pass the events they filter on to eventFilter here, which highlights the
// hovered child button.
class ORBUISTYLE_EXPORT OrbToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit OrbToolBar(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
