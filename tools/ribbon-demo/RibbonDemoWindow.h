#pragma once

#include <RibbonMainWindow.h>

#include <QString>

class QLabel;
class QTextEdit;

namespace GridRibbon {
class RibbonBackstageView;
}

// The demo's main window: a ribbon with three pages and groups of every kind (large and
// small buttons, split and drop-down buttons, widgets, separators, grouped rows, an option
// button), a backstage, a quick-access bar, the option area and a status bar.
class RibbonDemoWindow : public GridRibbon::RibbonMainWindow
{
    Q_OBJECT
public:
    explicit RibbonDemoWindow(bool frameTheme);

    // Writes the window's state and the screen geometry of its parts as JSON, for scripts
    // that drive the window with real input.
    void writeState(const QString &path) const;
    QString lastAction() const { return m_lastAction; }

private:
    void buildRibbon();
    void buildHome();
    void buildInsert();
    void buildView();
    void buildBackstage();
    QAction *command(const QString &text, const QColor &color, const QString &glyph);
    void noteAction(QAction *action);

    QTextEdit *m_editor = nullptr;
    QLabel *m_status = nullptr;
    GridRibbon::RibbonBackstageView *m_backstage = nullptr;
    QString m_lastAction;
    int m_actionCount = 0;
};
