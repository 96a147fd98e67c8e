#pragma once

// Not part of the kit's interface: key tips of a ribbon bar.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;

namespace GridRibbon {

class RibbonBar;
class RibbonPage;

// Shows letters over the ribbon's tabs, system button and quick-access entries after Alt or
// F10, then over the chosen page's commands; typing a tip's letters runs it, Esc steps back.
// Watches the application's input only while the bar's window is active.
class RibbonKeyTips : public QObject
{
    Q_OBJECT
public:
    explicit RibbonKeyTips(RibbonBar *bar);
    ~RibbonKeyTips() override;

    bool isShown() const { return m_level != None; }
    void showTopLevel();
    void showPage(RibbonPage *page);
    void hideAll();
    // The tips now shown, for tests and accessibility.
    QStringList shownTips() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    enum Level { None, Top, Page };
    struct Tip
    {
        QString text;
        QPointer<QWidget> target;
        QPointer<QWidget> label;
        int pageIndex = -1;
    };

    void showTips(QList<Tip> tips);
    void clearLabels();
    bool handleKey(int key, const QString &text);
    void activate(const Tip &tip);
    static void makeUnique(QList<Tip> &tips, const QStringList &captions);

    RibbonBar *m_bar;
    Level m_level = None;
    QList<Tip> m_tips;
    QString m_typed;
    bool m_altAlone = false;
};

} // namespace GridRibbon
