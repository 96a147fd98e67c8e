/*
 * Keeps a page-number field and the engine in step in both directions. Engine signals update the
 * stored number and count, and a finished edit is clamped to that count and handed to the engine.
 */
#include "QuillPageEditWidget.h"

#include <IOrbSingleton.h>
#include <OrbCollector.h>
#include <OrbFont.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

QuillPageEditWidget::QuillPageEditWidget() : OrbBaseWidget(nullptr)
{
    const OrbFont font(QStringLiteral("Arial"), 13);
    m_pPageNoEdit = new QLineEdit(QStringLiteral("0"), this);
    m_pPageNoEdit->setFixedWidth(35);
    // The validator admits whole numbers of either sign; the page range is applied in
    // onPageNoEditFinished().
    m_pPageNoEdit->setValidator(new QIntValidator(m_pPageNoEdit));
    m_pPageNoEdit->setFont(font);
    m_pPageCountLabel = new QLabel(QStringLiteral("/0"), this);
    m_pPageCountLabel->setFont(font);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pPageNoEdit);
    layout->addWidget(m_pPageCountLabel);

    connect(m_pPageNoEdit, SIGNAL(editingFinished()), this, SLOT(onPageNoEditFinished()));
    if (QuillEngine *engine = dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine())) {
        connect(engine, SIGNAL(sigPageCountChanged(int)), this, SLOT(slotPageCountChanged(int)));
        connect(engine, SIGNAL(sigCurrentPageNoChanged(int)), this, SLOT(slotCurrentPageNoChanged(int)));
    }
}

// An unchanged number is dropped, which leaves the field's text alone when the engine repeats a
// page this widget has already stored.
void QuillPageEditWidget::slotCurrentPageNoChanged(int no)
{
    if (no == m_nCurPageNo)
        return;
    m_nCurPageNo = no;
    m_pPageNoEdit->setText(QString::number(no));
}

// A count below 1 is ignored, so the previous count stays displayed and stays the upper limit for
// typed numbers.
void QuillPageEditWidget::slotPageCountChanged(int count)
{
    if (count < 1)
        return;
    m_nPageCount = count;
    m_pPageCountLabel->setText(QStringLiteral(" / %1").arg(count));
}

void QuillPageEditWidget::onPageNoEditFinished()
{
    // With 10 pages and page 3 current, 25 becomes 10 and -3 becomes 1, and the field is rewritten
    // to match.
    int n = m_pPageNoEdit->text().toInt();
    if (n < 1)
        n = 1;
    else if (n > m_nPageCount)
        n = m_nPageCount;
    if (n != m_nCurPageNo) {
        m_nCurPageNo = n;
        m_pPageNoEdit->setText(QString::number(n));
    }
    if (QuillEngine *engine = dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()))
        engine->slotSetCurPageNo(n);
    m_pPageCountLabel->setFocus();
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(QStringLiteral("Tool"), QStringLiteral("Enter page"), QString(), -1);
}
