/*
 * Lays out the about box at fixed pixel positions and opens its legal texts in a modal window.
 * Wording comes from the translation, version data and the logo's folder from the application
 * info, and the rights notice, web site and hot line from the settings. Everything is read once
 * while the constructor runs initFrame(), so later changes to these sources do not show in an
 * existing frame. The left column is placed relative to the measured height of the region line;
 * the right column has fixed positions.
 */
#include "QuillAboutFrame.h"

#include "QuillCopyrightFrame.h"

#include <OrbAppInfo.h>
#include <OrbFont.h>
#include <OrbPushButton.h>
#include <OrbSettings.h>
#include <OrbStyleHelper.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

// The ":/" prefix makes these Qt resource paths, read from the program itself and not from disk.
// They have to stay within Latin-1, because showDocument() converts them with fromLatin1().
const char *const QuillAboutFrame::LegalNoticePath = ":/new/prefix1/Resources/CopyRight.en.html";
const char *const QuillAboutFrame::OpenSourceNoticePath = ":/new/prefix1/Resources/OpenSourceLicense.html";
const char *const QuillAboutFrame::UserLicensePath = ":/new/prefix1/Resources/License.en.html";

namespace {
// Source keys of the frame's texts; the displayed wording comes from the translation.
const char *const TitleKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "关于");
const char *const RegionKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "注册地区 : ");
const char *const LegalNoticeKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "法律声明");
const char *const OtherNoticesKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "其他版权声明");
const char *const UserLicenseKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "最终用户许可协议");
const char *const WebSiteKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "官方网站: ");
const char *const HotLineKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "服务热线: ");
// The trailing blank separates this text from the version number in productVersion(). It is part
// of the lookup key, so removing it would also lose the translation.
const char *const BrandKey = QT_TRANSLATE_NOOP("QuillAboutFrame", "Stellaro ");

// The context must be the one used in the QT_TRANSLATE_NOOP marks above. A key with no translation
// comes back unchanged and is shown as it stands.
QString text(const char *key)
{
    return QCoreApplication::translate("QuillAboutFrame", key);
}

// The style is applied before the label is returned because its font size decides sizeHint() and
// adjustSize(), which the callers use for placement. The parent owns the label.
QLabel *makeLabel(QWidget *parent, const QString &content, const QString &style)
{
    auto *label = new QLabel(content, parent);
    label->setStyleSheet(style);
    return label;
}

// An address or number shown as a link in the about box's blue.
QString linkHtml(const QString &href, const QString &shown)
{
    // Both values are escaped so that characters such as & or quotes cannot break the markup:
    // "a&b" becomes "a&amp;b". The two-argument arg() fills both places in one pass, so a "%2"
    // inside the address is left alone.
    return QStringLiteral("<a style=\"color:#0066cc; text-decoration:none;\" href=\"%1\">%2</a>")
        .arg(href.toHtmlEscaped(), shown.toHtmlEscaped());
}
} // namespace

QuillAboutFrame::QuillAboutFrame(QWidget *parent)
    : QWidget(parent)
{
    initFrame();
    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));
}

// The order of steps counts in the left column: the region label must be complete and measured
// before anything below it is placed.
void QuillAboutFrame::initFrame()
{
    setFixedSize(1500, 1500);

    QLabel *title = makeLabel(this, text(TitleKey), QStringLiteral("font-size:24px; font-weight:bold; color:rgb(27,27,27);"));
    title->setObjectName(QStringLiteral("aboutTitle"));
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    title->adjustSize();
    title->move(52, 1);

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    // The folder and file name are joined without a separator, so the folder has to end in one. If
    // the picture cannot be loaded, the pixmap is null with width and height 0, and the logo takes
    // no space.
    const QPixmap picture(IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir)
                          + QStringLiteral("about.png"));
    logo->setPixmap(picture);
    logo->setGeometry(52, 83, picture.width(), picture.height());

    QLabel *version = makeLabel(this, productVersion(), QStringLiteral("font-size:18px; color: #333333;"));
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setGeometry(164, 96, 300, version->sizeHint().height());

    QLabel *region = makeLabel(this, authorizedArea(), QStringLiteral("font-size:14px; color: #666666;"));
    region->setObjectName(QStringLiteral("aboutRegion"));
    region->setWordWrap(true);
    // The width is fixed before adjustSize() so that the height reflects the text wrapped at 250
    // pixels.
    region->setFixedWidth(250);
    region->adjustSize();
    region->setGeometry(164, 140, 290, region->height());
    // Everything below the region line moves down with its height.
    const int r = region->height() - 1;

    QLabel *rights = makeLabel(this, OrbSettings::value(OrbSettings::RightsNotice).toString(),
                               QStringLiteral("color: #666666;"));
    rights->setObjectName(QStringLiteral("aboutRights"));
    rights->setFont(OrbFont::defaultFont());
    rights->setGeometry(164, 141 + r, 290, rights->sizeHint().height());

    // y is the position before the shift by r. Steps of 50 with buttons 35 high leave gaps of 15.
    // The slots are connected by name, so a misspelt one shows up only at run time.
    const struct {
        const char *key;
        const char *slot;
        int y;
    } buttons[] = {
        {LegalNoticeKey, SLOT(onLegalNoticeSlot()), 192},
        {OtherNoticesKey, SLOT(onOtherLicenseInfoSlot()), 242},
        {UserLicenseKey, SLOT(onUserLicenseAgreementSlot()), 292},
    };
    for (const auto &b : buttons) {
        auto *button = new OrbPushButton(text(b.key), OrbPushButton::Plain, this);
        button->setGeometry(53, b.y + r, 230, 35);
        connect(button, SIGNAL(clicked()), this, b.slot);
    }

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(450, 143, 20, 706);

    const QString labelStyle = QStringLiteral("font-size:14px; color: #333333;");
    QLabel *site = makeLabel(this, homePage(), labelStyle);
    site->setObjectName(QStringLiteral("aboutWebSite"));
    site->setTextFormat(Qt::RichText);
    // Qt opens the address itself when it is clicked, so no linkActivated handler is needed.
    site->setOpenExternalLinks(true);
    site->setGeometry(487, 132, 300, site->sizeHint().height());

    QLabel *hotLineCaption = makeLabel(this, text(HotLineKey), labelStyle);
    hotLineCaption->setObjectName(QStringLiteral("aboutHotLineCaption"));
    hotLineCaption->setGeometry(487, 164, 100, hotLineCaption->sizeHint().height());

    QLabel *hotLineLabel = makeLabel(this, hotLine(), labelStyle);
    hotLineLabel->setObjectName(QStringLiteral("aboutHotLine"));
    hotLineLabel->setTextFormat(Qt::RichText);
    hotLineLabel->setOpenExternalLinks(true);
    // Beside its caption, so a configured number does not land on the title.
    hotLineLabel->adjustSize();
    hotLineLabel->move(587, 164);
    // hotLine() answers an empty string when no number is configured, and the label is then
    // hidden.
    hotLineLabel->setVisible(!hotLineLabel->text().isEmpty());

    initPhoneNumber();
}

void QuillAboutFrame::initPhoneNumber()
{
}

QString QuillAboutFrame::productVersion() const
{
    OrbAppInfo *info = IOrbSingleton<OrbAppInfo>::getInstance();
    return text(BrandKey) + info->appInfoData(OrbAppInfoVersionRelease) + QLatin1Char(' ')
        + info->appInfoData(OrbAppInfoVersionBuild);
}

QString QuillAboutFrame::authorizedArea() const
{
    return text(RegionKey);
}

// The caption is escaped because it is plain text placed in a rich-text label. The address serves
// as both link target and visible text.
QString QuillAboutFrame::homePage() const
{
    const QString site = OrbSettings::value(OrbSettings::ProductWebSite).toString();
    return text(WebSiteKey).toHtmlEscaped() + linkHtml(site, site);
}

// The dialled form loses its blanks while the shown form keeps them: " 400 123 " is trimmed to
// "400 123" and links to "tel:400123". remove() changes its string in place, hence the copy of
// number.
QString QuillAboutFrame::hotLine() const
{
    const QString number = OrbSettings::value(OrbSettings::HotLine).toString().trimmed();
    if (number.isEmpty())
        return QString();
    return linkHtml(QStringLiteral("tel:") + QString(number).remove(QLatin1Char(' ')), number);
}

// exec() blocks until the window is closed, so the dialog can live on the stack and is destroyed
// before this frame, its parent.
void QuillAboutFrame::showDocument(const char *titleKey, const char *path)
{
    QuillCopyrightFrame dialog(this);
    dialog.setFixedSize(506, 414);
    dialog.setTitle(text(titleKey));
    dialog.initCopyRight(QString::fromLatin1(path));
    dialog.exec();
}

// The key that captions the button in initFrame() also titles the window, so both show the same
// wording.
void QuillAboutFrame::onLegalNoticeSlot()
{
    showDocument(LegalNoticeKey, LegalNoticePath);
}

void QuillAboutFrame::onOtherLicenseInfoSlot()
{
    showDocument(OtherNoticesKey, OpenSourceNoticePath);
}

void QuillAboutFrame::onUserLicenseAgreementSlot()
{
    showDocument(UserLicenseKey, UserLicensePath);
}
