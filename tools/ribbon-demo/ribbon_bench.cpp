// Relayout time of a ribbon of 6 pages x 6 groups x 8 commands while its window is narrowed
// from 1600 to 300 px and widened again in 10 px steps (goal: under 4 ms a step).
//   ribbon-bench [--rounds N]          runs with any platform; QT_QPA_PLATFORM=offscreen works
// Prints the mean, median and worst time of one step: the resize with the ribbon's relayout,
// a repaint of the ribbon alone, and the whole step (posted events, ribbon and window repaint).

#include "DemoIconEngine.h"

#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <RibbonStyle.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace GridRibbon;

namespace {

constexpr int pageCount = 6, groupCount = 6, commandCount = 8;

void fill(RibbonBar *bar)
{
    const QStringList colors = {"#1565C0", "#2E7D32", "#AD1457", "#EF6C00", "#6A1B9A", "#00838F"};
    for (int p = 0; p < pageCount; ++p) {
        RibbonPage *page = bar->addPage(QStringLiteral("Page %1").arg(p + 1));
        for (int g = 0; g < groupCount; ++g) {
            RibbonGroup *group = page->addGroup(QStringLiteral("Group %1.%2").arg(p + 1).arg(g + 1));
            group->setIcon(DemoIconEngine::icon(QColor(colors[g]), QString::number(g + 1)));
            for (int c = 0; c < commandCount; ++c) {
                auto *action = new QAction(DemoIconEngine::icon(QColor(colors[(g + c) % 6]), QString::number(c)),
                                           QStringLiteral("Command %1 text").arg(c + 1), group);
                // Two large buttons, then small ones in columns of three.
                group->addAction(action, c < 2 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new RibbonStyle);
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--rounds")
            rounds = QByteArray(argv[i + 1]).toInt();

    RibbonMainWindow window;
    window.setCentralWidget(new QTextEdit);
    fill(window.ribbonBar());
    window.resize(1600, 700);
    window.show();
    app.processEvents();

    std::vector<double> relayout, barPaint, step;
    QElapsedTimer timer;
    for (int r = 0; r < rounds; ++r) {
        window.ribbonBar()->setCurrentPageIndex(r % pageCount);
        std::vector<int> widths;
        for (int w = 1600; w >= 300; w -= 10)
            widths.push_back(w);
        for (int w = 300; w <= 1600; w += 10)
            widths.push_back(w);
        for (int w : widths) {
            timer.start();
            window.resize(w, 700);
            const qint64 afterResize = timer.nsecsElapsed();
            app.processEvents();
            const qint64 beforePaint = timer.nsecsElapsed();
            window.ribbonBar()->repaint();
            const qint64 afterBarPaint = timer.nsecsElapsed();
            window.repaint();
            const qint64 total = timer.nsecsElapsed();
            relayout.push_back(afterResize / 1e6);
            barPaint.push_back((afterBarPaint - beforePaint) / 1e6);
            step.push_back(total / 1e6);
        }
    }
    auto report = [](const char *name, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        std::printf("%-28s steps %zu  mean %.3f ms  median %.3f ms  p95 %.3f ms  max %.3f ms\n", name, v.size(),
                    sum / v.size(), v[v.size() / 2], v[v.size() * 95 / 100], v.back());
    };
    std::printf("ribbon of %d pages x %d groups x %d commands, widths 1600..300..1600 px in 10 px steps\n",
                pageCount, groupCount, commandCount);
    report("resize + relayout", relayout);
    report("ribbon repaint alone", barPaint);
    report("whole step", step);
    return 0;
}
