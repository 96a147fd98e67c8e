#pragma once

#include <OrbUtilityModuleFrame.h>

#include <QString>

class OrbPDFPreviewFrame;
class QTreeWidget;
class QTreeWidgetItem;

// The document page of the main window: the page list on the left, the preview on the
// right. Opens documents when the engine asks, keeps one identification area at a time,
// offers the conversion in a context menu and keeps the open document's path.
// Created by QuillPdfModuleGroupFrameFactory as the workspace's item "PDF".
class QuillPdfModuleGroupFrame : public OrbUtilityModuleFrame
{
    Q_OBJECT
public:
    QuillPdfModuleGroupFrame();

    OrbPDFPreviewFrame *previewFrame() const { return m_pPreviewFrame; }
    QTreeWidget *pageList() const { return m_pPageList; }
    // Full path of the document opened last; empty before the first.
    QString documentPath() const { return m_strDocumentPath; }

    IZebFrameLayout *createFrameLayout() override;
    IZebFrameNavigator *createFrameNavigator() override { return nullptr; }
    IZebToolBar *createToolBar() override;
    bool releaseWhenHidden() override { return false; }
    void initialize() override;
    void frameLoaded() override;

    // Whether slotOpenFile takes a file of this suffix (case-insensitive containment
    // of pdf, png, bmp, jpeg, jpg or gif).
    static bool isAcceptedSuffix(const QString &suffix);

protected slots:
    void onOpen();
    void slotOpenFile(QString file);
    void slotGotoPage(int no);
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void beforeDrawItemSlot();
    void afterDrawItemSlot(void *item);
    void onOpenResult();
    void showResult();
    void eTenderLanguageChanged(int eTenderID, int languageTypes);
    void finishOperation();
    // Ctrl+O: the open-file command; Ctrl+W: closes the document.
    void onOpenShortcut();
    void closeDocument();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fillPageList(const QString &fileName, int pageCount);

    QTreeWidget *m_pPageList = nullptr;
    OrbPDFPreviewFrame *m_pPreviewFrame = nullptr;
    QString m_strDocumentPath;
};
