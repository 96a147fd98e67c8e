#pragma once

#include "RibbonKitExport.h"

#include <QIcon>
#include <QToolButton>
#include <QWidget>

#include <memory>

class QMenu;

namespace GridRibbon {

class RibbonPage;

// A captioned group of controls on a ribbon page. Each action gets one control: a tool
// button, a separator line or the widget of a QWidgetAction; layout() holds them in the
// order of actions(). A group that does not fit its page is drawn small, then reduced to a
// single button on the page (its text is the group's title) that pops the group up below it.
class RIBBONKIT_EXPORT RibbonGroup : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
public:
    // How much room the group takes: large buttons, all buttons small, one button.
    enum ReductionLevel { LevelLarge = 0, LevelSmall = 1, LevelPopup = 2 };

    explicit RibbonGroup(QWidget *parent = nullptr);
    RibbonGroup(const QString &title, QWidget *parent = nullptr);
    ~RibbonGroup() override;

    QString title() const;
    void setTitle(const QString &title);
    QIcon icon() const;
    void setIcon(const QIcon &icon);

    // The page whose group list holds this group, or null.
    RibbonPage *page() const;
    bool isReduced() const;
    ReductionLevel reductionLevel() const;

    // The option (dialog launcher) button; hidden until setOptionButtonVisible(true).
    QAction *optionButtonAction() const;
    void setOptionButtonVisible(bool visible);
    bool isOptionButtonVisible() const;

    // Grouping packs small controls into up to three rows side by side without gaps;
    // centering centres the controls vertically (and the content in a wider group).
    void setControlsGrouping(bool grouping);
    bool isControlsGrouping() const;
    void setControlsCentering(bool centering);
    bool isControlsCentering() const;

    QAction *addAction(QAction *action, Qt::ToolButtonStyle style, QMenu *menu = nullptr,
                       QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    QAction *addAction(const QIcon &icon, const QString &text, Qt::ToolButtonStyle style,
                       QMenu *menu = nullptr,
                       QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    // As addAction, placed before another action of the group (at the end when it is not one).
    QAction *insertAction(QAction *before, QAction *action, Qt::ToolButtonStyle style,
                          QMenu *menu = nullptr,
                          QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    using QWidget::addAction;
    using QWidget::insertAction;
    QAction *addSeparator();
    QAction *insertSeparator(QAction *before);
    // The group takes the widget into its layout; removing the answered action gives it back hidden.
    QAction *addWidget(QWidget *widget);
    QAction *insertWidget(QAction *before, QWidget *widget);
    // The control that stands for an action of the group, or null.
    QWidget *widgetForAction(QAction *action) const;

    // Pops a reduced group up below its page button; closes such a pop-up.
    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;

    // Width the group needs at a level, in device-independent pixels.
    int widthForLevel(ReductionLevel level) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setVisible(bool visible) override;

signals:
    void actionTriggered(QAction *action);
    void released();
    void titleChanged(const QString &title);

protected:
    bool event(QEvent *e) override;
    void actionEvent(QActionEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    friend class RibbonPage;
    friend class RibbonGroupLayout;
    struct Private;
    std::unique_ptr<Private> d;

    void setPage(RibbonPage *page);
    void setReductionLevel(ReductionLevel level);
    void dockIntoPage();
    void onControlTriggered(QAction *action);
    void placeOptionButton();
};

} // namespace GridRibbon
