/*
 * Declares a widget that ties a page pointer to a caption and two paint flags. The setters and the
 * enter and leave handlers change that state; paintEvent reads it.
 */
#pragma once

#include "RibbonKitExport.h"

#include <QWidget>

namespace GridRibbon {

class RibbonPage;

// The tab of one page; its caption is painted through the style's paintTabLabel.
class RIBBONKIT_EXPORT RibbonTab : public QWidget
{
    Q_OBJECT
public:
    RibbonTab(RibbonPage *page, QWidget *parent);

    RibbonPage *page() const { return m_page; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    // Not owned. Must not be null on construction, where the title is read, and is dereferenced
    // again when a selected tab of a minimized bar is painted.
    RibbonPage *m_page;
    QString m_text;
    bool m_selected = false;
    bool m_hover = false;
};

} // namespace GridRibbon
