#pragma once

#include "IZebAction.h"
#include "ZebFrameworkExport.h"

#include <QObject>

class QAction;

// The general command base: a QObject wrapping one QAction, which it creates as its
// child. Name, caption and icon come from the derived class.
class ZEBFRAMEWORK_EXPORT ZebAction : public QObject, public IZebAction
{
    Q_OBJECT
public:
    explicit ZebAction(QObject *parent = nullptr);
    ~ZebAction() override;

    QString getName() override;
    QString getCaption() override;
    // The stored hint, or the caption when no hint is set.
    QString getHint() override;
    QIcon getIcon(IconType type) override;
    QString getRemark() override;
    bool getVisible() override;
    bool getEnabled() override;
    // Emits triggered(false) and answers true.
    bool execute() override;
    // The QAction's checked state; false once the QAction is gone.
    bool isChecked() override;

    // Null once the QAction has been destroyed.
    virtual QAction *getQAction();

    void setHint(const QString &hint) { m_hint = hint; }
    void setRemark(const QString &remark) { m_remark = remark; }
    void setVisibleFlag(bool visible) { m_visible = visible; }
    void setEnabledFlag(bool enabled) { m_enabled = enabled; }

signals:
    void triggered(bool checked = false);

public slots:
    void onQActionDestroy(QObject *obj);

protected:
    QAction *m_action = nullptr;
    QString m_hint;
    QString m_remark;
    bool m_visible = true;
    bool m_enabled = true;
};
