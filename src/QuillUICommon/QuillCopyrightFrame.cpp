/*
 * Builds a dialog around a read-only rich-text view with a row of print and close buttons. The
 * constructor sets up the form helper's frame and then calls initView, which creates the text view
 * that the loading and printing methods use without a null check. Title and document can be set in
 * either order, but the title counts again at print time, because the print job is named after the
 * window title.
 */
#include "QuillCopyrightFrame.h"

#include <OrbFormHelper.h>
#include <OrbPushButton.h>

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
QString text(const char *key)
{
    // Without an installed translation, translate returns the key itself, so the buttons show
    // their Chinese source words. The key is a variable here, which is why callers mark their
    // literals with QT_TRANSLATE_NOOP.
    return QCoreApplication::translate("QuillCopyrightFrame", key);
}
} // namespace

QuillCopyrightFrame::QuillCopyrightFrame(QWidget *parent)
    : OrbDialogUIBase(parent)
{
    // The helper pointer is tested before use; without one the dialog is still built, with the
    // default frame settings.
    if (OrbFormHelper *helper = getFormHelperPtr()) {
        helper->setResize(false);
        helper->setMinimumVisible(false);
        helper->setHorizontalLineVisible(false);
        helper->setBigTitle(true);
        helper->setTitleHeight(45);
    }
    initView();
}

void QuillCopyrightFrame::initView()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("copyrightContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setMargin(0);
    contentLayout->setContentsMargins(18, 13, 18, 11);

    auto *viewLayout = new QVBoxLayout;
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_textEdit = new QTextEdit(content);
    m_textEdit->setReadOnly(true);
    m_textEdit->setStyleSheet(QStringLiteral(
        "QTextEdit{font-size:12px;font-family:Arial;color: #696969;background:rgb(255,255,255); "
        "border: 1px solid rgb(153, 153, 153); border-radius:1px;background-color:transparent;"
        "padding-left: 3px;margin-right:0px;}"));
    viewLayout->addWidget(m_textEdit);
    contentLayout->addLayout(viewLayout);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setMargin(0);
    buttonRow->setSpacing(15);
    buttonRow->setContentsMargins(0, 5, 0, 7);
    // The expanding spacer takes the spare width and pushes both buttons to the right edge; 379 is
    // its preferred width, not a fixed one.
    buttonRow->addItem(new QSpacerItem(379, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *printButton = new OrbPushButton(text(QT_TRANSLATE_NOOP("QuillCopyrightFrame", "打印")), OrbPushButton::Plain, content);
    printButton->setObjectName(QStringLiteral("printButton"));
    auto *closeButton = new OrbPushButton(text(QT_TRANSLATE_NOOP("QuillCopyrightFrame", "关闭")), OrbPushButton::Plain, content);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    buttonRow->addWidget(printButton);
    buttonRow->addWidget(closeButton);
    contentLayout->addLayout(buttonRow);
    // These connections are resolved by name at run time, so renaming a slot still compiles but
    // leaves its button dead.
    connect(printButton, SIGNAL(clicked()), this, SLOT(onPrintSlot()));
    connect(closeButton, SIGNAL(clicked()), this, SLOT(onCloseSlot()));

    addWidContent(content);
}

void QuillCopyrightFrame::setTitle(const QString &title)
{
    if (OrbFormHelper *helper = getFormHelperPtr())
        helper->setTitle(title);
    setWindowTitle(title);
}

void QuillCopyrightFrame::initCopyRight(const QString &path)
{
    QFile file(path);
    // A failed open returns before the view is touched and reports nothing, so a newly built
    // dialog stays blank.
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_textEdit->setHtml(QString::fromUtf8(file.readAll()));
}

void QuillCopyrightFrame::printDocument(QPrinter *printer) const
{
    m_textEdit->document()->print(printer);
}

void QuillCopyrightFrame::onPrintSlot()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setDocName(windowTitle());
    // The dialog writes the user's choices into this printer object, so the same object has to go
    // to printDocument. Cancelling prints nothing.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printDocument(&printer);
}

void QuillCopyrightFrame::onCloseSlot()
{
    close();
}
