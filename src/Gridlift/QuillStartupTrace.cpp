/*
 * Measures start-up against one clock that starts when the singleton is first asked for, so main
 * asks for it before anything else; marks go out in milliseconds, and nothing is printed when
 * tracing is off.
 */
#include "QuillStartupTrace.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QTimer>
#include <QWidget>

#include <cstdio>

QuillStartupTrace::QuillStartupTrace()
{
    const QByteArray value = qgetenv("GRIDLIFT_STARTUP_TRACE");
    m_enabled = !value.isEmpty();
    m_quit = value == "quit";
    m_clock.start();
}

QuillStartupTrace *QuillStartupTrace::instance()
{
    static QuillStartupTrace trace;
    return &trace;
}

void QuillStartupTrace::mark(const char *name)
{
    QuillStartupTrace *t = instance();
    if (t->m_enabled) {
        std::fprintf(stderr, "startup %s %.1f\n", name, t->m_clock.nsecsElapsed() / 1e6);
        std::fflush(stderr);
    }
}

void QuillStartupTrace::watchFirstPage(QWidget *mainForm)
{
    QuillStartupTrace *t = instance();
    if (!t->m_enabled || !mainForm)
        return;
    for (QGraphicsView *view : mainForm->findChildren<QGraphicsView *>()) {
        // The viewer is recognised by class name, so the signal is connected by string and looked
        // up at run time; the slot drops the page number.
        if (view->inherits("ZebPdfViewer"))
            connect(view, SIGNAL(pageRendered(int)), t, SLOT(onPageRendered()));
    }
}

void QuillStartupTrace::onPageRendered()
{
    if (m_seenPage)
        return;
    m_seenPage = true;
    // The rendered page reaches the screen with the next paint.
    QTimer::singleShot(0, this, [this] {
        mark("first-page");
        if (m_quit)
            QCoreApplication::exit(0);
    });
}
