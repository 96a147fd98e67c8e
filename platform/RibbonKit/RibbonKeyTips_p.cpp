/*
 * Runs the ribbon's keyboard mode from an event filter on the whole application. Alt or F10 leads
 * to showTopLevel, a tab's tip leads through activate to showPage, and both collect tips with a
 * parallel list of captions, pass them through makeUnique and hand them to showTips. Typed keys
 * come back through eventFilter to handleKey, which narrows the tips by prefix until one matches
 * in full. The level, the tip list and the letters typed so far are the shared state, and hideAll
 * resets them together.
 */
#include "RibbonKeyTips_p.h"

#include "RibbonBar.h"
#include "RibbonBar_p.h"
#include "RibbonButton.h"
#include "RibbonGroup.h"
#include "RibbonKitUtil_p.h"
#include "RibbonPage.h"
#include "RibbonQuickAccessBar.h"
#include "RibbonStyle.h"
#include "RibbonSystemButton.h"
#include "RibbonTab.h"
#include "RibbonTabBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

namespace GridRibbon {

namespace {

// One key tip: a small framed label over the widget it stands for.
class KeyTipLabel : public QWidget
{
public:
    // Sizes itself to the text once, since the text doesn't change later. The width is at least
    // the height, so a single narrow letter still gets a square label.
    KeyTipLabel(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setObjectName(QStringLiteral("RibbonKeyTip"));
        setAccessibleName(text);
        // A label covers part of its target, so mouse events must pass through to the widget
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        setFont(f);
        const QFontMetrics fm(f);
        resize(qMax(fm.horizontalAdvance(text) + 8, fm.height() + 2), fm.height() + 2);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor("#FDFDF0"));
        p.setPen(QColor("#6D6D6D"));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(QColor("#202020"));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The letter a caption offers: its mnemonic, else its first letter or digit.
QString firstLetter(const QString &caption)
{
    // "E&xit" gives "X"; without a mnemonic "Paste" gives "P".
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("&([^&])")).match(caption);
    if (m.hasMatch())
        return m.captured(1).toUpper();
    for (const QChar c : plainText(caption))
        if (c.isLetterOrNumber())
            return QString(c.toUpper());
    // A caption with no letter or digit still needs a tip that can be typed.
    return QStringLiteral("X");
}

} // namespace

// The bar is also the parent, which owns this object, so a plain pointer to it is enough.
RibbonKeyTips::RibbonKeyTips(RibbonBar *bar)
    : QObject(bar)
    , m_bar(bar)
{
    qApp->installEventFilter(this);
}

RibbonKeyTips::~RibbonKeyTips()
{
    qApp->removeEventFilter(this);
}

// Works in two passes: count each text, then rename those that are shared. With "Home" and "Help"
// both asking for "H", neither keeps it: they become "HO" and "HE", so that typing H narrows to
// the two instead of running one. The captions must be in the same order as the tips.
void RibbonKeyTips::makeUnique(QList<Tip> &tips, const QStringList &captions)
{
    // Tips that collide get a second letter of their caption, or a digit.
    QHash<QString, int> seen;
    for (const Tip &t : tips)
        seen[t.text] += 1;
    QSet<QString> used;
    for (int i = 0; i < tips.size(); ++i) {
        if (seen.value(tips[i].text) < 2 && !used.contains(tips[i].text)) {
            used.insert(tips[i].text);
            continue;
        }
        // Only the first character is kept, so two "ZC" tips of reduced groups captioned
        // "Clipboard" and "Cells" turn into "ZL" and "ZE".
        const QString base = tips[i].text.left(1);
        QString chosen;
        const QString plain = plainText(captions.value(i)).toUpper();
        for (int k = 1; k < plain.size() && chosen.isEmpty(); ++k) {
            const QString candidate = base + plain.at(k);
            if (plain.at(k).isLetterOrNumber() && !used.contains(candidate) && !seen.contains(candidate))
                chosen = candidate;
        }
        // Reached when the caption is empty or its letters are used up; the first free number is
        // appended, as in "F1".
        for (int k = 1; chosen.isEmpty(); ++k)
            if (!used.contains(base + QString::number(k)))
                chosen = base + QString::number(k);
        tips[i].text = chosen;
        used.insert(chosen);
    }
}

void RibbonKeyTips::showTopLevel()
{
    RibbonBar::Private *d = m_bar->d.get();
    QList<Tip> tips;
    QStringList captions;
    // isHidden tests the widget's own hidden state, which doesn't depend on whether its parents
    // are on screen.
    if (!d->systemButton->isHidden()) {
        Tip t;
        t.text = m_bar->keyTip(d->systemButton).isEmpty() ? QStringLiteral("F") : m_bar->keyTip(d->systemButton);
        t.target = d->systemButton;
        tips << t;
        captions << QString();
    }
    // The counter moves only for entries without a tip of their own: with a custom tip on the
    // second of three entries, the others get 1 and 2.
    int number = 1;
    for (QAction *a : d->quickAccess->actions()) {
        QWidget *w = d->quickAccess->widgetForAction(a);
        if (!w || w->isHidden())
            continue;
        Tip t;
        t.text = m_bar->keyTip(a).isEmpty() ? QString::number(number++) : m_bar->keyTip(a);
        t.target = w;
        tips << t;
        captions << QString();
    }
    for (int i = 0; i < m_bar->getPageCount(); ++i) {
        RibbonPage *page = m_bar->getPage(i);
        if (!page->isPageVisible())
            continue;
        Tip t;
        t.text = m_bar->keyTip(page).isEmpty() ? firstLetter(page->title()) : m_bar->keyTip(page);
        t.target = d->tabs.value(page);
        // This is the index among all pages, hidden ones included, as activate passes it back to
        // getPage. A value of 0 or more is also what marks a tip as a tab's.
        t.pageIndex = i;
        tips << t;
        captions << page->title();
    }
    makeUnique(tips, captions);
    m_level = Top;
    showTips(tips);
}

void RibbonKeyTips::showPage(RibbonPage *page)
{
    QList<Tip> tips;
    QStringList captions;
    for (RibbonGroup *group : page->groups()) {
        // A reduced group may be hidden itself, yet its page button stands in for it and gets a
        // single tip instead of one for each command.
        if (group->isHidden() && !group->isReduced())
            continue;
        if (group->isReduced()) {
            Tip t;
            t.text = m_bar->keyTip(group).isEmpty() ? QStringLiteral("Z") + firstLetter(group->title())
                                                    : m_bar->keyTip(group);
            t.target = page->reducedButton(group);
            tips << t;
            captions << group->title();
            continue;
        }
        for (QAction *a : group->actions()) {
            QWidget *w = group->widgetForAction(a);
            if (a->isSeparator() || !w || w->isHidden())
                continue;
            Tip t;
            t.text = m_bar->keyTip(a).isEmpty() ? firstLetter(a->text()) : m_bar->keyTip(a);
            t.target = w;
            tips << t;
            captions << a->text();
        }
    }
    makeUnique(tips, captions);
    m_level = Page;
    showTips(tips);
}

// Replaces whatever is shown, including the letters typed so far. A tip whose target is gone gets
// no label.
void RibbonKeyTips::showTips(QList<Tip> tips)
{
    clearLabels();
    m_typed.clear();
    m_tips = tips;
    for (Tip &t : m_tips) {
        if (!t.target)
            continue;
        // The label belongs to the target's own window, which for a page shown as a pop-up is not
        // the bar's window.
        QWidget *host = t.target->window();
        auto *label = new KeyTipLabel(t.text, host);
        const QRect r(t.target->mapTo(host, QPoint(0, 0)), t.target->size());
        // Over a tall control the tip sits inside the bottom edge; over a short one it straddles
        // that edge. With a label 16 high, a control 66 high at y 0 puts it at 65 - 16 - 2 = 47,
        // and one 22 high at 21 - 8 = 13.
        const bool tall = t.target->height() > 40;
        QPoint at(r.center().x() - label->width() / 2,
                  tall ? r.bottom() - label->height() - 2 : r.bottom() - label->height() / 2);
        if (qobject_cast<RibbonButton *>(t.target.data()) && !tall)
            at.setX(r.left() + 4);
        // A tab's tip hangs below its caption, which stays readable.
        if (qobject_cast<RibbonTab *>(t.target.data()))
            at.setY(r.bottom() - 3);
        // The inner qMax keeps the range valid when the window is smaller than the label.
        at.setX(qBound(0, at.x(), qMax(0, host->width() - label->width())));
        at.setY(qBound(0, at.y(), qMax(0, host->height() - label->height())));
        label->move(at);
        label->show();
        label->raise();
        t.label = label;
    }
}

// Labels are children of their host window and may have gone with it; the guarded pointer is then
// null and deleting it does nothing.
void RibbonKeyTips::clearLabels()
{
    for (Tip &t : m_tips)
        delete t.label.data();
    m_tips.clear();
}

void RibbonKeyTips::hideAll()
{
    clearLabels();
    m_level = None;
    m_typed.clear();
}

QStringList RibbonKeyTips::shownTips() const
{
    QStringList list;
    for (const Tip &t : m_tips)
        list << t.text;
    return list;
}

void RibbonKeyTips::activate(const Tip &tip)
{
    // Copied out first, because hideAll below empties the tip list.
    QWidget *target = tip.target;
    if (tip.pageIndex >= 0) {
        RibbonPage *page = m_bar->getPage(tip.pageIndex);
        if (m_bar->isMinimized())
            m_bar->tabClicked(tip.pageIndex);
        else
            m_bar->setCurrentPageIndex(tip.pageIndex);
        showPage(page);
        return;
    }
    // The tips must be gone before the command runs, as showMenu returns only once its menu has
    // closed.
    hideAll();
    if (auto *system = qobject_cast<RibbonSystemButton *>(target)) {
        system->popup();
        return;
    }
    if (auto *button = qobject_cast<QToolButton *>(target)) {
        // click() emits the signal but opens no menu, so an instant-popup button needs showMenu.
        if (button->popupMode() == QToolButton::InstantPopup && (button->menu() || (button->defaultAction() && button->defaultAction()->menu())))
            button->showMenu();
        else
            button->click();
    }
}

// Returns whether the key was used up; keys that are neither Esc nor a letter or digit go on to
// the focused widget.
bool RibbonKeyTips::handleKey(int key, const QString &text)
{
    if (key == Qt::Key_Escape) {
        if (m_level == Page && !m_typed.isEmpty())
            m_typed.clear();
        else if (m_level == Page)
            showTopLevel();
        else
            hideAll();
        return true;
    }
    if (text.isEmpty() || !text.at(0).isLetterOrNumber())
        return false;
    const QString typed = m_typed + text.toUpper();
    // Holds copies, so the tip passed to activate outlives the clearing of m_tips.
    QList<Tip> matching;
    for (const Tip &t : qAsConst(m_tips))
        if (t.text.startsWith(typed))
            matching << t;
    // m_typed is left as it was, so a wrong letter doesn't count towards the next match.
    if (matching.isEmpty())
        return true; // not a tip: swallowed, the tips stay
    for (const Tip &t : qAsConst(matching)) {
        if (t.text == typed) {
            activate(t);
            return true;
        }
    }
    // Only a prefix so far: "H" keeps "HO" and "HE" visible and hides the others.
    m_typed = typed;
    for (Tip &t : m_tips)
        if (t.label)
            t.label->setVisible(t.text.startsWith(typed));
    return true;
}

bool RibbonKeyTips::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type type = e->type();
    // The filter sees every event of the application, so the types of no interest leave before any
    // further work.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress
        && type != QEvent::WindowDeactivate && type != QEvent::Resize && type != QEvent::ShortcutOverride)
        return false;
    QWidget *window = m_bar->window();
    auto *widget = qobject_cast<QWidget *>(watched);
    // Objects that aren't widgets fail the cast. Widgets of other windows count only while tips
    // are shown and their window has a parent widget, as a pop-up does.
    if (!widget || !window || (widget->window() != window && !(isShown() && widget->window()->parentWidget())))
        return false;
    switch (type) {
    case QEvent::ShortcutOverride: {
        // While tips are shown letters belong to them, not to shortcuts.
        auto *key = static_cast<QKeyEvent *>(e);
        if (isShown() && (key->key() == Qt::Key_Escape || (!key->text().isEmpty() && key->text().at(0).isLetterOrNumber()))) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which then
            // reaches handleKey.
            e->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(e);
        // A held key counts once; its repeats are swallowed while tips are shown.
        if (key->isAutoRepeat())
            return isShown();
        if (key->key() == Qt::Key_Alt && !(key->modifiers() & ~Qt::AltModifier)) {
            m_altAlone = true;
            return false;
        }
        // Another key after Alt makes it a combination, so releasing Alt after Alt+F4 or the like
        // doesn't bring up the tips.
        m_altAlone = false;
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
            if (isShown())
                hideAll();
            else
                showTopLevel();
            return true;
        }
        if (!isShown())
            return false;
        // Ctrl and Alt combinations dismiss the tips and still reach their usual receiver.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            hideAll();
            return false;
        }
        return handleKey(key->key(), key->text());
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(e);
        // Acts on release, because only then is it known that Alt was pressed alone.
        if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            m_altAlone = false;
            if (isShown())
                hideAll();
            else if (widget->window() == window)
                showTopLevel();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
        // Alt held during a click isn't Alt alone either.
        m_altAlone = false;
        if (isShown())
            hideAll();
        return false;
    case QEvent::WindowDeactivate:
    case QEvent::Resize:
        // Label positions are worked out once, so a resize of the window would leave them
        // misplaced. Resizes of child widgets are ignored.
        if (isShown() && watched == window)
            hideAll();
        return false;
    default:
        return false;
    }
}

} // namespace GridRibbon
