#pragma once

#include "OrbUIStyleExport.h"

#include <QWidget>

class QFrame;
class QVBoxLayout;

// A panel whose body is one content widget, with an optional hairline along
// its top edge.
class ORBUISTYLE_EXPORT OrbDockableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OrbDockableWidget(QWidget *parent = nullptr);

    // Makes content the body (reparented to this widget). A previous body is
    // removed from the layout but not deleted.
    void addCenterContent(QWidget *content);
    // Shows a border line along the top; calling it again changes nothing.
    void addTopBorder();

    QWidget *centerContent() const { return m_content; }
    bool hasTopBorder() const { return m_topBorder != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QFrame *m_topBorder = nullptr;
    QWidget *m_content = nullptr;
};
