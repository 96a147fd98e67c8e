/*
 * Shows a notice and blocks until it is acknowledged. information() first hands the call to the
 * installed interceptor, then falls back to the error output when there is no QApplication, and
 * only then builds a dialog. That dialog lives on the stack: icon, text and OK button go into its
 * centre widget, the style sheet is applied, and the size is fixed from the styled result before
 * exec() runs. The interceptor is the one piece of state kept between calls.
 */
#include "OrbMessageBox.h"

#include "OrbDialogUIBase.h"
#include "OrbFont.h"
#include "OrbFormHelper.h"
#include "OrbPushButton.h"
#include "OrbStyleColors.h"
#include "OrbStyleHelper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

namespace {

OrbMessageBox::Interceptor &interceptor()
{
    // Created on first use, so the hook can be set or tested at any point of start-up, whatever
    // the order of static initialisation.
    static OrbMessageBox::Interceptor hook;
    return hook;
}

// The notice's icon, painted so it is sharp at any scale.
class NoticeIcon : public QWidget
{
public:
    NoticeIcon(int type, QWidget *parent)
        : QWidget(parent)
        , m_type(type)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = OrbStyleColors::primary();
        QString mark = QStringLiteral("i");
        switch (m_type) {
        case OrbIconWarning:
            fill = OrbStyleColors::warning();
            mark = QStringLiteral("!");
            break;
        case OrbIconError:
            fill = OrbStyleColors::danger();
            mark = QStringLiteral("\u00d7");
            break;
        case OrbIconQuestion:
            mark = QStringLiteral("?");
            break;
        default:
            break;
        }
        // The inset of 2 leaves a 32 by 32 circle in the 36 by 36 widget, so the antialiased rim
        // is not cut off.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(r);
        OrbFont font(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, mark);
    }

private:
    int m_type;
};

} // namespace

void OrbMessageBox::setInterceptor(Interceptor hook)
{
    interceptor() = std::move(hook);
}

OrbStandardButton OrbMessageBox::information(const QString &text, OrbInformationIconType iconType,
                                             const QString &title, QWidget *parent)
{
    // Tested before the QApplication check, so a hook also receives notices in a program without
    // widgets.
    if (interceptor())
        return interceptor()(text, iconType, title, parent);

    // Console tools have no widgets: the notice goes to the error output.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Only the text is printed; icon type and title have no place in this form.
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return OrbOkButton;
    }
    // activeWindow() may be null too, which is why parent is tested again before the dialog is
    // placed.
    if (!parent)
        parent = QApplication::activeWindow();
    OrbDialogUIBase box(parent);
    box.setObjectName(QStringLiteral("orbMessageBox"));
    OrbFormHelper *helper = box.getFormHelperPtr();
    QString caption = title;
    if (caption.isEmpty())
        caption = QGuiApplication::applicationDisplayName();
    helper->setTitle(caption);
    helper->setResize(false);
    helper->setMinimumVisible(false);
    helper->setHorizontalLineVisible(false);
    helper->setTitleHeight(36);

    QWidget *content = box.widCenterContent();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 20, 18);
    column->setSpacing(18);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new NoticeIcon(iconType, content), 0, Qt::AlignTop);
    auto *label = new QLabel(text, content);
    label->setObjectName(QStringLiteral("orbMessageText"));
    label->setFont(OrbFont(13));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(260);
    label->setMaximumWidth(420);
    row->addWidget(label, 1);
    column->addLayout(row, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new OrbPushButton(QApplication::translate("OrbMessageBox", "OK"), OrbPushButton::Primary, content);
    ok->setFixedSize(80, 25);
    ok->setDefault(true);
    ok->setFocus();
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    // Styled once the children exist and before measuring, because fonts and padding from the
    // sheet change the size hints.
    OrbStyleHelper::getInstance()->setStyle(&box, QStringLiteral("default"));
    box.adjustSize();
    // The hint is raised per dimension: 300 by 180 becomes 340 by 180. Fixing the size matches
    // setResize(false) above.
    box.setFixedSize(box.sizeHint().expandedTo(QSize(340, 150)));
    // Reached with null only when the caller gave no parent and no window was active; the notice
    // is then centred on the primary screen.
    if (!parent) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            box.move(screen->availableGeometry().center() - box.rect().center());
    }
    box.exec();
    // Closing by the title bar acknowledges the notice as well.
    return OrbOkButton;
}
