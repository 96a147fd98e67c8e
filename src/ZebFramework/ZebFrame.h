#pragma once

#include "IZebFrame.h"
#include "ZebFrameworkExport.h"

#include <QMap>
#include <QVector>
#include <QWidget>

class IZebAction;
class IZebFrameExtension;
class IZebFrameLayout;
class IZebUIService;
class ZebActionContainer;
class ZebMenuBar;

// The widget side of every frame; the workspace hands the parameter of an opened URL
// to the frame it leads to.
class ZEBFRAMEWORK_EXPORT ZebBaseFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ZebBaseFrame(QWidget *parent = nullptr) : QWidget(parent) {}
    virtual void setFrameParameter(QString &) {}
};

// A frame of the tree: commands, tool bar, context menu, layout, optional navigator, and
// item frames made by factories, one shown at a time. Activation reaches every created
// item frame, hidden ones included; a deactivated frame's tool-bar items leave the
// ribbon and come back at the next activation.
class ZEBFRAMEWORK_EXPORT ZebFrame : public ZebBaseFrame, public IZebNavigatorChangePlugin, public virtual IZebFrame
{
    Q_OBJECT
public:
    // The name record a factory copies into a frame before initFrame.
    struct NameRecord
    {
        QString name;
        QString caption;
        QString description;
        int tag = -1;
    };

    explicit ZebFrame(QWidget *parent = nullptr);
    ~ZebFrame() override;

    void setNameRecord(const NameRecord &record);
    void initFrame(IZebFrame *parent, IZebUIService *service, const QString &urlPrefix);

    // IZebFrame
    const QString &getFrameName() override { return name; }
    QString getFrameURL() override;
    IZebFrame *getParentFrame() override { return parentFrame; }
    IZebFrame *findItemFrame(const QString &itemName) override { return itemFrames.value(itemName, nullptr); }
    IZebActionList *getActionList() override;
    IZebToolBar *getToolBar() override { return toolBar; }
    IZebMenuBar *getMenuBar() override;
    bool queryClose() override;
    void dispatchMessage(const QString &message, bool &handled, qintptr p1, qintptr p2) override;
    void activate() override;
    void deactivate() override;
    bool setItemVisible(const QString &itemName, bool visible) override;
    void updateNavigator() override;
    void refreshActions() override;

    bool navigatorChanged(const QString &itemName) override;

    // Item frames in name order.
    ZebFrame *itemFrameAt(int index) const;
    int itemFrameCount() const { return itemFrames.size(); }
    ZebFrame *getCurrentItem() const { return currentItem; }
    const QString &getCurrentItemName() const { return currentItemName; }
    ZebActionContainer *getActionContainer() const { return actionContainer; }
    IZebFrameLayout *getFrameLayout() const { return layout; }
    IZebFrameNavigator *getFrameNavigator() const { return navigator; }
    IZebUIService *getUIService() const { return service; }
    bool isActive() const { return active; }
    bool isToolBarDetached() const { return toolBarDetached; }
    void setToolBarDetached(bool detached) { toolBarDetached = detached; }
    const QString &getCaption() const { return caption; }
    const QString &getDescription() const { return description; }
    int getTag() const { return tag; }
    QStringList itemNames() const;

    // The extension for this frame's URL, looked up once.
    IZebFrameExtension *getFrameExtension();

    QSize sizeHint() const override { return QSize(800, 600); }

    virtual void registerFrameFactory() {}
    virtual void initialize() {}
    virtual void activateUI();
    virtual void deactivateUI();
    virtual QString getDefaultItemName();
    virtual bool getInitialItemName(QString &itemName);
    virtual bool canLeaveCurrentItem();
    virtual bool showItem(const QString &itemName);
    virtual IZebFrame *createItemFrame(const QString &itemName);
    virtual IZebFrameLayout *createFrameLayout() { return nullptr; }
    virtual IZebFrameNavigator *createFrameNavigator() { return nullptr; }
    virtual IZebToolBar *createToolBar() { return nullptr; }
    virtual void frameLoaded();
    virtual void frameUnloading();
    virtual void afterActivate() {}
    virtual void afterQueryClose() {}
    virtual void handleMessage(const QString &message, bool &handled, qintptr p1, qintptr p2);
    virtual bool releaseWhenHidden() { return true; }
    virtual bool closeItemFrame(const QString &itemName, bool destroy);
    virtual void updateActions() {}

    // Takes the tool bar's items off the ribbon / puts them back (ZebMainToolBar only).
    void detachToolBar();
    void attachToolBar();

protected slots:
    virtual void doAfterExecute(IZebAction *action);

private slots:
    void doPopupMenu(QPoint value);

protected:
    void changeEvent(QEvent *event) override;

    QString name;
    QString caption;
    QString description;
    int tag = -1;
    QString currentItemName;
    QVector<IZebFrameFactory *> factories; // owned
    IZebFrameLayout *layout = nullptr;     // owned
    IZebFrameNavigator *navigator = nullptr;
    ZebActionContainer *actionContainer = nullptr;
    QMap<QString, IZebFrame *> itemFrames;
    ZebFrame *currentItem = nullptr;
    bool active = false;
    bool extensionPrepared = false;
    IZebFrame *parentFrame = nullptr;
    IZebUIService *service = nullptr;
    IZebFrameExtension *extension = nullptr;
    QString urlPrefix;
    IZebToolBar *toolBar = nullptr; // owned
    ZebMenuBar *menuBar = nullptr;  // owned
    QMap<QString, bool> itemFlags;
    bool toolBarDetached = false;

private:
    bool ownsExtension = false;
    bool extensionLookedUp = false;
};

// The factory of one item: constructs a T, copies the name record and initialises it
// below the owning frame.
template <typename T>
class ZebFrameFactory : public IZebFrameFactory
{
public:
    ZebFrameFactory(ZebFrame *owner, const ZebFrame::NameRecord &record) : owner(owner), record(record) {}
    IZebFrame *createFrame() override
    {
        auto *frame = new T;
        frame->setNameRecord(record);
        frame->setParent(owner);
        frame->initFrame(owner, owner->getUIService(), owner->getFrameURL());
        return frame;
    }
    const QString &getName() override { return record.name; }

private:
    ZebFrame *owner;
    ZebFrame::NameRecord record;
};
