/*
 * Builds the preview's button row and turns input in it into work for the preview frame. Clicks go
 * straight to the frame's slots, whereas a typed page number is caught by an event filter and
 * leaves as gotoPageSignal, which the frame connects to its own range check. In the other
 * direction the frame's page signals, or its direct calls, only rewrite the label and the field.
 * Since rewriting emits no request, the two directions cannot set each other off in a loop.
 */
#include "OrbPDFPreviewToolBar.h"

#include "OrbPDFPreviewFrame.h"

#include <OrbUIResource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

// The frame is found by casting the parent and is remembered, because parent() changes once the
// tool bar is put into another widget's layout. With a parent of another type the pointer is null
// and the buttons are drawn but connected to nothing.
OrbPDFPreviewToolBar::OrbPDFPreviewToolBar(QWidget *parent)
    : OrbToolBar(parent), m_pPreviewFrame(dynamic_cast<OrbPDFPreviewFrame *>(parent))
{
    m_pPageCountLabel = new QLabel(QStringLiteral("/0"), this);
    m_pPageNoEdit = new QLineEdit(this);
    m_pPageNoEdit->setFixedWidth(50);
    // QT_TRANSLATE_NOOP only marks the text for the translation tools; makeButton() does the
    // lookup. Both must name the context "OrbPDFPreviewFrame", or the tool tip stays untranslated.
    m_pFitHeightBtn = makeButton(QStringLiteral("pdf_fitHeight2.png"), "OrbPDFToolButton", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Fit Height"), true);
    m_pFitWidthBtn = makeButton(QStringLiteral("pdf_fitWidth.png"), "OrbPDFToolButton", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Fit Width"), true);
    m_pRotateLeftBtn = makeButton(QStringLiteral("pdf_rotateLeft.png"), "OrbPDFToolButtonRotate", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Rotate Left"), true);
    m_pRotateRightBtn = makeButton(QStringLiteral("pdf_rotateRight.png"), "OrbPDFToolButtonRotate", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Rotate Right"), true);
    m_pFirstPageBtn = makeButton(QStringLiteral("pdf_firstPage.png"), "OrbPDFToolButtonPage", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "First Page"), false);
    m_pPrevPageBtn = makeButton(QStringLiteral("pdf_prevPage.png"), "OrbPDFToolButtonPage", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Previous Page"), false);
    m_pNextPageBtn = makeButton(QStringLiteral("pdf_nextPage.png"), "OrbPDFToolButtonPage", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Next Page"), false);
    m_pLastPageBtn = makeButton(QStringLiteral("pdf_lastPage.png"), "OrbPDFToolButtonPage", QT_TRANSLATE_NOOP("OrbPDFPreviewFrame", "Last Page"), false);
    m_pSeparator = new QFrame(this);
    m_pSeparator->setFixedSize(1, 25);
    m_pSeparator->setStyleSheet(QStringLiteral("QFrame{border:1px solid #C6C6C6}"));
    setStyleSheet(QStringLiteral("QPushButton{ border-style:none; }"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The stretches share the spare width 3:1:3, which keeps the two button groups centred with a
    // small gap between them: 70 spare pixels become 30, 10 and 30.
    layout->addStretch(3);
    layout->addWidget(m_pFitHeightBtn);
    layout->addWidget(m_pFitWidthBtn);
    layout->addWidget(m_pSeparator);
    layout->addWidget(m_pRotateLeftBtn);
    layout->addWidget(m_pRotateRightBtn);
    layout->addStretch(1);
    layout->addWidget(m_pFirstPageBtn);
    layout->addWidget(m_pPrevPageBtn);
    layout->addWidget(m_pPageNoEdit);
    layout->addWidget(m_pPageCountLabel);
    layout->addWidget(m_pNextPageBtn);
    layout->addWidget(m_pLastPageBtn);
    layout->addStretch(3);

    if (m_pPreviewFrame) {
        connect(m_pFitHeightBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_fitHeight()));
        connect(m_pFitWidthBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_fitWidth()));
        connect(m_pRotateLeftBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_rotateLeft()));
        connect(m_pRotateRightBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_rotaRight()));
        connect(m_pFirstPageBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_firstPage()));
        connect(m_pPrevPageBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_prevPage()));
        connect(m_pNextPageBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_nextPage()));
        connect(m_pLastPageBtn, SIGNAL(clicked()), m_pPreviewFrame, SLOT(on_lastPage()));
        // Qt normalises "const int" to "int" in signatures, so this matches the signal declared
        // with a plain int.
        connect(m_pPreviewFrame, SIGNAL(setPageCountSignal(const int)), this, SLOT(setPageCount(int)));
        connect(m_pPreviewFrame, SIGNAL(setCurrentPageNoSignal(const int)), this, SLOT(setCurrentPageNo(int)));
    }
    // Without this the field's key and focus events would never reach eventFilter().
    m_pPageNoEdit->installEventFilter(this);
}

// Creates one button owned by the tool bar; the caller still has to add it to the layout and
// connect it. Several buttons share an object name, such as the two rotate buttons, so a lookup by
// that name cannot tell them apart. Without bigIcon the style's default icon size applies.
QPushButton *OrbPDFPreviewToolBar::makeButton(const QString &iconFile, const char *objectName, const char *toolTip,
                                              bool bigIcon)
{
    auto *button = new QPushButton(QIcon(OrbUIResource::getImageAbsPath(QStringLiteral("default"), iconFile)), QString(), this);
    button->setProperty("IsPDFToolButton", true);
    button->setObjectName(QLatin1String(objectName));
    if (bigIcon)
        button->setIconSize(QSize(24, 24));
    button->setToolTip(QCoreApplication::translate("OrbPDFPreviewFrame", toolTip));
    return button;
}

void OrbPDFPreviewToolBar::setPageControlsEnabled(bool enabled)
{
    // The casts are needed because a braced list in a range-for must have a single element type,
    // and the field and the buttons have different ones. The fit and rotate buttons are left out
    // and keep their state.
    for (QWidget *control : {static_cast<QWidget *>(m_pPageNoEdit), static_cast<QWidget *>(m_pFirstPageBtn),
                             static_cast<QWidget *>(m_pPrevPageBtn), static_cast<QWidget *>(m_pNextPageBtn),
                             static_cast<QWidget *>(m_pLastPageBtn)})
        control->setEnabled(enabled);
}

void OrbPDFPreviewToolBar::setPageCount(int count)
{
    m_pPageCountLabel->setText(QStringLiteral("/") + QString::number(count));
}

void OrbPDFPreviewToolBar::setCurrentPageNo(int count)
{
    m_pPageNoEdit->setText(QString::number(count));
}

void OrbPDFPreviewToolBar::setIdentifyBtnEnable(bool bEnable)
{
    // This tool bar has no identification button nor editing controls.
    Q_UNUSED(bEnable);
}

// The two directions are not symmetrical: true disables the rotate buttons and leaves the fit
// buttons as they are, while false enables all four.
void OrbPDFPreviewToolBar::setBtnStatusOfNoEdit(bool canEdit)
{
    m_pRotateLeftBtn->setEnabled(!canEdit);
    m_pRotateRightBtn->setEnabled(!canEdit);
    if (!canEdit) {
        m_pFitWidthBtn->setEnabled(true);
        m_pFitHeightBtn->setEnabled(true);
    }
}

// Sends the typed number when the field loses focus or on Return or the keypad's Enter. "7" gives
// 7, while an empty field or "abc" gives 0 from toInt(). The event is passed on afterwards, so the
// field still handles the key or focus change itself.
bool OrbPDFPreviewToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pPageNoEdit) {
        bool commit = event->type() == QEvent::FocusOut;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            commit = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (commit)
            emit gotoPageSignal(m_pPageNoEdit->text().toInt());
    }
    return OrbToolBar::eventFilter(watched, event);
}

// Replaces the base class's painting with one flat colour; Qt paints the child widgets on top
// afterwards.
void OrbPDFPreviewToolBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), QColor(235, 245, 255));
}
