/*
 * Draws through a stock base style while giving derived styles their own hooks for parts of a tool
 * button. Qt calls drawPrimitive or drawControl; two element kinds are diverted to virtual
 * operations, and the rest goes on to the base. Those virtual operations fall back to QProxyStyle
 * directly, so a derived class can override one and still call the version here. Apart from
 * painting, it splits captions into two lines and looks up images by name, sharing one cache that
 * depends on the search paths.
 */
#include "CommonStyle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>

namespace GridRibbon {

namespace {

QStyle *defaultBase()
{
    // A stock style draws what the kit does not; Fusion looks the same on every desktop.
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

QString visibleText(const QString &text)
{
    // Drops each ampersand not followed by another, so widths are measured on what is drawn: "Save
    // && E&xit" becomes "Save & Exit".
    QString s = text;
    s.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return s;
}

} // namespace

CommonStyle::CommonStyle(QStyle *base)
    : QProxyStyle(base ? base : defaultBase())
{
    m_searchPaths << QStringLiteral(":/GridRibbon/images")
                  << QCoreApplication::applicationDirPath() + QStringLiteral("/images");
}

CommonStyle::~CommonStyle() = default;

QStringList CommonStyle::splitString(const QString &text, const QFontMetrics &metrics)
{
    // A newline in the caption overrides the width search. Only the first one splits; later ones
    // stay in the second line.
    const int newline = text.indexOf(QLatin1Char('\n'));
    if (newline >= 0)
        return {text.left(newline), text.mid(newline + 1)};
    QString bestFirst = text.trimmed(), bestSecond;
    int bestWidth = metrics.horizontalAdvance(visibleText(bestFirst));
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char(' '))
            continue;
        const QString first = text.left(i).trimmed(), second = text.mid(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int width = qMax(metrics.horizontalAdvance(visibleText(first)),
                               metrics.horizontalAdvance(visibleText(second)));
        // The first usable blank is taken whatever its width, later ones only when strictly
        // narrower, so a tie keeps the earlier split. With every character one unit wide, "Paste
        // Special Now" gives 11 after "Paste" and 13 after "Special", so the result is "Paste" and
        // "Special Now".
        if (bestSecond.isEmpty() || width < bestWidth) {
            bestWidth = width;
            bestFirst = first;
            bestSecond = second;
        }
    }
    return {bestFirst, bestSecond};
}

void CommonStyle::setImageSearchPaths(const QStringList &paths)
{
    m_searchPaths = paths;
    // Keys hold the name but no directory, so entries found under the old paths, and remembered
    // misses, would otherwise survive.
    m_cache.clear();
}

QPixmap CommonStyle::cached(const QString &name) const
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixel ratio is part of the key because the same name can load a different file at
    // another density.
    const QString key = name + QLatin1Char('@') + QString::number(dpr);
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;

    QStringList candidates;
    if (QFileInfo(name).isAbsolute() || name.startsWith(QLatin1Char(':')))
        candidates << name;
    else
        for (const QString &dir : m_searchPaths)
            candidates << dir + QLatin1Char('/') + name;

    QPixmap pixmap;
    for (const QString &file : candidates) {
        if (dpr > 1.0) {
            const QFileInfo info(file);
            const QString hi = info.path() + QLatin1Char('/') + info.completeBaseName()
                               + QStringLiteral("@2x.") + info.suffix();
            if (QFileInfo::exists(hi) && pixmap.load(hi)) {
                // Makes a 32-pixel image measure 16 logical units, also on a screen whose ratio is
                // 1.5.
                pixmap.setDevicePixelRatio(2.0);
                break;
            }
        }
        if (QFileInfo::exists(file) && pixmap.load(file))
            break;
    }
    // A failed lookup is stored as a null pixmap, so the disk is not searched again for that name.
    m_cache.insert(key, pixmap);
    return pixmap;
}

void CommonStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (pe == PE_PanelButtonTool) {
        drawPanelButtonTool(opt, p, w);
        return;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
}

void CommonStyle::drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (ce == CE_ToolButtonLabel) {
        drawToolButtonLabel(opt, p, w);
        return;
    }
    QProxyStyle::drawControl(ce, opt, p, w);
}

int CommonStyle::pixelMetric(PixelMetric metric, const QStyleOption *opt, const QWidget *w) const
{
    return QProxyStyle::pixelMetric(metric, opt, w);
}

int CommonStyle::styleHint(StyleHint hint, const QStyleOption *opt, const QWidget *w, QStyleHintReturn *ret) const
{
    return QProxyStyle::styleHint(hint, opt, w, ret);
}

bool CommonStyle::paintWindowFrame(QPainter *, const QWidget *, const QMargins &) const
{
    return false;
}

void CommonStyle::drawMenuItem(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // Goes to QProxyStyle rather than to this class's drawControl, so the routing there is
    // bypassed.
    QProxyStyle::drawControl(CE_MenuItem, opt, p, w);
}

void CommonStyle::drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    QProxyStyle::drawControl(CE_ToolButtonLabel, opt, p, w);
}

void CommonStyle::drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // Calling this class's own drawPrimitive here would route straight back and recurse without
    // end.
    QProxyStyle::drawPrimitive(PE_PanelButtonTool, opt, p, w);
}

void CommonStyle::drawTitleBar(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // The background is filled for whatever option comes in; the caption needs a
    // QStyleOptionTitleBar, and the cast yields null for other types.
    p->fillRect(opt->rect, opt->palette.window());
    if (const auto *tb = qstyleoption_cast<const QStyleOptionTitleBar *>(opt))
        drawItemText(p, opt->rect, Qt::AlignCenter | Qt::TextSingleLine, opt->palette,
                     opt->state & State_Enabled, tb->text, QPalette::WindowText);
    Q_UNUSED(w)
}

bool CommonStyle::toolTipHook(const QPoint &, QWidget *) const
{
    return false;
}

} // namespace GridRibbon
