#pragma once

#include "RibbonKitExport.h"

#include <QList>
#include <QToolButton>
#include <QWidget>

#include <memory>

class QMenu;

namespace GridRibbon {

class RibbonPage;
class RibbonQuickAccessBar;
class RibbonSystemButton;
class RibbonTabBar;

// The ribbon: an optional title row (window icon, quick-access bar, caption, window buttons),
// the tab row (system button, page tabs, option area at the right) and the current page.
// Pages are children of the bar and are kept by index; titles need not be unique, lookups
// by title answer the first match.
class RIBBONKIT_EXPORT RibbonBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentPageIndex READ currentPageIndex WRITE setCurrentPageIndex NOTIFY currentPageIndexChanged)
    Q_PROPERTY(bool minimized READ isMinimized WRITE setMinimized NOTIFY minimizationChanged)
    Q_PROPERTY(bool backstageVisible READ isBackstageVisible NOTIFY backstageVisibilityChanged)
public:
    explicit RibbonBar(QWidget *parent = nullptr);
    ~RibbonBar() override;

    int getPageCount() const;
    RibbonPage *getPage(int index) const;
    QList<RibbonPage *> pages() const;
    RibbonPage *findPage(const QString &title) const;
    int indexOfPage(const QString &title) const;
    int indexOfPage(const RibbonPage *page) const;
    RibbonPage *addPage(const QString &title);
    RibbonPage *insertPage(int index, const QString &title);
    void addPage(RibbonPage *page);
    void insertPage(int index, RibbonPage *page);
    void movePage(int from, int to);
    // Takes the page off the bar; it stays a hidden child until the caller deletes it.
    void removePage(RibbonPage *page);
    // Takes the page at the index off the bar and deletes it.
    void removePage(int index);
    void clearPages();

    int currentPageIndex() const;
    RibbonPage *currentPage() const;
    void setCurrentPageIndex(int index);
    void setCurrentPage(RibbonPage *page);

    // A minimised ribbon shows its tabs only; a clicked tab drops its page down.
    void setMinimized(bool minimized);
    bool isMinimized() const;
    // Set while the main window's document child is maximised.
    void setMaximized(bool maximized);
    bool isMaximized() const;
    // The title row is drawn by the ribbon while the frame theme is on.
    void setTitleBarVisible(bool visible);
    bool isTitleBarVisible() const;
    // Frame theme on: the main window loses the window manager's frame and the ribbon draws
    // the caption and window buttons; off: the window manager's frame comes back.
    void setFrameThemeEnabled(bool enabled);
    bool isFrameThemeEnabled() const;
    bool isBackstageVisible() const;

    RibbonSystemButton *getSystemButton() const;
    // Gives the system button a default action with a menu, and answers that action.
    QAction *addSystemButton(const QIcon &icon, const QString &text);
    RibbonQuickAccessBar *getQuickAccessBar() const;
    RibbonTabBar *tabBar() const;

    // The option area at the right end of the tab row shows the bar's own actions.
    QAction *addAction(QAction *action, Qt::ToolButtonStyle style);
    QAction *addAction(const QIcon &icon, const QString &text, Qt::ToolButtonStyle style,
                       QMenu *menu = nullptr);
    using QWidget::addAction;
    QAction *addWidget(QWidget *widget);
    // A menu owned by the bar whose action is added to the bar.
    QMenu *addMenu(const QString &title);
    QAction *addSeparator();

    // Key tips: letters shown over tabs and commands after Alt or F10. A tip set here wins
    // over the one made from the caption.
    void setKeyTip(QObject *actionOrWidget, const QString &tip);
    QString keyTip(QObject *actionOrWidget) const;
    bool isKeyTipsShown() const;
    void showKeyTips();
    void hideKeyTips();

    // The user's choices (minimised, current page, quick-access entries hidden), for the next
    // start. restoreState answers false and changes nothing for data it does not recognise.
    QByteArray saveState() const;
    bool restoreState(const QByteArray &state);

    int titleBarHeight() const;
    int tabBarHeight() const;
    QRect titleBarRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentPageChanged(RibbonPage *page);
    void currentPageIndexChanged(int index);
    void minimizationChanged(bool minimized);
    void backstageVisibilityChanged(bool visible);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void actionEvent(QActionEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    friend class RibbonGroup;
    friend class RibbonPage;
    friend class RibbonTab;
    friend class RibbonTabBar;
    friend class RibbonBackstageView;
    friend class RibbonMainWindow;
    friend class RibbonKeyTips;
    struct Private;
    std::unique_ptr<Private> d;

    void relayout();
    void updatePageVisibility();
    void tabClicked(int index);
    void tabDoubleClicked(int index);
    void pageDestroyed(QObject *page);
    void pageChanged(RibbonPage *page);
    void popupPage(RibbonPage *page);
    void pagePopupHidden(RibbonPage *page);
    void replayPress(const QPoint &globalPos);
    void setBackstageVisible(bool visible);
    void updateWindowButtons();
};

} // namespace GridRibbon
