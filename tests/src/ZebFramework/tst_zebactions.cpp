/*
 * Tests how named commands, their QActions and the container holding them work together, and how
 * commands are made from class names and from a JSON ribbon configuration. Triggering a QAction
 * leads to the container, which emits beforeExecute, runs the command unless a listener vetoed it,
 * and emits afterExecute if the command succeeded. initTestCase() must register both OrbBaseAction
 * classes before a test creates them by name.
 */
#include <OrbBaseAction.h>
#include <OrbRibbonConfiguration.h>
#include <ZebAction.h>
#include <ZebActionContainer.h>
#include <ZebToolBarBuilder.h>
#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// A command that counts its runs, answers a chosen execute() result and reports its death.
class CountingAction : public ZebAction
{
    Q_OBJECT
public:
    explicit CountingAction(const QString &name, bool result = true, int *deaths = nullptr)
        : m_name(name), m_result(result), m_deaths(deaths)
    {
    }
    ~CountingAction() override
    {
        // The counter lives in the test, since a member could not be read after the command is
        // gone. It has to outlive the command; null turns the counting off.
        if (m_deaths)
            ++*m_deaths;
    }
    QString getName() override { return m_name; }
    QString getCaption() override { return m_caption; }
    bool execute() override
    {
        ++runs;
        return m_result;
    }
    int runs = 0;
    QString m_caption = QStringLiteral("Caption");

private:
    QString m_name;
    bool m_result;
    int *m_deaths;
};

// Its counter and enabled flag are static because tests create it by class name and may hold no
// pointer to the instance. They keep their values between tests, so each test that counts runs
// resets the counter first.
class DemoCommand : public OrbBaseAction
{
    Q_OBJECT
public:
    DemoCommand() = default;
    // A type declared to the meta-type system needs a public copy constructor, and a QObject class
    // gets none by default.
    DemoCommand(const DemoCommand &other) : OrbBaseAction(other) {}
    bool doAction() override
    {
        ++s_runs;
        return true;
    }
    bool QueryEnable() override { return s_enabled; }
    static inline int s_runs = 0;
    static inline bool s_enabled = true;
};
Q_DECLARE_METATYPE(DemoCommand)

// A command the ribbon shows as a widget (as the page-number editor is shown).
class WidgetCommand : public OrbBaseAction
{
    Q_OBJECT
public:
    WidgetCommand() { setCommandWidget(new QLineEdit); }
    // The copy makes a line edit of its own, because two commands sharing one widget would both
    // refer to the same object.
    WidgetCommand(const WidgetCommand &other) : OrbBaseAction(other) { setCommandWidget(new QLineEdit); }
};
Q_DECLARE_METATYPE(WidgetCommand)

class tst_ZebActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        OrbBaseAction::registerCommandType<DemoCommand>("DemoCommand");
        OrbBaseAction::registerCommandType<WidgetCommand>("WidgetCommand");
    }

    void executionByName_data();
    void executionByName();
    void vetoStopsExecuteAndAfter();
    void destructionDeletesCommandOnlyForItsAction();
    void commandDeletedElsewhereLeavesItsEntry();
    void indexOfAction();
    void statesAndIcons();
    void zebActionOwnBehaviour();
    void oneEntryPerQAction();
    void baseActionRunsThroughContainer();
    void createCommandByClassName();
    void configurationCreatesAndSkips();
};

void tst_ZebActions::executionByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("known, succeeds") << "open" << true << 1 << 1 << 1;
    // A command that returns false has still run, so runs and before are 1, but afterExecute is
    // not emitted.
    QTest::newRow("known, execute fails") << "open" << false << 1 << 1 << 0;
    QTest::newRow("unknown name") << "close" << true << 0 << 0 << 0;
    // QString() is null while "" in the next row gives an empty string that is not null; neither
    // may run a command or emit a signal.
    QTest::newRow("null name") << QString() << true << 0 << 0 << 0;
    QTest::newRow("empty name is looked up") << "" << true << 0 << 0 << 0;
}

void tst_ZebActions::executionByName()
{
    QFETCH(QString, name);
    QFETCH(bool, result);
    QFETCH(int, runs);
    QFETCH(int, before);
    QFETCH(int, after);
    ZebActionContainer container;
    auto *cmd = new CountingAction(QStringLiteral("open"), result);
    QVERIFY(container.addAction(cmd));
    // A spy records from its creation on, so both have to be in place before doActionExecute().
    QSignalSpy beforeSpy(&container, &ZebActionContainer::beforeExecute);
    QSignalSpy afterSpy(&container, &ZebActionContainer::afterExecute);
    container.doActionExecute(name);
    QCOMPARE(cmd->runs, runs);
    QCOMPARE(beforeSpy.count(), before);
    QCOMPARE(afterSpy.count(), after);
}

void tst_ZebActions::vetoStopsExecuteAndAfter()
{
    ZebActionContainer container;
    auto *cmd = new CountingAction(QStringLiteral("open"));
    container.addAction(cmd);
    IZebAction *seen = nullptr;
    // canDo is a reference and the slot runs directly inside the emit, so the container sees the
    // veto before it decides whether to execute.
    connect(&container, &ZebActionContainer::beforeExecute, this, [&seen](IZebAction *a, bool &canDo) {
        seen = a;
        canDo = false;
    });
    QSignalSpy afterSpy(&container, &ZebActionContainer::afterExecute);
    cmd->getQAction()->trigger(); // the QAction reaches the container by the command's name
    QCOMPARE(seen, static_cast<IZebAction *>(cmd));
    QCOMPARE(cmd->runs, 0);
    QCOMPARE(afterSpy.count(), 0);
}

void tst_ZebActions::destructionDeletesCommandOnlyForItsAction()
{
    int deaths = 0;
    ZebActionContainer container;
    auto *a = new CountingAction(QStringLiteral("a"), true, &deaths);
    auto *b = new CountingAction(QStringLiteral("b"), true, &deaths);
    container.addAction(a);
    container.addAction(b);
    QObject foreign;
    // An object that belongs to no entry must leave both commands alone.
    container.onActionDestroy(&foreign);
    QCOMPARE(container.count(), 2);
    QCOMPARE(deaths, 0);

    delete a->getQAction(); // the widget side goes first: the container deletes the command
    QCOMPARE(deaths, 1);
    QCOMPARE(container.count(), 1);
    QCOMPARE(container.findAction(QStringLiteral("a")), nullptr);
    // Removing the first entry moves b from index 1 to 0, so an index is not a lasting handle to a
    // command.
    QCOMPARE(container.indexOfAction(QStringLiteral("b")), 0);
}

void tst_ZebActions::commandDeletedElsewhereLeavesItsEntry()
{
    int deaths = 0;
    ZebActionContainer container;
    auto *a = new CountingAction(QStringLiteral("a"), true, &deaths);
    container.addAction(a);
    delete a; // its QAction goes with it; the container must not delete it a second time
    QCOMPARE(deaths, 1);
    // The entry goes with the QAction, which leaves the container no pointer to the deleted
    // command.
    QCOMPARE(container.count(), 0);
}

void tst_ZebActions::indexOfAction()
{
    ZebActionContainer container;
    QCOMPARE(container.indexOfAction(QStringLiteral("x")), -1);
    container.addAction(new CountingAction(QStringLiteral("x")));
    container.addAction(new CountingAction(QStringLiteral("y")));
    // Names need not be unique. The lookup returns the first match, so x stays at 0 although index
    // 2 holds another one, and the comparison is case-sensitive.
    container.addAction(new CountingAction(QStringLiteral("x")));
    QCOMPARE(container.indexOfAction(QStringLiteral("x")), 0);
    QCOMPARE(container.indexOfAction(QStringLiteral("y")), 1);
    QCOMPARE(container.indexOfAction(QStringLiteral("X")), -1);
    QCOMPARE(container.indexOfAction(QStringLiteral("z")), -1);
}

void tst_ZebActions::statesAndIcons()
{
    ZebActionContainer container;
    auto *cmd = new CountingAction(QStringLiteral("a"));
    container.addAction(cmd);
    cmd->setEnabledFlag(false);
    cmd->setVisibleFlag(false);
    // The flags belong to the command; this call is the point by which they must have reached the
    // QAction.
    container.updateActionStates();
    QVERIFY(!cmd->getQAction()->isEnabled());
    QVERIFY(!cmd->getQAction()->isVisible());
    cmd->setEnabledFlag(true);
    cmd->setVisibleFlag(true);
    container.updateActionStates();
    QVERIFY(cmd->getQAction()->isEnabled());
    QVERIFY(cmd->getQAction()->isVisible());
}

void tst_ZebActions::zebActionOwnBehaviour()
{
    CountingAction cmd(QStringLiteral("a"));
    // The hint falls back to the caption until one is set.
    QCOMPARE(cmd.getHint(), QStringLiteral("Caption"));
    cmd.setHint(QStringLiteral("Hint"));
    QCOMPARE(cmd.getHint(), QStringLiteral("Hint"));

    ZebAction plain;
    QSignalSpy spy(&plain, SIGNAL(triggered(bool)));
    QVERIFY(plain.execute());
    QCOMPARE(spy.count(), 1);
    // execute() on a plain ZebAction just emits triggered, with false as its argument.
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    plain.getQAction()->setCheckable(true);
    plain.getQAction()->setChecked(true);
    QVERIFY(plain.isChecked());
    // A command may outlive its QAction; from then on it reports null and unchecked instead of
    // using the old pointer.
    delete plain.getQAction();
    QCOMPARE(plain.getQAction(), nullptr);
    QVERIFY(!plain.isChecked());
}

void tst_ZebActions::oneEntryPerQAction()
{
    ZebActionContainer container;
    auto *a = new CountingAction(QStringLiteral("a"));
    QVERIFY(container.addAction(a));
    auto *b = new CountingAction(QStringLiteral("b"));
    // A QAction can stand for one command only, so offering b with the QAction of a is refused, as
    // is adding a twice.
    QVERIFY(!container.addAction(b, a->getQAction()));
    QVERIFY(!container.addAction(a));
    // The container did not take b over, so the test still owns it and has to delete it.
    delete b;
    QCOMPARE(container.count(), 1);
}

void tst_ZebActions::baseActionRunsThroughContainer()
{
    DemoCommand::s_runs = 0;
    DemoCommand::s_enabled = true;
    ZebActionContainer container;
    auto *cmd = new DemoCommand;
    // Without an override the class name serves as the command's name, and later lookups in the
    // container rely on that.
    QCOMPARE(cmd->getName(), QStringLiteral("DemoCommand"));
    cmd->setCaption(QStringLiteral("Demo"));
    QCOMPARE(cmd->getQAction()->text(), QStringLiteral("Demo"));
    container.addAction(cmd);
    cmd->getQAction()->trigger();
    QCOMPARE(DemoCommand::s_runs, 1);

    DemoCommand::s_enabled = false; // QueryEnable() decides the enabled state
    container.updateActionStates();
    QVERIFY(!cmd->getQAction()->isEnabled());
}

void tst_ZebActions::createCommandByClassName()
{
    DemoCommand::s_runs = 0;
    // This command is not added to a container, so the caller owns it and the unique_ptr deletes
    // it.
    std::unique_ptr<OrbBaseAction> cmd(OrbBaseAction::createCommand(QStringLiteral("DemoCommand")));
    QVERIFY(cmd);
    QCOMPARE(cmd->getName(), QStringLiteral("DemoCommand"));
    QVERIFY(cmd->getQAction());
    cmd->run();
    QCOMPARE(DemoCommand::s_runs, 1);

    // A registered meta-type that is no command, and an unknown name: null, logged.
    QTest::ignoreMessage(QtWarningMsg, "No command class named \"QString\" is registered; the command is skipped.");
    QCOMPARE(OrbBaseAction::createCommand(QStringLiteral("QString")), nullptr);
    // ignoreMessage() has to come before the call, and the test fails if this exact text is not
    // logged.
    QTest::ignoreMessage(QtWarningMsg, "No command class named \"Nope\" is registered; the command is skipped.");
    QCOMPARE(OrbBaseAction::createCommand(QStringLiteral("Nope")), nullptr);
}

void tst_ZebActions::configurationCreatesAndSkips()
{
    OrbRibbonConfiguration config;
    QString error;
    QVERIFY(!config.parse("{ not json", &error));
    QVERIFY(!error.isEmpty());
    // Valid JSON is not enough: an array at the top is rejected.
    QVERIFY(!config.parse("[1, 2]", &error));
    QVERIFY(config.parse(R"({"pages":[{"title":"Home","groups":[{"title":"G","commands":[
        {"class":"DemoCommand","caption":"Run","hint":"Runs","style":"small"},
        {"class":"Missing"}, {"class":"WidgetCommand"}]}]}]})", &error));
    QCOMPARE(config.pages().size(), 1);
    // Parsing keeps the entry with the unknown class; classes are looked up later, in apply().
    QCOMPARE(config.pages().at(0).groups.at(0).commands.size(), 3);
    QCOMPARE(config.pages().at(0).groups.at(0).commands.at(0).style, int(Qt::ToolButtonTextBesideIcon));

    // Locals are destroyed in reverse order, so the container and the builder go before the bar
    // the builder points to.
    GridRibbon::RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    ZebActionContainer container;
    QTest::ignoreMessage(QtWarningMsg, "No command class named \"Missing\" is registered; the command is skipped.");
    // Returns the number of commands created. One of the three is unknown, and skipping it does
    // not stop the WidgetCommand after it.
    QCOMPARE(config.apply(&builder, &container), 2);
    QCOMPARE(container.count(), 2);
    // Found by class name; the caption "Run" from the configuration changes the text but not the
    // name.
    auto *cmd = dynamic_cast<OrbBaseAction *>(container.findAction(QStringLiteral("DemoCommand")));
    QVERIFY(cmd);
    QCOMPARE(cmd->getCaption(), QStringLiteral("Run"));
    QCOMPARE(cmd->getQAction()->toolTip(), QStringLiteral("Runs"));
    GridRibbon::RibbonGroup *group = bar.findPage(QStringLiteral("Home"))->findGroup(QStringLiteral("G"));
    // The skipped command leaves no gap, so first() is the DemoCommand and last() the
    // WidgetCommand.
    QCOMPARE(group->actions().size(), 2);
    QCOMPARE(group->actions().first(), cmd->getQAction());
    auto *widgetCommand = dynamic_cast<OrbBaseAction *>(container.findAction(QStringLiteral("WidgetCommand")));
    QVERIFY(widgetCommand && widgetCommand->commandWidget());
    // The group shows the command's own line edit in place of a button.
    QCOMPARE(group->widgetForAction(group->actions().last()), widgetCommand->commandWidget());
    DemoCommand::s_runs = 0;
    // baseActionRunsThroughContainer() leaves this flag false, and a disabled QAction ignores
    // trigger().
    DemoCommand::s_enabled = true;
    cmd->getQAction()->trigger(); // through the container, as a click does
    QCOMPARE(DemoCommand::s_runs, 1);
}

// The tests create widgets, a line edit and a ribbon bar, so they need the application object this
// macro sets up.
QTEST_MAIN(tst_ZebActions)
#include "tst_zebactions.moc"
