#pragma once

#include "OrbUIStyleExport.h"

#include <QWidget>

// Plain widget base whose background follows its style sheet (a bare QWidget
// subclass ignores "background" rules unless it paints them itself).
class ORBUISTYLE_EXPORT OrbBaseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OrbBaseWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
