#pragma once

#include "OrbUIStyleExport.h"

#include <QPushButton>

// A flat push button. Type 0 is the plain button (white with a grey border),
// type 1 the primary one (filled with the product blue). Only the look differs;
// the type is exposed to style sheets as the property "orbType".
class ORBUISTYLE_EXPORT OrbPushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int orbType READ type WRITE setType)

public:
    enum Type { Plain = 0, Primary = 1 };

    explicit OrbPushButton(QWidget *parent = nullptr);
    explicit OrbPushButton(int type, QWidget *parent = nullptr);
    OrbPushButton(const QString &text, int type = Plain, QWidget *parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);

    // At least MinimumSize: a short caption still makes a button of usual width. The
    // minimum lives here, not in the style sheet, whose min-width would undo a fixed size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr int MinimumWidth = 64;
    static constexpr int MinimumHeight = 22;

private:
    int m_type = Plain;
};
