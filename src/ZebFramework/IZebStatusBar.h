#pragma once

#include "ZebFrameworkExport.h"

#include <QStringList>

class QWidget;

// The main window's status bar as frames and the main form see it.
class ZEBFRAMEWORK_EXPORT IZebStatusBar
{
public:
    virtual ~IZebStatusBar();
    virtual void addWidget(QWidget *widget, int stretch) = 0;
    virtual void addSeparator() = 0;
    virtual int insertWidget(int index, QWidget *widget, int stretch) = 0;
    virtual void removeWidget(QWidget *widget) = 0;
    // The status texts the main form hands over.
    virtual void statusHook(QStringList &texts) = 0;
};
