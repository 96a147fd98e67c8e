/*
 * Shows the state of a conversion by switching between three pages that are all built at the start
 * and share one layout. The slots waiting, done and error each fill in their labels and then or
 * first call showPage, which makes one page visible and hides the others. The path label doubles
 * as the store of the result path: done writes it, the two open buttons read it back, and waiting
 * clears it. The dialog does no conversion work itself; Cancel only emits a signal and closes the
 * dialog.
 */
#include "QuillProgressDialog.h"

#include <IOrbSingleton.h>
#include <OrbAppInfo.h>
#include <OrbCollector.h>
#include <OrbFont.h>
#include <OrbFormHelper.h>
#include <OrbPushButton.h>
#include <OrbSettings.h>
#include <OrbShell.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

void sendEvent(const QString &action)
{
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(QStringLiteral("Convert"), action, QString(), -1);
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(OrbFont::defaultFont());
    return label;
}

OrbPushButton *makeButton(const QString &text, int type, QWidget *parent)
{
    auto *button = new OrbPushButton(text, type, parent);
    button->setFont(OrbFont::defaultFont());
    return button;
}

// True for regular files only, so a folder at that path does not count. The buttons ask at the
// moment of the click, because the workbook may have been moved or deleted since it was shown.
bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
}

} // namespace

QuillProgressDialog::QuillProgressDialog(const QString &title, QWidget *parent)
    : OrbDialogUIBase(parent)
{
    // Without a helper the window keeps its default title bar and the rest of the dialog is built
    // as usual.
    if (OrbFormHelper *helper = getFormHelperPtr()) {
        helper->setTitle(title);
        helper->setResize(false);
        helper->setCloseVisible(true);
        helper->setMaximumVisible(false);
        helper->setMinimumVisible(false);
    }
    // The flag is added to those already set, so the base class's window style stays. Qt hides a
    // widget whose window flags change, so this belongs before the dialog is shown.
    setWindowFlags(windowFlags() | Qt::Dialog);
    resize(450, 250);

    QWidget *center = widCenterContent();
    auto *layout = new QVBoxLayout(center);
    m_waitingPage = buildWaitingPage();
    m_resultPage = buildResultPage();
    m_errorPage = buildErrorPage();
    layout->addWidget(m_waitingPage);
    layout->addWidget(m_resultPage);
    layout->addWidget(m_errorPage);
    // All three pages must exist by now, since showPage calls setVisible on each of them without a
    // null check.
    showPage(m_waitingPage);
}

QuillProgressDialog::~QuillProgressDialog()
{
    // Sent whichever way the dialog was closed: by Cancel, by Close or by the window's own button.
    sendEvent(QStringLiteral("Close"));
}

QWidget *QuillProgressDialog::buildWaitingPage()
{
    auto *page = new QWidget(widCenterContent());
    page->setObjectName(QStringLiteral("waitingPage"));

    m_progressLabel = makeLabel(QString(), page);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));

    m_movieLabel = makeLabel(QString(), page);
    m_movieLabel->setObjectName(QStringLiteral("movieLabel"));
    m_movieLabel->setFixedSize(180, 60);
    // The animation is scaled to the fixed 180 by 60 pixels, whatever size its frames have.
    m_movieLabel->setScaledContents(true);
    const QString movieFile = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoStyleImageDir)
                              + QStringLiteral("pdf/loader_line_.gif");
    if (QFileInfo::exists(movieFile)) {
        // The dialog is the parent because a QLabel does not take ownership of its movie. When the
        // file is missing, m_movie stays null and waiting() skips the start.
        m_movie = new QMovie(movieFile, QByteArray(), this);
        m_movieLabel->setMovie(m_movie);
    }

    m_btnCancel = makeButton(QStringLiteral("Cancel"), 0, page);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setFixedSize(80, 25);
    connect(m_btnCancel, &QPushButton::clicked, this, &QuillProgressDialog::onBtnCancelClicked);

    auto *layout = new QVBoxLayout(page);
    // The stretches of 1 above and 2 below divide the free height: of 90 spare pixels about 30 go
    // above the text and 60 below the animation, so the group sits above the middle.
    layout->addStretch(1);
    layout->addWidget(m_progressLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_movieLabel, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(15, 10, 15, 15);
    bottom->addStretch(1);
    bottom->addWidget(m_btnCancel);
    layout->addLayout(bottom);
    return page;
}

QWidget *QuillProgressDialog::buildResultPage()
{
    auto *page = new QWidget(widCenterContent());
    page->setObjectName(QStringLiteral("resultPage"));
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);

    auto *icon = makeLabel(QString(), page);
    icon->setObjectName(QStringLiteral("successIcon"));
    icon->setFixedSize(32, 32);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(imageDir + QStringLiteral("export excel_success.png")));

    auto *completed = makeLabel(QStringLiteral("Conversion completed."), page);
    completed->setObjectName(QStringLiteral("completedLabel"));
    m_pathLabel = makeLabel(QString(), page);
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setWordWrap(true);
    // Plain text keeps a file name that looks like markup, such as one with "<b>" in it, from
    // being shown as formatted text.
    m_pathLabel->setTextFormat(Qt::PlainText);

    m_btnOpen = makeButton(QStringLiteral("Open"), 1, page);
    m_btnOpen->setObjectName(QStringLiteral("btnOpen"));
    m_btnOpen->setFixedSize(80, 25);
    connect(m_btnOpen, &QPushButton::clicked, this, &QuillProgressDialog::onBtnOpenFileClicked);
    m_btnOpenFolder = makeButton(QStringLiteral("Open Folder"), 0, page);
    m_btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    m_btnOpenFolder->setFixedSize(80, 25);
    connect(m_btnOpenFolder, &QPushButton::clicked, this, &QuillProgressDialog::onBtnOpenFolderClicked);

    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(50, 0, 15, 15);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->addWidget(icon);
    iconColumn->addStretch(1);
    auto *textColumn = new QVBoxLayout;
    textColumn->addWidget(completed);
    textColumn->addWidget(m_pathLabel, 1);
    row->addLayout(iconColumn);
    // The text column takes all the width that is left, so a long path has room to wrap while the
    // icon column stays narrow.
    row->addLayout(textColumn, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(15, 10, 15, 15);
    bottom->addStretch(1);
    bottom->addWidget(m_btnOpen);
    bottom->addWidget(m_btnOpenFolder);
    layout->addLayout(bottom);
    return page;
}

QWidget *QuillProgressDialog::buildErrorPage()
{
    auto *page = new QWidget(widCenterContent());
    page->setObjectName(QStringLiteral("errorPage"));
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);

    auto *icon = makeLabel(QString(), page);
    icon->setObjectName(QStringLiteral("errorIcon"));
    const QPixmap picture(imageDir + QStringLiteral("msg_info.png"));
    icon->setPixmap(picture);
    // A picture that could not be loaded has no usable size, so the label is then left to the
    // layout.
    if (!picture.isNull())
        icon->setFixedSize(picture.size());

    auto *text = makeLabel(QStringLiteral("Conversion failed !\r\nPlease contact us for assistance."), page);
    text->setObjectName(QStringLiteral("errorLabel"));
    // The reason, selectable: a result that could not be filed names where it was kept.
    m_reasonLabel = makeLabel(QString(), page);
    m_reasonLabel->setObjectName(QStringLiteral("errorReasonLabel"));
    m_reasonLabel->setWordWrap(true);
    m_reasonLabel->setTextFormat(Qt::PlainText);
    m_reasonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An explicitly hidden label stays hidden when its page is shown; error() reveals it once
    // there is a reason to give.
    m_reasonLabel->hide();

    const QString address = OrbSettings::value(QString::fromLatin1(OrbSettings::FeedbackAddress)).toString();
    // The address comes from the settings and goes into HTML, so characters such as "&", "<" and
    // quotes must be escaped or they would break the link. One arg() call fills both places marked
    // %1, the link target and the visible text.
    const QString escaped = address.toHtmlEscaped();
    auto *feedback = makeLabel(QStringLiteral("Email: <a href=\"mailto:%1\">%1</a>").arg(escaped), page);
    feedback->setObjectName(QStringLiteral("feedbackLabel"));
    feedback->setTextFormat(Qt::RichText);
    feedback->setOpenExternalLinks(true);

    m_btnClose = makeButton(tr("Close"), 0, page);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    // Close ends the dialog as rejected while Cancel ends it as accepted, so the dialog's result
    // code does not tell whether the conversion succeeded.
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(icon, 0, Qt::AlignHCenter);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(text, 1);
    right->addWidget(m_reasonLabel, 1);
    right->addSpacing(5);
    right->addWidget(feedback);
    right->addStretch(1);
    right->addWidget(m_btnClose, 0, Qt::AlignRight);
    // The width is shared 1 to 2: of 300 pixels the icon's column gets about 100 and the text
    // about 200.
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    return page;
}

void QuillProgressDialog::showPage(QWidget *page)
{
    for (QWidget *each : {m_waitingPage, m_resultPage, m_errorPage})
        each->setVisible(each == page);
}

void QuillProgressDialog::waiting(int progress)
{
    showPage(m_waitingPage);
    m_progressLabel->setText(QStringLiteral("Converting...%1%").arg(progress));
    // Drops the path of an earlier result, so that the open buttons cannot act on it while a new
    // conversion runs.
    m_pathLabel->clear();
    // At 100 % the result is filed: a cancel could not undo that, and would say it had.
    m_btnCancel->setEnabled(progress < 100);
    // Called for each progress value; QMovie ignores a start while it is already running, so the
    // animation does not jump back to its first frame.
    if (m_movie)
        m_movie->start();
}

void QuillProgressDialog::done(QString resultFile)
{
    m_pathLabel->setText(resultFile);
    showPage(m_resultPage);
}

void QuillProgressDialog::error(QString msg)
{
    m_reasonLabel->setText(msg);
    // With an empty message only the general failure text remains; a reason left from an earlier
    // error is overwritten and hidden.
    m_reasonLabel->setVisible(!msg.isEmpty());
    showPage(m_errorPage);
}

void QuillProgressDialog::onBtnCancelClicked()
{
    // The signal goes out before the dialog closes, and the dialog does not wait for an answer
    // saying that the work has stopped.
    emit cancelOperartion();
    accept();
}

void QuillProgressDialog::onBtnOpenFileClicked()
{
    const QString path = m_pathLabel->text();
    if (!isExistingFile(path))
        return;
    OrbShell::openFile(path);
    sendEvent(QStringLiteral("Open"));
}

void QuillProgressDialog::onBtnOpenFolderClicked()
{
    // Needs the same check as opening the file: if the workbook is gone, the click does nothing
    // and no event is sent.
    const QString path = m_pathLabel->text();
    if (!isExistingFile(path))
        return;
    OrbShell::showInFolder(path);
    sendEvent(QStringLiteral("Open folder"));
}
