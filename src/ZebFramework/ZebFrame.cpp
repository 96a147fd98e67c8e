/*
 * Runs one node of a frame tree: it builds the navigator, tool bar and layout, creates item frames
 * from factories, and switches between them. A factory calls setNameRecord and then initFrame,
 * which ends by showing the initial item. Activation, deactivation, refresh, close queries and
 * messages start at a frame and pass down to its created item frames. The shared state is
 * itemFrames, currentItem with currentItemName, and the active and toolBarDetached flags; showItem
 * and closeItemFrame keep the current pair in step with the map.
 */
#include "ZebFrame.h"

#include "IZebAction.h"
#include "IZebFrameExtension.h"
#include "IZebUIPlugin.h"
#include "ZebActionContainer.h"
#include "ZebFrameLayout.h"
#include "ZebMainToolBar.h"
#include "ZebMenuBar.h"
#include "ZebUIPluginList.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>

IZebFrame::~IZebFrame() = default;
IZebFrameFactory::~IZebFrameFactory() = default;
IZebNavigatorChangePlugin::~IZebNavigatorChangePlugin() = default;
IZebFrameNavigator::~IZebFrameNavigator() = default;

namespace {
const QString urlSeparator = QStringLiteral("|");
const QString customMainFormMessage = QStringLiteral("Kaf_CustomMainForm");
}

ZebFrame::ZebFrame(QWidget *parent) : ZebBaseFrame(parent), actionContainer(new ZebActionContainer(this))
{
    connect(actionContainer, &ZebActionContainer::afterExecute, this, &ZebFrame::doAfterExecute);
    // Qt emits this signal only while the widget's context menu policy is Qt::CustomContextMenu.
    connect(this, &QWidget::customContextMenuRequested, this, &ZebFrame::doPopupMenu);
}

ZebFrame::~ZebFrame()
{
    // The tool bar's records point at the container's commands: take the items off
    // the ribbon while the commands still exist.
    if (auto *main = dynamic_cast<ZebMainToolBar *>(toolBar); main && !toolBarDetached)
        main->detach(false);
    delete toolBar;
    delete menuBar;
    delete layout;
    // Factories go before the extension because registerFactories may have put some of the
    // extension's own into this list.
    qDeleteAll(factories);
    if (ownsExtension)
        delete extension;
}

void ZebFrame::setNameRecord(const NameRecord &record)
{
    name = record.name;
    caption = record.caption;
    description = record.description;
    tag = record.tag;
}

// Needs the name record first: the URL built from the prefix and the name selects the extension.
// The service and prefix are stored before the lookup for the same reason.
void ZebFrame::initFrame(IZebFrame *parent, IZebUIService *uiService, const QString &prefix)
{
    parentFrame = parent;
    service = uiService;
    urlPrefix = prefix;
    // The frame's own factories come ahead of the extension's, so they supply the default item and
    // win when two factories share a name.
    registerFrameFactory();
    if (IZebFrameExtension *e = getFrameExtension())
        e->registerFactories(factories);
    itemFlags.clear();
    for (IZebFrameFactory *f : qAsConst(factories))
        itemFlags.insert(f->getName(), true);

    // The navigator exists before the default layout, which takes it as an argument, and the tool
    // bar before apply(), which asks the frame for its widget.
    navigator = createFrameNavigator();
    layout = createFrameLayout();
    toolBar = createToolBar();
    if (!layout)
        layout = new ZebDefaultFrameLayout(this, navigator);
    layout->apply();
    // A box layout shows its items together, so one frame per factory is created here; otherwise
    // item frames are created when showItem asks for them.
    if (auto *box = dynamic_cast<ZebBoxFrameLayout *>(layout); box && !box->hasItemFrames()) {
        QList<QWidget *> frames;
        for (IZebFrameFactory *f : qAsConst(factories))
            if (auto *w = dynamic_cast<QWidget *>(createItemFrame(f->getName())))
                frames.append(w);
        box->setItemFrames(frames);
    }

    initialize();
    frameLoaded();

    QString initial;
    if (getInitialItemName(initial) && initial != currentItemName && canLeaveCurrentItem())
        showItem(initial);
}

// With prefix "A|B" and name "C" the result is "A|B|C"; a frame without a prefix answers its bare
// name.
QString ZebFrame::getFrameURL()
{
    if (urlPrefix.isEmpty())
        return name;
    return urlPrefix + urlSeparator + name;
}

IZebActionList *ZebFrame::getActionList()
{
    return actionContainer;
}

IZebMenuBar *ZebFrame::getMenuBar()
{
    if (!menuBar) {
        menuBar = new ZebMenuBar(actionContainer, this);
        menuBar->menu()->setProperty("ContextMenu", true);
    }
    return menuBar;
}

IZebFrameExtension *ZebFrame::getFrameExtension()
{
    // A null answer from the plug-in is remembered too. Without a service or plug-in the flag
    // stays unset, so a later call tries again.
    if (extension || extensionLookedUp)
        return extension;
    IZebUIPlugin *plugin = service ? service->getUIPlugin() : nullptr;
    if (!plugin)
        return nullptr;
    extensionLookedUp = true;
    extension = plugin->getFrameExtension(getFrameURL());
    // The plug-in list answers a fresh list per lookup; this frame keeps and frees it.
    ownsExtension = dynamic_cast<ZebFrameExtensionList *>(extension) != nullptr;
    return extension;
}

ZebFrame *ZebFrame::itemFrameAt(int index) const
{
    if (index < 0 || index >= itemFrames.size())
        return nullptr;
    return dynamic_cast<ZebFrame *>((itemFrames.begin() + index).value());
}

QStringList ZebFrame::itemNames() const
{
    return itemFrames.keys();
}

void ZebFrame::activateUI()
{
    IZebFrameExtension *e = getFrameExtension();
    if (!e)
        return;
    // The extension fills the commands, tool bar and menu on the first activation; later ones skip
    // this, since repeating it would add the same entries again.
    if (!extensionPrepared) {
        if (IZebActionList *list = getActionList())
            e->initActions(list);
        if (toolBar)
            e->initToolBar(toolBar);
        e->initMenuBar(getMenuBar());
    }
    e->activate();
}

void ZebFrame::deactivateUI()
{
    if (IZebFrameExtension *e = getFrameExtension())
        e->deactivate();
}

void ZebFrame::detachToolBar()
{
    if (auto *main = dynamic_cast<ZebMainToolBar *>(toolBar))
        main->detach(false);
}

void ZebFrame::attachToolBar()
{
    if (auto *main = dynamic_cast<ZebMainToolBar *>(toolBar))
        main->attach();
}

// The extension is served before the tool bar is re-attached, and this frame before its items.
// Calling it on an active frame has no effect.
void ZebFrame::activate()
{
    if (active)
        return;
    activateUI();
    active = true;
    if (toolBarDetached) {
        attachToolBar();
        toolBarDetached = false;
    }
    afterActivate();
    // Set after afterActivate(), so an override can still recognise the first activation by the
    // flag being false.
    extensionPrepared = true;
    for (int i = 0; i < itemFrames.size(); ++i)
        if (ZebFrame *item = itemFrameAt(i))
            item->activate();
}

void ZebFrame::deactivate()
{
    if (!active)
        return;
    deactivateUI();
    if (!toolBarDetached) {
        detachToolBar();
        toolBarDetached = true;
    }
    active = false;
    for (int i = 0; i < itemFrames.size(); ++i)
        if (ZebFrame *item = itemFrameAt(i))
            item->deactivate();
}

// Changes the flag alone; the navigator shows the difference after updateNavigator(). A name
// without a factory at initFrame time is refused.
bool ZebFrame::setItemVisible(const QString &itemName, bool visible)
{
    auto it = itemFlags.find(itemName);
    if (it == itemFlags.end())
        return false;
    it.value() = visible;
    return true;
}

void ZebFrame::updateNavigator()
{
    if (!navigator)
        return;
    QStringList names;
    for (IZebFrameFactory *f : qAsConst(factories))
        if (itemFlags.value(f->getName(), false))
            names.append(f->getName());
    navigator->setItems(names);
}

// The updateActions() override runs first so that the container and the drop-down menus pick up
// the states it has just set.
void ZebFrame::refreshActions()
{
    updateActions();
    actionContainer->updateActionStates();
    if (auto *main = dynamic_cast<ZebMainToolBar *>(toolBar))
        main->refreshDropDownMenus();
    for (int i = 0; i < itemFrames.size(); ++i)
        if (ZebFrame *item = itemFrameAt(i))
            item->refreshActions();
}

QString ZebFrame::getDefaultItemName()
{
    return factories.isEmpty() ? QString() : factories.first()->getName();
}

bool ZebFrame::getInitialItemName(QString &itemName)
{
    itemName = getDefaultItemName();
    return !itemName.isNull();
}

bool ZebFrame::canLeaveCurrentItem()
{
    return currentItem ? currentItem->queryClose() : true;
}

// Returns the existing frame, made visible again, or builds one with the first factory of that
// name. A product that is not a ZebFrame is deleted and null returned, so frames created here can
// be cast by itemFrameAt().
IZebFrame *ZebFrame::createItemFrame(const QString &itemName)
{
    if (IZebFrame *existing = itemFrames.value(itemName, nullptr)) {
        if (auto *w = dynamic_cast<QWidget *>(existing))
            w->setVisible(true);
        return existing;
    }
    if (itemName.isNull())
        return nullptr;
    for (IZebFrameFactory *f : qAsConst(factories)) {
        if (f->getName() != itemName)
            continue;
        IZebFrame *frame = f->createFrame();
        if (!dynamic_cast<ZebFrame *>(frame)) {
            delete frame;
            return nullptr;
        }
        itemFrames.insert(itemName, frame);
        return frame;
    }
    return nullptr;
}

bool ZebFrame::showItem(const QString &itemName)
{
    if (itemName == currentItemName || dynamic_cast<ZebMasterSlaveFrameLayout *>(layout))
        return true;
    // The new frame is created before the current one is touched, so a failed creation leaves the
    // current item on screen.
    auto *next = dynamic_cast<ZebFrame *>(createItemFrame(itemName));
    if (!next)
        return false;
    if (next == currentItem)
        return true;
    ZebFrame *current = currentItem;
    if (current) {
        current->hide();
        current->deactivate();
    }
    const bool destroy = current ? current->releaseWhenHidden() : true;
    // A false result means the name has no entry in itemFrames, so the old frame is deleted
    // directly. When releaseWhenHidden() is false, a registered frame stays in the map, hidden,
    // and is reused the next time it is shown.
    if (!closeItemFrame(currentItemName, destroy) && current)
        delete current;
    // Set after closeItemFrame(), which clears both fields when it closes the current item.
    currentItem = next;
    currentItemName = itemName;
    if (!itemFrames.contains(itemName))
        itemFrames.insert(itemName, next);
    // Under an inactive parent the item waits; the parent's activate() reaches it through
    // itemFrames.
    if (active)
        next->activate();
    if (layout)
        layout->setFrames(QList<QWidget *>{next});
    // The current name is already updated, so a navigatorChanged() call for this item returns at
    // once instead of switching again.
    if (navigator)
        navigator->selectItem(itemName, QString());
    return true;
}

// Forgets the current item if it is the one named, and with destroy set also deletes it. It
// neither hides nor deactivates the frame; showItem() does that beforehand.
bool ZebFrame::closeItemFrame(const QString &itemNameRef, bool destroy)
{
    const QString itemName = itemNameRef; // the caller may pass currentItemName itself
    if (itemName.isEmpty() || !itemFrames.contains(itemName))
        return false;
    if (itemName == currentItemName) {
        currentItem = nullptr;
        currentItemName = QStringLiteral("");
    }
    // take() removes the entry before the delete, so the map holds no pointer to a frame being
    // destroyed.
    if (destroy)
        delete itemFrames.take(itemName);
    return true;
}

bool ZebFrame::navigatorChanged(const QString &itemName)
{
    if (itemName == currentItemName)
        return true;
    return canLeaveCurrentItem() ? showItem(itemName) : false;
}

// Asks the items first and stops at the first refusal, so this frame's own unloading hooks run
// after its items have agreed. An inactive frame agrees without running them.
bool ZebFrame::queryClose()
{
    for (int i = 0; i < itemFrames.size(); ++i)
        if (ZebFrame *item = itemFrameAt(i); item && !item->queryClose())
            return false;
    if (active) {
        frameUnloading();
        afterQueryClose();
    }
    return true;
}

// This frame's handler comes first, then the items in name order until one sets handled. An
// inactive frame does not pass the message on.
void ZebFrame::dispatchMessage(const QString &message, bool &handled, qintptr p1, qintptr p2)
{
    handleMessage(message, handled, p1, p2);
    if (handled || !active)
        return;
    for (int i = 0; i < itemFrames.size() && !handled; ++i)
        if (ZebFrame *item = itemFrameAt(i))
            item->dispatchMessage(message, handled, p1, p2);
}

void ZebFrame::handleMessage(const QString &message, bool &handled, qintptr, qintptr)
{
    // Stays false for the custom main form message as well, so dispatchMessage() carries it on and
    // the item frames re-add their own tool bars.
    handled = false;
    if (message != customMainFormMessage)
        return;
    // Re-adding items still on the ribbon would place them twice: take them off first.
    if (!toolBarDetached)
        detachToolBar();
    attachToolBar();
    toolBarDetached = false;
}

void ZebFrame::frameLoaded()
{
    if (layout)
        layout->loaded();
    if (navigator)
        navigator->loaded();
}

void ZebFrame::frameUnloading()
{
    if (layout)
        layout->unloading();
    if (navigator)
        navigator->unloading();
}

// Empty hook; the slot is virtual, so the connection made in the constructor reaches a subclass's
// override.
void ZebFrame::doAfterExecute(IZebAction *)
{
}

void ZebFrame::doPopupMenu(QPoint)
{
    // The menu exists once getMenuBar() has been called; before that a right click shows nothing.
    if (menuBar)
        menuBar->menu()->popup(QCursor::pos());
}

void ZebFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        if (toolBar)
            toolBar->retranslate();
        // The QActions hold copies of the caption and hint, which have to be written again after a
        // language change.
        for (int i = 0; i < actionContainer->count(); ++i) {
            const ZebActionContainer::Entry &entry = actionContainer->entryAt(i);
            if (entry.action && entry.qAction) {
                entry.qAction->setText(entry.action->getCaption());
                entry.qAction->setToolTip(entry.action->getHint());
            }
        }
    }
    ZebBaseFrame::changeEvent(event);
}
