/*
 * Gives plug-in extensions empty defaults, so a subclass overrides just the steps it takes part
 * in.
 */
#pragma once

#include "IZebFrameExtension.h"
#include "ZebFrameworkExport.h"

#include <QObject>

// Base of the plug-ins' frame extensions: every operation does nothing.
class ZEBFRAMEWORK_EXPORT ZebFrameExtension : public QObject, public IZebFrameExtension
{
    Q_OBJECT
public:
    // QObject gets no parent, so destroying the owner does not delete the extension, nor does it
    // clear the stored pointer.
    explicit ZebFrameExtension(QObject *owner = nullptr) : QObject(nullptr), owner(owner) {}
    void registerFactories(QVector<IZebFrameFactory *> &) override {}
    void initActions(IZebActionList *) override {}
    void initToolBar(IZebToolBar *) override {}
    void initMenuBar(IZebMenuBar *) override {}
    void activate() override {}
    void deactivate() override {}

protected:
    QObject *owner; // not owned
};
