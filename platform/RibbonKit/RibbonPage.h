#pragma once

#include "RibbonKitExport.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

namespace GridRibbon {

class RibbonBar;
class RibbonGroup;
class RibbonButton;

// One page of a ribbon bar, shown under its tab: groups side by side. When the groups do not
// fit, the rightmost that can still shrink is drawn small, then reduced to one button, and
// restored in the opposite order as the page widens. While the ribbon is minimised the page
// is a pop-up window (Qt::Popup) that drops down under the tabs.
class RIBBONKIT_EXPORT RibbonPage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
public:
    explicit RibbonPage(QWidget *parent = nullptr);
    RibbonPage(const QString &title, QWidget *parent = nullptr);
    ~RibbonPage() override;

    QString title() const;
    void setTitle(const QString &title);
    RibbonBar *ribbonBar() const;

    int groupCount() const;
    RibbonGroup *getGroup(int index) const;
    QList<RibbonGroup *> groups() const;
    // First group with exactly this title, or null.
    RibbonGroup *findGroup(const QString &title) const;
    int groupIndex(const RibbonGroup *group) const;
    RibbonGroup *addGroup(const QString &title);
    RibbonGroup *insertGroup(int index, const QString &title);
    void addGroup(RibbonGroup *group);
    void insertGroup(int index, RibbonGroup *group);
    void moveGroup(int from, int to);
    // Takes the group off the page: it is hidden and stays a child of the page until the
    // caller deletes it. Deleting a group also takes it off.
    void removeGroup(RibbonGroup *group);
    void removeGroup(int index);
    void clearGroups();

    // The page button that stands for a reduced group, or null.
    RibbonButton *reducedButton(const RibbonGroup *group) const;
    // Whether the page's tab is offered (hidden pages keep their groups).
    bool isPageVisible() const;
    void setVisible(bool visible) override;
    // Height of a page holding groups, for the given widget's style and font.
    static int pageHeight(const QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // The groups of the page report commands here: a dropped-down page then closes.
    void actionTriggered(QAction *action);
    void released();

signals:
    void titleChanged(const QString &title);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    friend class RibbonBar;
    friend class RibbonGroup;
    struct Private;
    std::unique_ptr<Private> d;

    void relayout();
    void scheduleRelayout();
    void setShownByBar(bool shown);
    void groupChanged(RibbonGroup *group);
    void commandExecuted();
};

} // namespace GridRibbon
