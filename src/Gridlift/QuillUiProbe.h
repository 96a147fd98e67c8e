#pragma once

#include <QObject>
#include <QString>

class QTimer;

// For window tests driven from outside (xdotool under Xvfb): while the environment
// variable GRIDLIFT_UI_PROBE names a file, the program writes there, five times a
// second, where its ribbon buttons, document viewer and open dialogs are on the screen
// and what the dialogs say. Off (and inert) otherwise.
class QuillUiProbe : public QObject
{
    Q_OBJECT
public:
    static void startIfRequested(QObject *parent);

private:
    QuillUiProbe(const QString &file, QObject *parent);
    void write();

    QString m_file;
    QTimer *m_timer = nullptr;
};
