#pragma once

#include <OrbBaseWidget.h>

class QLabel;
class QLineEdit;

// The page-number editor of the ribbon: a narrow number field and " / count". It follows the
// engine's page signals and asks the engine for the page the user typed.
class QuillPageEditWidget : public OrbBaseWidget
{
    Q_OBJECT
public:
    QuillPageEditWidget();

    QLineEdit *pageNoEdit() const { return m_pPageNoEdit; }
    QLabel *pageCountLabel() const { return m_pPageCountLabel; }

public slots:
    void slotCurrentPageNoChanged(int no);
    void slotPageCountChanged(int count);
    void onPageNoEditFinished();

private:
    QLineEdit *m_pPageNoEdit = nullptr;
    QLabel *m_pPageCountLabel = nullptr;
    int m_nPageCount = 0;
    int m_nCurPageNo = 0;
};
