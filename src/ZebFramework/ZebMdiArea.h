#pragma once

#include "ZebFrameworkExport.h"

#include <QMdiArea>

// The main form's MDI area; a close request on its tab bar is reported as
// tabCloseRequested, so the form decides what closes.
class ZEBFRAMEWORK_EXPORT ZebMdiArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit ZebMdiArea(QWidget *parent = nullptr);

signals:
    void tabCloseRequested(int index);

protected:
    void childEvent(QChildEvent *event) override;
};
