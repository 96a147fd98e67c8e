#pragma once

#include "OrbUIStyleExport.h"

#include <QString>

class QWidget;

// Named style sheets of the widget library, compiled in as resources
// (":/OrbUIStyle/styles/<name>.qss"). "default" is the product's flat look.
class ORBUISTYLE_EXPORT OrbStyleHelper
{
public:
    static OrbStyleHelper *getInstance();

    // Applies the named style sheet to widget (and so to its children). An
    // unknown name leaves the widget unchanged and answers false.
    bool setStyle(QWidget *widget, const QString &name);
    // The text of the named style sheet; empty when there is none.
    QString styleSheet(const QString &name) const;

private:
    OrbStyleHelper() = default;
};
