#pragma once

#include "ZebFrameworkExport.h"

#include <QToolButton>

// The title strip at the bottom of a group that has a pop-up group; drawn by the style
// as the kit's option-button element.
class ZEBFRAMEWORK_EXPORT ZebGroupOptionButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ZebGroupOptionButton(QWidget *parent = nullptr);

    // Where the strip goes in a group rectangle: height (0 = font height + 1) and the
    // width decrease of the settings file; one pixel row stays free below it.
    static QRect stripGeometry(const QRect &groupRect, int width, int height, int decreaseWidth, int fontHeight);

protected:
    void paintEvent(QPaintEvent *e) override;
};
