/*
 * Swaps in its own Qt message handler for the lifetime of one object and stores what is logged
 * instead of passing it on. The handler is a plain static function that reaches the object through
 * s_current, so one instance at a time may live.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Collects what goes through Qt's message logger while it lives.
class MessageLog
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
        QString file;
        int line;
        QString function;
    };

    MessageLog() { s_current = this; m_previous = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog() { qInstallMessageHandler(m_previous); s_current = nullptr; }

    QList<Message> messages;

    int count(const QString &text) const
    {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of exact matches.
        for (const Message &m : messages)
            n += m.text == text;
        return n;
    }
    // The pointer refers into the list, so a message logged later may invalidate it.
    const Message *find(const QString &text) const
    {
        for (const Message &m : messages)
            if (m.text == text)
                return &m;
        return nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &ctx, const QString &text)
    {
        if (s_current)
            s_current->messages.append({type, text, QString::fromUtf8(ctx.file), ctx.line, QString::fromUtf8(ctx.function)});
    }
    static inline MessageLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};
