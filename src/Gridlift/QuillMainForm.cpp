/*
 * Runs the main window from its first show to the saving of its state. The first show or the first
 * file handed over opens the document child, which the UI facade makes and a frameless, maximised
 * MDI sub-window holds; files then go to the engine. Drops take the same path, caught by an event
 * filter on the whole application. Geometry, maximised flag and ribbon state are written by
 * saveUIState and read back by showAsLastTime under the same settings keys, so the two must change
 * together.
 */
#include "QuillMainForm.h"

#include "QuillUIFacade.h"

#include <OrbSettings.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>
#include <QuillRibbonStatusBar.h>
#include <RibbonBar.h>
#include <RibbonStyle.h>
#include <ZebToolBarBuilder.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QUrl>

namespace {
constexpr const char *ThemeKey = "style/ThemeID";
constexpr const char *GeometryKey = "MainWindow/geometry";
constexpr const char *MaximizedKey = "MainWindow/maximized";
constexpr const char *RibbonStateKey = "MainWindow/ribbonState";

// The first local file of a drag that the document view opens, or empty.
QString droppedDocument(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && QuillMainForm::isDocumentFile(url.toLocalFile()))
            return url.toLocalFile();
    }
    return QString();
}
} // namespace

QuillMainForm::QuillMainForm()
{
    m_pUIFacade = new QuillUIFacade(this);
    setAcceptDrops(true);
    // Drops land on whatever child is under the pointer (the viewer takes drags of its
    // own): the form watches them all.
    qApp->installEventFilter(this);
    auto *fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(fullScreen, &QShortcut::activated, this, &QuillMainForm::toggleFullScreen);
}

// The filter comes off first, so events sent during the teardown no longer enter eventFilter.
QuillMainForm::~QuillMainForm()
{
    qApp->removeEventFilter(this);
    // Children first: their frames run code of the plug-in that the facade unloads.
    deleteSubWindows();
    delete m_pUIFacade;
}

IZebToolBarBuilder *QuillMainForm::createToolBarBuilder()
{
    return new ZebRibbonBarBuilder(ribbonBar());
}

void QuillMainForm::createStatusBar()
{
    auto *bar = new QuillRibbonStatusBar(this);
    setStatusBar(bar);
    bar->initCustomBar();
}

void QuillMainForm::saveUIState()
{
    auto settings = OrbSettings::open();
    if (auto *style = qobject_cast<GridRibbon::RibbonStyle *>(QApplication::style())) {
        setOfficeStyle(style);
        settings->setValue(ThemeKey, style->getTheme());
    }
    // Full screen hides the state beneath it, so m_bWasMaximized stands in: maximised, then F11,
    // then saved gives true. The geometry is written only for a normal window, which keeps the
    // last normal size in the settings while the window is maximised or full screen.
    const bool maximized = isMaximized() || (isFullScreen() && m_bWasMaximized);
    settings->setValue(MaximizedKey, maximized);
    if (!maximized && !isFullScreen())
        settings->setValue(GeometryKey, saveGeometry());
    settings->setValue(RibbonStateKey, ribbonBar()->saveState());
    saveDesktop();
}

void QuillMainForm::showAsLastTime()
{
    auto settings = OrbSettings::open();
    const QByteArray geometry = settings->value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray ribbonState = settings->value(RibbonStateKey).toByteArray();
    if (!ribbonState.isEmpty())
        ribbonBar()->restoreState(ribbonState);
    // With no stored geometry the window is maximised whatever the flag says; with one, a missing
    // flag counts as true.
    if (geometry.isEmpty() || settings->value(MaximizedKey, true).toBool()) {
        // Without a window manager (or before it answers) the window still fills the screen.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
        showMaximized();
    }
    else
        showNormal();
}

void QuillMainForm::bringToFront()
{
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool QuillMainForm::isDocumentFile(const QString &path)
{
    const QFileInfo info(path);
    static const QStringList suffixes = {"pdf", "png", "bmp", "jpg", "jpeg", "gif"};
    return info.isFile() && suffixes.contains(info.suffix().toLower());
}

void QuillMainForm::openDocumentFile(const QString &fileName, int, const QString &, const QString &)
{
    // A file can arrive before the first show; the flag set here keeps showEvent from opening a
    // second child.
    if (!m_bDocumentOpened) {
        open();
        m_bDocumentOpened = true;
    }
    if (!fileName.isEmpty()) {
        if (auto *engine = dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()))
            engine->slotOpenFile(fileName);
    }
}

IZebMDIChild *QuillMainForm::open()
{
    IZebMDIChild *child = m_pUIFacade->createMDIChild(QString(), 1, QString(), QString());
    // The child is known by its interface only; one that is no widget, or null, is returned
    // without a sub-window.
    auto *widget = dynamic_cast<QWidget *>(child);
    if (!widget)
        return child;
    auto *sub = new ZebMdiSubWindow;
    sub->setChild(child);
    mdiArea->addSubWindow(sub);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(sub->windowFlags() | Qt::FramelessWindowHint);
    widget->showMaximized();
    sub->showMaximized();
    ribbonBar()->setMaximized(true);
    return child;
}

void QuillMainForm::showStartup()
{
    open();
}

void QuillMainForm::slotLoginFinished()
{
    if (auto *bar = qobject_cast<QuillRibbonStatusBar *>(statusBar()))
        bar->updateStatusText();
    OrbUtilityMainForm::slotLoginFinished();
}

void QuillMainForm::toggleFullScreen()
{
    if (isFullScreen()) {
        if (m_bWasMaximized)
            showMaximized();
        else
            showNormal();
    } else {
        m_bWasMaximized = isMaximized();
        showFullScreen();
    }
}

void QuillMainForm::resizeEvent(QResizeEvent *event)
{
    OrbUtilityMainForm::resizeEvent(event);
    emit sigResized(event->size());
}

void QuillMainForm::closeEvent(QCloseEvent *event)
{
    OrbUtilityMainForm::closeEvent(event);
}

void QuillMainForm::showEvent(QShowEvent *event)
{
    OrbUtilityMainForm::showEvent(event);
    if (!m_bDocumentOpened) {
        open();
        m_bDocumentOpened = true;
    }
}

// Sees the events of the whole application, hence the check that the widget sits in this window;
// dialogs keep their own drags. Returning true stops the event before the child gets it, false
// lets the viewer handle drags that carry no document file.
bool QuillMainForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedDocument(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString file = droppedDocument(drop->mimeData());
        if (file.isEmpty())
            return false;
        drop->acceptProposedAction();
        openDocumentFile(file, 0, QString(), QString());
        return true;
    }
    default:
        return false;
    }
}
