/*
 * Runs the main window: it builds the ribbon and MDI area, keeps track of the active document and
 * stores the window layout. Sub-window activation drives most of the control flow:
 * onMDIChildActive compares the new window with lastActiveSubWindow, tells the old child and
 * companion to step back, clears the shared builder when the companion changes, and then activates
 * the new child. Children hold pointers to the form's builder and settings, so they have to be
 * destroyed before these. Empty virtual steps let subclasses fill in the start-up sequence.
 */
#include "ZebMainForm.h"

#include "IZebFrame.h"
#include "IZebStatusBar.h"
#include "IZebToolBarBuilder.h"
#include "ZebDesktopSettings.h"
#include "ZebMDIChild.h"
#include "ZebRibbonBar.h"

#include <OfficeStyle.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <ZebCommon.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QStatusBar>

namespace {
const QString defaultDesktopName = QStringLiteral("DefaultDesktop");
const QString desktopSection = QStringLiteral("Desktop");
const QString geometryKey = QStringLiteral("Geometry");
const QString stateKey = QStringLiteral("State");
const QString blueThemeAction = QStringLiteral("Office2010Blue");
const QString arrangeMessage = QStringLiteral("SetSlaveGroup_Hide");
// The slots compare their state with this, so a partially checked box counts as off.
constexpr int checkedState = Qt::Checked;
constexpr int tabbedLineWidth = 3;
} // namespace

ZebMainForm::ZebMainForm(QWidget *parent)
    : GridRibbon::RibbonMainWindow(parent), mdiArea(new ZebMdiArea(this)), desktopSettings(new ZebDesktopSettings)
{
    // Comes before the connections below, which attach to the bar that ribbonBar() returns at that
    // moment.
    setRibbonBar(new ZebRibbonBar(this));
    setCentralWidget(mdiArea);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &ZebMainForm::onMDIChildActive);
    connect(mdiArea, &ZebMdiArea::tabCloseRequested, this, &ZebMainForm::tabCloseRequested);
    connect(ribbonBar(), &GridRibbon::RibbonBar::currentPageChanged, this, &ZebMainForm::currentPageChanged);
    connect(ribbonBar(), &GridRibbon::RibbonBar::minimizationChanged, this, &ZebMainForm::minimizationChanged);
    if (GridRibbon::RibbonQuickAccessBar *quick = ribbonBar()->getQuickAccessBar())
        connect(quick, &GridRibbon::RibbonQuickAccessBar::showCustomizeMenu, this, &ZebMainForm::showQuickAccessMenu);
    connect(qApp, &QApplication::focusChanged, this, &ZebMainForm::focusChanged);
}

ZebMainForm::~ZebMainForm()
{
    // Children's frames take their items off the ribbon through the builder.
    deleteSubWindows();
    // setupContent gave the children's frames both the builder and the settings, so the two go
    // after the sub-windows.
    delete toolBarBuilder;
    delete desktopSettings;
}

void ZebMainForm::deleteSubWindows()
{
    if (!mdiArea)
        return;
    // Deleting windows changes the active one; without this, onMDIChildActive would run on a
    // half-dismantled form. The connections are not restored afterwards.
    disconnect(mdiArea, nullptr, this, nullptr);
    // A closed sub-window is no longer listed by the area but is still its child
    // until its deferred delete runs.
    qDeleteAll(mdiArea->findChildren<QMdiSubWindow *>());
}

// The order is a contract for overrides: the facades come first, and the builder is created
// between stages 3 and 4, so stages 1 to 3 cannot yet rely on it. The home path is stored before
// the first step so that every step can ask for it.
void ZebMainForm::initMainForm(const QString &path)
{
    homePath = path;
    ribbonBar()->setTitleBarVisible(true);
    ribbonBar()->setFrameThemeEnabled(true);
    initUIFacade();
    initStage1();
    initStage2();
    initStage3();
    // A null result leaves toolBarBuilder as it is, so a stage may have set it itself.
    if (IZebToolBarBuilder *builder = createToolBarBuilder())
        toolBarBuilder = builder;
    initStage4();
    initStage5();
    createStatusBar();
    setWindowTitle(windowCaption());
    updateFormState();
    afterInit();
}

void ZebMainForm::saveDesktop()
{
    QString name = getDesktopName();
    if (name.isEmpty())
        name = defaultDesktopName;
    // Base64 turns the binary blob into plain ASCII, so it survives storage as text.
    desktopSettings->setValue(desktopSection, geometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    desktopSettings->setValue(desktopSection, stateKey, QString::fromLatin1(saveState().toBase64()));
    desktopSettings->save(name, exePath());
}

// True means that the settings were loaded; it does not say that geometry or state were found or
// accepted. An empty entry is skipped and leaves that part of the window unchanged.
bool ZebMainForm::loadDesktop()
{
    QString name = getDesktopName();
    if (name.isEmpty())
        name = defaultDesktopName;
    if (!desktopSettings->load(name, exePath()))
        return false;
    const QByteArray geometry =
        QByteArray::fromBase64(desktopSettings->value(desktopSection, geometryKey).toString().toLatin1());
    const QByteArray state =
        QByteArray::fromBase64(desktopSettings->value(desktopSection, stateKey).toString().toLatin1());
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (!state.isEmpty())
        restoreState(state);
    return true;
}

void ZebMainForm::setStatusTexts(QStringList &texts)
{
    if (IZebStatusBar *bar = getStatusBar())
        bar->statusHook(texts);
}

QString ZebMainForm::getDesktopName()
{
    return tr("");
}

int ZebMainForm::getSubWindowCount()
{
    return mdiArea->subWindowList().size();
}

// Null stands for an index out of range as well as for a window whose widget is not an
// IZebMDIChild.
IZebMDIChild *ZebMainForm::getChild(int index)
{
    const QList<QMdiSubWindow *> windows = mdiArea->subWindowList();
    if (index < 0 || index >= windows.size())
        return nullptr;
    return qobject_cast<IZebMDIChild *>(windows.at(index)->widget());
}

IZebMDIChild *ZebMainForm::getActiveChild()
{
    QMdiSubWindow *active = mdiArea->activeSubWindow();
    return active ? qobject_cast<IZebMDIChild *>(active->widget()) : nullptr;
}

IZebStatusBar *ZebMainForm::getStatusBar()
{
    // statusBar() would make a plain bar when none is installed.
    auto *bar = findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
    return dynamic_cast<IZebStatusBar *>(bar);
}

IZebUIFacade *ZebMainForm::findUIFacade(const QString &name)
{
    for (IZebUIFacade *f : qAsConst(uiFacades))
        if (f && f->getFacadeName() == name)
            return f;
    return nullptr;
}

// The first facade that accepts the value wins, so the order of the list decides between several.
IZebUIFacade *ZebMainForm::findUIFacadeFor(const QVariant &value)
{
    for (IZebUIFacade *f : qAsConst(uiFacades))
        if (f && f->canHandle(value))
            return f;
    return nullptr;
}

ZebRibbonBar *ZebMainForm::getRibbonBar()
{
    return qobject_cast<ZebRibbonBar *>(ribbonBar());
}

QList<ZebMdiSubWindow *> ZebMainForm::getSubWindows()
{
    QList<ZebMdiSubWindow *> result;
    for (QMdiSubWindow *w : mdiArea->subWindowList())
        if (auto *z = qobject_cast<ZebMdiSubWindow *>(w); z && !result.contains(z))
            result.append(z);
    return result;
}

QAction *ZebMainForm::createSystemButton(const QString &caption, const QString &name)
{
    // Delegates to the icon overload, so overriding that one serves both.
    return createSystemButton(QIcon(), caption, name);
}

QAction *ZebMainForm::createSystemButton(const QIcon &, const QString &, const QString &)
{
    return nullptr;
}

void ZebMainForm::closeEvent(QCloseEvent *event)
{
    // A child can refuse to close; a sub-window that is still current afterwards keeps the form
    // open. saveUIState runs in either case.
    mdiArea->closeAllSubWindows();
    if (!mdiArea->currentSubWindow())
        event->accept();
    else
        event->ignore();
    saveUIState();
}

// Sub-windows may share a companion. Going from window A to B with the same companion, A's child
// is deactivated, the companion gets reactivated() and the ribbon stays as it is. Going on to C
// with another companion, the old one gets deactivated(), the builder is cleared and the new one
// gets activated().
void ZebMainForm::onMDIChildActive()
{
    QMdiSubWindow *active = mdiArea->activeSubWindow();
    if (!active) {
        // With windows still open, the last one is remembered, so coming back to it counts as no
        // change and nothing is rebuilt.
        if (mdiArea->subWindowList().isEmpty())
            lastActiveSubWindow = nullptr;
        return;
    }
    ZebMdiSubWindow *s = qobject_cast<ZebMdiSubWindow *>(active);
    ZebMdiCompanion *c = s ? s->companion.data() : nullptr;
    IZebMDIChild *h = s ? s->child : nullptr;
    ZebMdiSubWindow *l = lastActiveSubWindow;
    ZebMdiCompanion *cl = l ? l->companion.data() : nullptr;
    IZebMDIChild *hl = l ? l->child : nullptr;
    if (s == l)
        return;
    // Set before the notifications, so a handler that looks at the last active window already sees
    // the new one.
    lastActiveSubWindow = s;
    if (hl)
        hl->deactivateWorkspace();
    if (c != cl) {
        if (cl)
            emit cl->deactivated();
        if (toolBarBuilder)
            toolBarBuilder->clearAll();
        if (c)
            emit c->activated();
    } else if (c) {
        emit c->reactivated();
    }
    // The old content is off the ribbon by now; the child applies its form customizing before its
    // workspace becomes active.
    if (h) {
        h->applyCustomMainForm();
        h->activateWorkspace();
    }
    updateFormState();
    afterChildActivated();
}

void ZebMainForm::arrange(bool horizontal)
{
    const QList<QMdiSubWindow *> windows = mdiArea->subWindowList();
    const int n = windows.size();
    if (n == 0)
        return;
    mdiArea->cascadeSubWindows();
    const QRect r = mdiArea->viewport()->rect();
    // Integer division can leave a few pixels over: three windows in a height of 1000 get 333
    // each, with tops at 0, 333 and 666, and one row stays uncovered.
    const int h = r.height() / n;
    const int w = r.width() / n;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = windows.at(i);
        if (horizontal)
            sub->setGeometry(r.left(), r.top() + i * h, r.width(), h);
        else
            sub->setGeometry(r.left() + i * w, r.top(), w, r.height());
        // Applies to sub-windows that themselves implement IZebFrame; others are just moved.
        if (auto *frame = dynamic_cast<IZebFrame *>(sub)) {
            bool handled = false;
            frame->dispatchMessage(arrangeMessage, handled, -1, -1);
        }
    }
}

void ZebMainForm::horArrangeWindow()
{
    arrange(true);
}

void ZebMainForm::verArrangeWindow()
{
    arrange(false);
}

void ZebMainForm::tabCloseRequested(int index)
{
    const QList<QMdiSubWindow *> windows = mdiArea->subWindowList();
    // The tab index is used on subWindowList(), so tabs and list must keep the same order. close()
    // may still be refused by the child.
    if (index >= 0 && index < windows.size())
        windows.at(index)->close();
}

void ZebMainForm::setActiveSubWindow(QWidget *window)
{
    if (window)
        mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(window));
}

void ZebMainForm::options(QAction *action)
{
    if (!officeStyle || !action)
        return;
    // An action other than the blue one selects silver.
    officeStyle->setTheme(action->objectName() == blueThemeAction ? GridRibbon::OfficeStyle::ThemeBlue
                                                                  : GridRibbon::OfficeStyle::ThemeSilver);
}

void ZebMainForm::hideStatusBar(int state)
{
    if (QStatusBar *bar = findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
        bar->setVisible(state == checkedState);
}

void ZebMainForm::switchViewMode(int state)
{
    if (state == checkedState) {
        mdiArea->setLineWidth(tabbedLineWidth);
        mdiArea->setViewMode(QMdiArea::TabbedView);
    } else {
        mdiArea->setLineWidth(0);
        mdiArea->setViewMode(QMdiArea::SubWindowView);
    }
}

void ZebMainForm::switchFrameTheme(int state)
{
    showNormal();
    ribbonBar()->setFrameThemeEnabled(state == checkedState);
}

void ZebMainForm::setTabPositionLeft(bool state)
{
    // A false state is ignored, so among a set of toggles the one switched on decides, whichever
    // signal comes first. The other three slots work alike.
    if (state)
        mdiArea->setTabPosition(QTabWidget::West);
}

void ZebMainForm::setTabPositionTop(bool state)
{
    if (state)
        mdiArea->setTabPosition(QTabWidget::North);
}

void ZebMainForm::setTabPositionBottom(bool state)
{
    if (state)
        mdiArea->setTabPosition(QTabWidget::South);
}

void ZebMainForm::setTabPositionRight(bool state)
{
    if (state)
        mdiArea->setTabPosition(QTabWidget::East);
}

void ZebMainForm::maximizeToggle()
{
    ribbonBar()->setMinimized(!ribbonBar()->isMinimized());
}

void ZebMainForm::currentPageChanged(GridRibbon::RibbonPage *page)
{
    if (!page || !toolBarBuilder)
        return;
    const QString title = page->title();
    // Pages are matched by title. One that the builder does not know belongs to no child, so the
    // active child is not asked to show it.
    if (!toolBarBuilder->hasPage(title))
        return;
    if (IZebMDIChild *child = getActiveChild())
        child->showRibbonPage(title);
}

void ZebMainForm::showQuickAccessMenu(QMenu *menu)
{
    // Takes the first entry off the menu without deleting the action.
    if (menu && !menu->actions().isEmpty())
        menu->removeAction(menu->actions().first());
}

void ZebMainForm::refreshActionsOfChildFrames()
{
    for (QMdiSubWindow *w : mdiArea->subWindowList())
        if (auto *child = qobject_cast<IZebMDIChild *>(w->widget()))
            child->refreshActions();
}

void ZebMainForm::switchLayoutDirection()
{
    // Sets the direction for the whole application, judged by this window's current one.
    QGuiApplication::setLayoutDirection(layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
}
