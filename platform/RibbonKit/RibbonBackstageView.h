#pragma once

#include "RibbonKitExport.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace GridRibbon {

class RibbonBar;

// The full-window view of the system button: a menu column of the view's actions on the
// left (painted through drawMenuItem), a back button at its top and, for actions added with
// addPage, their page on the right. Triggering a plain action closes the view.
class RIBBONKIT_EXPORT RibbonBackstageView : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonBackstageView(QWidget *parent = nullptr);
    ~RibbonBackstageView() override;

    // An entry that shows the widget on the right instead of closing the view.
    QAction *addPage(const QString &text, QWidget *page);
    QWidget *activePage() const;
    void setActivePage(QWidget *page);
    QAction *addSeparator();

    // Opens over the window of the ribbon bar (below the title row) and closes again.
    void open(RibbonBar *bar);
    void closeBackstage();
    bool isOpen() const { return isVisible(); }

    int menuWidth() const;
    QRect actionRect(QAction *action) const;
    QWidget *backButton() const;

signals:
    void aboutToShow();
    void aboutToHide();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void actionEvent(QActionEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QAction *actionAt(const QPoint &pos) const;
    void activate(QAction *action);
    void placeGeometry();
    void layoutPages();

    QWidget *m_backButton = nullptr;
    QPointer<RibbonBar> m_bar;
    QHash<QAction *, QPointer<QWidget>> m_pages;
    QPointer<QWidget> m_activePage;
    QAction *m_hover = nullptr;
    QAction *m_pressed = nullptr;
};

} // namespace GridRibbon
