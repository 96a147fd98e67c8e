#pragma once

#include "OrbUIStyleExport.h"

#include <QString>

#include <functional>

class QWidget;

// Icon kind of a notice. Plain int so callers may pass the number (0 = information).
using OrbInformationIconType = int;
enum OrbInformationIcon : int {
    OrbIconInformation = 0,
    OrbIconWarning = 1,
    OrbIconError = 2,
    OrbIconQuestion = 3,
};

// Button that closed a notice.
enum OrbStandardButton : int {
    OrbNoButton = 0,
    OrbOkButton = 1,
    OrbCancelButton = 2,
};

// Modal notices in the product's look: a styled dialog with an icon, the text
// and an "OK" button; closing the title bar counts as OK.
class ORBUISTYLE_EXPORT OrbMessageBox
{
public:
    // Shows text modally and answers the button that closed the notice. An
    // empty title shows the application's name. Without a parent the notice
    // is centred on the active window (or the screen). Without a QApplication
    // (console tools) the text goes to the error output.
    static OrbStandardButton information(const QString &text, OrbInformationIconType iconType = OrbIconInformation,
                                         const QString &title = QString(), QWidget *parent = nullptr);

    // Test hook: while set, information() calls it instead of showing a dialog
    // and answers its result. Pass an empty function to show dialogs again.
    using Interceptor = std::function<OrbStandardButton(const QString &text, OrbInformationIconType iconType,
                                                        const QString &title, QWidget *parent)>;
    static void setInterceptor(Interceptor interceptor);
};
