#pragma once

#include "OrbFrameworkExport.h"

#include <IOrbSingleton.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// One usage event. Kind "event" carries category/action/label/value; kind
// "screenview" carries the screen name in action; kind "utm" the campaign
// source in action.
struct OrbUsageEvent
{
    QString kind;
    QString category;
    QString action;
    QString label;
    int value = -1;
    QDateTime time;
};

// The usage-event collector; reached as IOrbSingleton<OrbCollector>::getInstance().
// Calls are fire-and-forget and safe from any thread; they never block on disk
// or network. Each event is
//  - kept in memory (the last MaxRecent events, recentEvents()) and signalled,
//  - appended to a small rotating record, OrbSettings::dataDir() + "usage.log"
//    (one tab-separated line per event; at 256 KiB it becomes usage.log.1),
//  - POSTed as JSON to OrbSettings::CollectorEndpoint, only when that is set
//    to an https address (http only to this machine). The payload carries the
//    tracking id, the installation's random id and the event, never the user.
// With OrbSettings::UsageEventsEnabled false nothing of this happens.
class ORBFRAMEWORK_EXPORT OrbCollector : public QObject, public IOrbSingleton<OrbCollector>
{
    Q_OBJECT
    friend class IOrbSingleton<OrbCollector>;

public:
    static constexpr int MaxRecent = 200;
    static constexpr qint64 MaxRecordBytes = 256 * 1024;

    void sendEvent(const QString &category, const QString &action, const QString &label, int value);
    void sendScreenView(const QString &screenName);
    void sentUtm(const QString &source);

    // The last events, oldest first.
    QList<OrbUsageEvent> recentEvents() const;
    void clearRecentEvents();
    // Waits until every recorded event has reached the file (tests, shut-down).
    void flush();
    // The record file.
    static QString recordFile();
    // Number of POSTs started since the collector was created.
    int postsStarted() const;

signals:
    // Emitted in the calling thread for every event that was accepted.
    void eventSent(const QString &category, const QString &action, const QString &label, int value);
    void screenViewSent(const QString &screenName);
    void utmSent(const QString &source);

protected:
    OrbCollector();
    ~OrbCollector() override;

private:
    void record(const OrbUsageEvent &event);
    Q_INVOKABLE void post(const QString &endpoint, const QByteArray &payload);

    class Private;
    Private *d;
};
