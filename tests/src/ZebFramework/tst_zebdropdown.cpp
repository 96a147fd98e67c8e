/*
 * Tests the drop-down classes on their own: how a ZebDropDownMenu keeps its main action in step
 * with the current command, and how two kinds of combo button follow a triggered entry. Most menu
 * tests start from a fixture with three commands and emit the menu's triggered signal by hand,
 * since no menu is opened on screen. They then read back the main action, the current command and
 * the recent list. The combo-button tests trigger the entries directly and use signal spies to
 * count how often a command runs.
 */
#include "MessageLog.h"

#include <RibbonGroup.h>
#include <ZebAction.h>
#include <ZebComboButton.h>
#include <ZebComboButton2.h>
#include <ZebDropDownMenu.h>

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Command with separate name, caption and hint, so a test can leave one empty and see which other
// text takes its place.
class Command : public ZebAction
{
public:
    Command(const QString &name, const QString &caption, const QString &hint = QString())
        : m_name(name), m_caption(caption)
    {
        setHint(hint);
        getQAction()->setText(caption.isEmpty() ? name : caption);
        // Any non-null icon will do; it lets a test see that the icon reaches the main action.
        QPixmap pm(8, 8);
        pm.fill(Qt::red);
        m_icon = QIcon(pm);
    }
    QString getName() override { return m_name; }
    QString getCaption() override { return m_caption; }
    QIcon getIcon(IconType) override { return m_icon; }
    QString m_name, m_caption;
    QIcon m_icon;
};

// Implements the interface without deriving from ZebAction, so it offers no QAction. The menu has
// to refuse it.
class NotAZebAction : public IZebAction
{
public:
    QString getName() override { return QStringLiteral("x"); }
    QString getCaption() override { return QString(); }
    QString getHint() override { return QString(); }
    QIcon getIcon(IconType) override { return QIcon(); }
    QString getRemark() override { return QString(); }
    bool getVisible() override { return true; }
    bool getEnabled() override { return true; }
    bool execute() override { return true; }
    bool isChecked() override { return false; }
};

// A menu with a main action and three commands a, b, c.
struct MenuFixture
{
    explicit MenuFixture(bool switchOnTrigger)
    {
        // The mode and the main action are set before the commands are added, so the first
        // command, a, is shown by main from the start.
        menu.setSwitchOnTrigger(switchOnTrigger);
        menu.setMainAction(&main);
        for (const char *n : {"a", "b", "c"})
            cmds.emplace_back(new Command(QString::fromLatin1(n), QStringLiteral("Caption ") + QLatin1String(n),
                                          QStringLiteral("Hint ") + QLatin1String(n)));
        for (auto &c : cmds)
            menu.addAction(c.get(), -1);
    }
    // Members are destroyed in reverse order: the commands go first, while the menu they leave and
    // its main action still exist.
    QAction main;
    ZebDropDownMenu menu;
    std::vector<std::unique_ptr<Command>> cmds;
    QAction *q(int i) { return cmds.at(i)->getQAction(); }
};

} // namespace

class tst_ZebDropDown : public QObject
{
    Q_OBJECT
private slots:
    void withoutSwitchMainStaysOnFirst();
    void withSwitchMainFollowsAndRepeats();
    void emptyCaptionAndHintFallBack();
    void removalMovesCurrentAndEmptiesMain();
    void refreshChoosesEnabledCommand();
    void addTwiceAndForeignCommands();
    void destroyedCommandLeavesMenu();
    void comboButtonSwitchesDefaultAction();
    void comboButtonFlagsZeroKeepsTextAndIcon();
    void comboButtonLogsLifetime();
    void comboButton2FollowsChoice();
};

void tst_ZebDropDown::withoutSwitchMainStaysOnFirst()
{
    MenuFixture f(false);
    QCOMPARE(f.menu.currentAction(), f.q(0));
    // trigger() runs the command and the emit below plays the menu's report of the choice. Without
    // switching, neither moves the main action away from a.
    f.q(2)->trigger();
    emit f.menu.triggered(f.q(2));
    QCOMPARE(f.main.text(), QStringLiteral("Caption a"));
    QCOMPARE(f.menu.currentAction(), f.q(0));
}

void tst_ZebDropDown::withSwitchMainFollowsAndRepeats()
{
    MenuFixture f(true);
    QSignalSpy cRuns(f.q(2), &QAction::triggered);
    emit f.menu.triggered(f.q(2)); // what QMenu emits when the user picks c
    QCOMPARE(f.menu.currentAction(), f.q(2));
    QCOMPARE(f.main.text(), QStringLiteral("Caption c"));
    QCOMPARE(f.main.toolTip(), QStringLiteral("Hint c"));
    QVERIFY(!f.main.icon().isNull());
    // Oldest first. The initial command a is listed too, although nobody picked it.
    QCOMPARE(f.menu.recentActions(), (QList<QAction *>{f.q(0), f.q(2)}));
    f.main.trigger();
    // The single run comes from the main action. Emitting the menu's signal changed the current
    // command but did not run c.
    QCOMPARE(cRuns.count(), 1);
}

void tst_ZebDropDown::emptyCaptionAndHintFallBack()
{
    QAction main;
    ZebDropDownMenu menu;
    menu.setMainAction(&main);
    Command noCaption(QStringLiteral("name-only"), QString());
    menu.addAction(&noCaption, 0);
    QCOMPARE(main.text(), QStringLiteral("name-only"));
    Command noHint(QStringLiteral("n2"), QStringLiteral("Cap"));
    // Switched on only now, so that picking the second command moves the main action to it.
    menu.setSwitchOnTrigger(true);
    menu.addAction(&noHint, -1);
    emit menu.triggered(noHint.getQAction());
    QCOMPARE(main.toolTip(), QStringLiteral("Cap")); // getHint() falls back to the caption
}

void tst_ZebDropDown::removalMovesCurrentAndEmptiesMain()
{
    MenuFixture f(true);
    emit f.menu.triggered(f.q(1));
    QVERIFY(f.menu.removeAction(f.cmds[1].get()));
    // With b current and a, b as the recent list, removing b falls back to a.
    QCOMPARE(f.menu.currentAction(), f.q(0));
    QVERIFY(!f.menu.recentActions().contains(f.q(1)));
    f.menu.removeAction(f.cmds[0].get());
    QCOMPARE(f.main.text(), QStringLiteral("Caption c"));
    f.menu.removeAction(f.cmds[2].get());
    // Once the last command is gone there is no current one, and main must not keep the old text
    // or icon.
    QCOMPARE(f.menu.currentAction(), nullptr);
    QVERIFY(f.main.text().isEmpty());
    QVERIFY(f.main.icon().isNull());
}

void tst_ZebDropDown::refreshChoosesEnabledCommand()
{
    MenuFixture f(true);
    emit f.menu.triggered(f.q(1));
    emit f.menu.triggered(f.q(2)); // recent: a, b, c
    f.cmds[2]->setEnabledFlag(false);
    f.menu.refresh();
    QCOMPARE(f.menu.currentAction(), f.q(1)); // the most recent enabled one before c
    QVERIFY(f.main.isEnabled());

    // Now a and b are disabled and only c can run.
    f.cmds[0]->setEnabledFlag(false);
    f.cmds[1]->setEnabledFlag(false);
    f.cmds[2]->setEnabledFlag(true);
    f.menu.refresh();
    QCOMPARE(f.menu.currentAction(), f.q(2)); // none in recent before b: the first enabled in menu order

    f.cmds[2]->setEnabledFlag(false);
    f.menu.refresh();
    // With no enabled command left, the main action is disabled as well.
    QVERIFY(!f.main.isEnabled());
}

void tst_ZebDropDown::addTwiceAndForeignCommands()
{
    MenuFixture f(false);
    // Adding a command again answers true but makes no second entry, so both counts below stay at
    // 3.
    QVERIFY(f.menu.addAction(f.cmds[0].get(), 0));
    QCOMPARE(f.menu.commandCount(), 3);
    QCOMPARE(f.menu.actions().size(), 3);
    NotAZebAction foreign;
    QVERIFY(!f.menu.addAction(&foreign, 0));
    QVERIFY(!f.menu.removeAction(&foreign));
    // The separator comes back as an object of its own, which answers like a command: execute()
    // succeeds and isChecked() is false.
    ZebDropDownMenuSeparatorAction *sep = f.menu.addSeparator(1);
    QVERIFY(sep->separator()->isSeparator());
    QCOMPARE(f.menu.actions().indexOf(sep->separator()), 1);
    QVERIFY(sep->execute());
    QVERIFY(!sep->isChecked());
}

void tst_ZebDropDown::destroyedCommandLeavesMenu()
{
    MenuFixture f(true);
    emit f.menu.triggered(f.q(1));
    // Destroys the current command without calling removeAction(). The menu must notice and drop
    // it, or it would keep a dangling pointer.
    f.cmds[1].reset();
    QCOMPARE(f.menu.commandCount(), 2);
    QCOMPARE(f.menu.currentAction(), f.q(0));
}

void tst_ZebDropDown::comboButtonSwitchesDefaultAction()
{
    QWidget parent;
    auto *button = new ZebComboButton(&parent);
    QAction first(QStringLiteral("First"), nullptr), second(QStringLiteral("Second Longer"), nullptr);
    auto *a = new QAction(QStringLiteral("First"));
    auto *b = new QAction(QStringLiteral("Second longer"));
    button->addAction(a, QIcon(), true);
    button->addAction(b, QIcon(), true);
    QCOMPARE(button->defaultAction(), a);
    QSignalSpy aRuns(a, &QAction::triggered), bRuns(b, &QAction::triggered);

    a->trigger(); // already current: nothing changes
    QCOMPARE(button->getCurrentIndex(), 0);
    b->trigger();
    QCOMPARE(button->getCurrentIndex(), 1);
    QCOMPARE(button->defaultAction(), b);
    QCOMPARE(button->text(), QStringLiteral("Second longer")); // default flags: text follows
    // Forgets the runs from the trigger() calls, so the counts below cover the mouse click alone.
    aRuns.clear();
    bRuns.clear();
    button->resize(80, 30);
    parent.show();
    // The point lies in the left part of the 80 by 30 button, away from the right edge where a
    // tool button has its menu arrow.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 15));
    QCOMPARE(bRuns.count(), 1); // once per click
    QCOMPARE(aRuns.count(), 0);
}

void tst_ZebDropDown::comboButtonFlagsZeroKeepsTextAndIcon()
{
    QWidget parent;
    auto *button = new ZebComboButton(&parent);
    // Set before the first entry is added, because with the default flags the text follows the
    // current entry.
    button->setPopupFlags(0);
    button->setText(QStringLiteral("Own"));
    QPixmap pm(8, 8);
    pm.fill(Qt::blue);
    auto *a = new QAction(QIcon(pm), QStringLiteral("A"));
    auto *b = new QAction(QStringLiteral("B"));
    button->addAction(a, QIcon(pm), true);
    button->addAction(b, QIcon(), true);
    b->trigger();
    // The current entry still changes with flags 0; only the button's own text is left alone.
    QCOMPARE(button->getCurrentIndex(), 1);
    QCOMPARE(button->text(), QStringLiteral("Own"));
}

void tst_ZebDropDown::comboButtonLogsLifetime()
{
    // Created before the inner block and destroyed after it, so it sees both the constructor and
    // the destructor message. The button is deleted by its parent when the block ends.
    MessageLog log;
    {
        QWidget parent;
        new ZebComboButton(&parent);
    }
    int ctor = 0, dtor = 0;
    for (const MessageLog::Message &m : log.messages) {
        if (m.text.startsWith(QLatin1String("ZebComboButton ctor: "))) {
            ++ctor;
            QCOMPARE(m.file, QStringLiteral("src\\ZebComboButton"));
            QCOMPARE(m.line, 22);
            QCOMPARE(m.type, QtDebugMsg);
        }
        if (m.text.startsWith(QLatin1String("ZebComboButton dtor: "))) {
            ++dtor;
            QCOMPARE(m.line, 40);
        }
    }
    QCOMPARE(ctor, 1);
    QCOMPARE(dtor, 1);
}

void tst_ZebDropDown::comboButton2FollowsChoice()
{
    GridRibbon::RibbonGroup group(QStringLiteral("G"));
    ZebComboButton2 combo(&group, Qt::ToolButtonTextUnderIcon);
    // The constructor itself puts the main action into the group; nothing has to be added by hand.
    QVERIFY(group.actions().contains(combo.getMainAction()));
    QAction *one = combo.addAction(QIcon(), QStringLiteral("One"), true);
    QAction *two = combo.addAction(QIcon(), QStringLiteral("Two"), true);
    QCOMPARE(combo.getMainAction()->iconText(), QStringLiteral("One"));
    QSignalSpy twoRuns(two, &QAction::triggered);
    two->trigger();
    QCOMPARE(combo.getCurrentIndex(), 1);
    QCOMPARE(combo.getMainAction()->iconText(), QStringLiteral("Two"));
    // Drops the run from two->trigger(), so the count of 1 below belongs to the main action, which
    // repeats the current entry.
    twoRuns.clear();
    QSignalSpy oneRuns(one, &QAction::triggered);
    combo.getMainAction()->trigger();
    QCOMPARE(twoRuns.count(), 1);
    QCOMPARE(oneRuns.count(), 0);
}

// Supplies main() with a QApplication, needed for the widgets and pixmaps used here.
QTEST_MAIN(tst_ZebDropDown)
#include "tst_zebdropdown.moc"
