#pragma once

#include "OrbUIStyleExport.h"

#include <QWidget>

// A flat horizontal bar for small tool buttons: panel background and a hairline
// at the bottom; the "default" style gives its buttons a flat hover look.
// Subclasses lay out their own buttons, may repaint, and pass the events they
// filter on to eventFilter here (which filters nothing itself).
class ORBUISTYLE_EXPORT OrbToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit OrbToolBar(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
