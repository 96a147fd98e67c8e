#pragma once

// Not part of the kit's interface: the layout of a group's controls.

#include <QLayout>
#include <QList>
#include <QToolButton>

namespace GridRibbon {

class RibbonGroup;

// Vertical line between controls of a group.
class RibbonGroupSeparator : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonGroupSeparator(QWidget *parent);
    QSize sizeHint() const override { return QSize(7, 20); }

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The group's option button, painted as the kit's option-button primitive.
class RibbonGroupOptionButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RibbonGroupOptionButton(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// Height of a group: margins, a large button and the caption strip.
int ribbonGroupHeight(const QWidget *widget);
// The caption strip of a group of the given size.
QRect ribbonGroupCaptionRect(const QWidget *group);

// Places a group's controls: large controls take the full height, small ones stand three to
// a column (or, with controls grouping, in up to three rows side by side). Items follow the
// order of the group's actions.
class RibbonGroupLayout : public QLayout
{
public:
    explicit RibbonGroupLayout(RibbonGroup *group);
    ~RibbonGroupLayout() override;

    void addItem(QLayoutItem *item) override;
    void insertControl(int index, QWidget *control);
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return m_items.size(); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

    // Width of the controls when laid out at a reduction level (0 large, 1 small).
    int contentWidth(int level) const;

private:
    int place(const QRect &content, int level, bool apply) const;

    RibbonGroup *m_group;
    QList<QLayoutItem *> m_items;
    mutable int m_width[2] = {-1, -1};
};

} // namespace GridRibbon
