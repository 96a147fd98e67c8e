#pragma once

#include "OrbUIStyleExport.h"

#include <QLineEdit>

// A flat single-line field. With w and h above 0 the field gets that fixed size.
class ORBUISTYLE_EXPORT OrbLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit OrbLineEdit(QWidget *parent = nullptr, int w = -1, int h = -1);
};
