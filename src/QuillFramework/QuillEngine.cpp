/*
 * Reads and writes the user's options through the inherited settings object and relays page state
 * between the viewer and the page controls. Reports from the viewer are stored and passed on as
 * they come, while page requests are clamped first and leave by a separate signal. The workspace
 * frame is made on demand and remembered until it is destroyed.
 */
#include "QuillEngine.h"

#include "QuillWorkspaceFrame.h"

#include <new>

#include <OrbAppInfo.h>
#include <OrbCollector.h>

#include <QSettings>

QuillEngine::QuillEngine() = default;

QuillEngine::~QuillEngine() = default;

QStringList QuillEngine::getLanguage() const
{
    return m_pSettings->value(LanguageKey, QStringLiteral("English"))
        .toString()
        .split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

void QuillEngine::setLanguage(const QStringList &languages)
{
    // An empty list is stored as an empty text, which getLanguage() reads back as one empty entry,
    // not as the default.
    m_pSettings->setValue(LanguageKey, languages.join(QLatin1Char(',')));
}

QStringList QuillEngine::knownLanguages()
{
    return {QStringLiteral("English"), QStringLiteral("ChineseTaiwan"), QStringLiteral("PortugueseStandard"),
            QStringLiteral("Indonesian"), QStringLiteral("Vietnamese")};
}

QString QuillEngine::getSavePath() const
{
    // An empty folder would mean the current folder of whatever process files the result.
    const QString path = m_pSettings->value(SavePathKey).toString();
    // Trimming serves the test only; a path with outer spaces is returned unchanged.
    if (path.trimmed().isEmpty())
        return IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoDefaultSaveDir);
    return path;
}

void QuillEngine::setSavePath(const QString &path)
{
    m_pSettings->setValue(SavePathKey, path);
}

int QuillEngine::getSaveType() const
{
    return m_pSettings->value(SaveTypeKey, 0).toInt();
}

void QuillEngine::setSaveType(int type)
{
    m_pSettings->setValue(SaveTypeKey, type);
}

bool QuillEngine::getNeedShowGuide() const
{
    return m_pSettings->value(GuideKey, true).toBool();
}

void QuillEngine::setNeedShowGuide(bool show)
{
    m_pSettings->setValue(GuideKey, show);
    if (!show)
        IOrbSingleton<OrbCollector>::getInstance()->sendEvent(QStringLiteral("Login"), QStringLiteral("Keep me loggin"),
                                                              QString(), -1);
}

OrbUtilityWorkSpaceFrame *QuillEngine::getOrCreateWorkSpaceFrame()
{
    if (!m_pWorkSpaceFrame) {
        auto *frame = new (std::nothrow) QuillWorkspaceFrame;
        m_pWorkSpaceFrame = frame;
        if (frame)
            connect(frame, &QObject::destroyed, this, [this, frame] {
                // The captured pointer is only compared, as the frame is already being destroyed;
                // the test keeps a newer frame from being forgotten.
                if (m_pWorkSpaceFrame == frame)
                    m_pWorkSpaceFrame = nullptr;
            });
    }
    return m_pWorkSpaceFrame;
}

void QuillEngine::slotOpenFile(const QString &file)
{
    emit sigOpenFile(file);
}

void QuillEngine::slotPDFPageCountChanged(int val)
{
    m_nPageCount = val;
    emit sigPageCountChanged(val);
}

void QuillEngine::slotPDFCurPageNoChanged(int val)
{
    m_nCurPageNo = val;
    emit sigCurrentPageNoChanged(val);
}

void QuillEngine::slotSetCurPageNo(int val)
{
    // With 10 pages, 0 becomes 1 and 15 becomes 10. Before a page count is known, 5 becomes 0,
    // which equals the initial page, so nothing is sent.
    int target = val;
    if (val < 1)
        target = 1;
    else if (val > m_nPageCount)
        target = m_nPageCount;
    if (target == m_nCurPageNo)
        return;
    // Stored before the signal, so a receiver that requests the same page again ends at the test
    // above.
    m_nCurPageNo = target;
    emit sigSetCurrentPageNo(target);
}
