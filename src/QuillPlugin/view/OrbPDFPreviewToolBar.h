#pragma once

#include <OrbToolBar.h>

class OrbPDFPreviewFrame;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The preview's button row: fit height and width, rotate left and right, first, previous, next and
// last page, and a page-number field with the page count. Its buttons call the preview frame's
// slots directly; the frame (its parent at construction) feeds the page display.
class OrbPDFPreviewToolBar : public OrbToolBar
{
    Q_OBJECT
public:
    explicit OrbPDFPreviewToolBar(QWidget *parent);

    // The page-number field and the first, previous, next and last page buttons.
    void setPageControlsEnabled(bool enabled);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Declared for the identification and template buttons of fuller tool bars; nothing emits them here.
    void identifyCurPageSignal();
    void splitCurPageSignal();
    void drawIdeAreaSignal();
    void deleteIdeAreaSignal();
    void setTemplateSignal();
    void applyTemplateSignal();
    void fitWidthSignal();
    void fitHeightSignal();
    void firstPageSignal();
    void lastPageSignal();
    void prevPageSignal();
    void nextPageSignal();
    // The page number typed into the field (0 when it is not a number).
    void gotoPageSignal(int index);

public slots:
    void setPageCount(int count);
    void setCurrentPageNo(int count);
    void setIdentifyBtnEnable(bool bEnable);
    void setBtnStatusOfNoEdit(bool canEdit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *makeButton(const QString &iconFile, const char *objectName, const char *toolTip, bool bigIcon);

    OrbPDFPreviewFrame *m_pPreviewFrame = nullptr;
    QLabel *m_pPageCountLabel = nullptr;
    QLineEdit *m_pPageNoEdit = nullptr;
    QPushButton *m_pFirstPageBtn = nullptr;
    QPushButton *m_pPrevPageBtn = nullptr;
    QPushButton *m_pNextPageBtn = nullptr;
    QPushButton *m_pLastPageBtn = nullptr;
    QPushButton *m_pFitWidthBtn = nullptr;
    QPushButton *m_pFitHeightBtn = nullptr;
    QPushButton *m_pRotateLeftBtn = nullptr;
    QPushButton *m_pRotateRightBtn = nullptr;
    QFrame *m_pSeparator = nullptr;
};
