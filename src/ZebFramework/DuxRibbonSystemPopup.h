#pragma once

#include "ZebFrameworkExport.h"

#include <QMenu>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The application-button pop-up bar of the ribbon style.
class ZEBFRAMEWORK_EXPORT DuxRibbonSystemPopupBar : public QMenu
{
    Q_OBJECT
public:
    explicit DuxRibbonSystemPopupBar(QWidget *parent = nullptr);
};

// A page of the application-button pop-up.
class ZEBFRAMEWORK_EXPORT DuxRibbonPageSystemPopup : public QWidget
{
    Q_OBJECT
public:
    explicit DuxRibbonPageSystemPopup(QWidget *parent = nullptr);
};

// The recent-documents list of the application-button pop-up: one button per file;
// a click asks to open it, the entry's context menu to remove it from the list.
class ZEBFRAMEWORK_EXPORT DuxRibbonPageSystemRecentFileList : public QWidget
{
    Q_OBJECT
public:
    explicit DuxRibbonPageSystemRecentFileList(QWidget *parent = nullptr);
    QStringList files() const { return m_files; }

signals:
    void openRecentFile(QString file);
    void deleteRecentFile(QString file);

public slots:
    virtual void updateRecentFileActions(QStringList files);

private:
    QVBoxLayout *m_layout;
    QStringList m_files;
};
