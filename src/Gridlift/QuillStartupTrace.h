#pragma once

#include <QElapsedTimer>
#include <QObject>

// Start-up timing for the benchmark (tools/startup-bench): with GRIDLIFT_STARTUP_TRACE
// set, marks of the start-up are printed to standard error as "startup <mark> <ms>",
// counted from the start of main(), ending with "first-page" when the viewer has
// painted the start file's first page; GRIDLIFT_STARTUP_TRACE=quit then ends the program.
class QuillStartupTrace : public QObject
{
    Q_OBJECT
public:
    static QuillStartupTrace *instance();
    static void mark(const char *name);
    // Watches the main form's viewer for its first rendered page.
    static void watchFirstPage(QWidget *mainForm);

private slots:
    void onPageRendered();

private:
    QuillStartupTrace();
    bool m_enabled = false;
    bool m_quit = false;
    bool m_seenPage = false;
    QElapsedTimer m_clock;
};
