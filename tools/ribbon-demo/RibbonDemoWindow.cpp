/*
 * Builds a demo main window whose ribbon commands edit nothing: running one records its name,
 * raises a counter and shows its text in the status bar. The constructor creates the editor and
 * the status label, then has the backstage and the three pages filled by one builder each. Almost
 * all actions come from one factory method that names them and connects them to the recorder. The
 * state writer later puts the last command, the counter and the screen rectangles of the ribbon's
 * parts into a JSON file, which lets a reader of that file locate each part on screen.
 */
#include "RibbonDemoWindow.h"

#include "DemoIconEngine.h"

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonStatusBar.h>
#include <RibbonSystemButton.h>
#include <RibbonTab.h>
#include <RibbonTabBar.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace GridRibbon;

namespace {

// Gives a widget's rectangle in global screen coordinates. A null or hidden widget yields an empty
// object, so callers can pass lookup results unchecked, and readers of the JSON must expect
// rectangles without x, y, w and h.
QJsonObject rectJson(const QWidget *w)
{
    if (!w || !w->isVisible())
        return QJsonObject();
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return QJsonObject{{"x", g.x()}, {"y", g.y()}, {"w", w->width()}, {"h", w->height()}};
}

} // namespace

RibbonDemoWindow::RibbonDemoWindow(bool frameTheme)
{
    setWindowTitle(QStringLiteral("Ribbon Demo"));
    setWindowIcon(DemoIconEngine::icon(QColor("#2E7D32"), QStringLiteral("R")));
    m_editor = new QTextEdit(this);
    m_editor->setPlainText(QStringLiteral("The ribbon kit's demo document."));
    setCentralWidget(m_editor);
    auto *status = new RibbonStatusBar(this);
    // Has to exist before any command can run, because noteAction() writes to it without a check.
    m_status = new QLabel(QStringLiteral("Ready"), status);
    status->addWidget(m_status);
    status->addSeparator();
    status->addWidget(new QLabel(QStringLiteral("Page 1 of 1"), status));
    setStatusBar(status);
    buildRibbon();
    ribbonBar()->setTitleBarVisible(true);
    ribbonBar()->setFrameThemeEnabled(frameTheme);
}

// Creates a new action on each call, owned by the window. It therefore lives as long as the
// window, whichever menu, group or toolbar shows it.
QAction *RibbonDemoWindow::command(const QString &text, const QColor &color, const QString &glyph)
{
    auto *action = new QAction(DemoIconEngine::icon(color, glyph), text, this);
    // The label without ampersands and spaces becomes the name in the JSON: "Cu&t" gives Cut and
    // "Paste as Text" gives PasteasText. Rewording a label thus changes the name that readers of
    // the state file look for.
    action->setObjectName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(' ')));
    connect(action, &QAction::triggered, this, [this, action] { noteAction(action); });
    return action;
}

// Keeps the name for writeState(). The counter is needed beside it because running the same
// command twice leaves the name unchanged.
void RibbonDemoWindow::noteAction(QAction *action)
{
    m_lastAction = action->objectName();
    ++m_actionCount;
    // Only the ampersand is removed here, so spaces stay readable: "&Paste" shows as "Ran: Paste".
    m_status->setText(QStringLiteral("Ran: ") + QString(action->text()).remove(QLatin1Char('&')));
}

void RibbonDemoWindow::buildRibbon()
{
    RibbonBar *bar = ribbonBar();
    // The pages are added in the order of the next calls: Home, Insert, View.
    buildBackstage();
    buildHome();
    buildInsert();
    buildView();

    RibbonQuickAccessBar *quick = bar->getQuickAccessBar();
    quick->addAction(command(QStringLiteral("Save"), QColor("#1565C0"), QStringLiteral("S")));
    quick->addAction(command(QStringLiteral("Undo"), QColor("#6A1B9A"), QStringLiteral("↶")));
    quick->addAction(command(QStringLiteral("Redo"), QColor("#6A1B9A"), QStringLiteral("↷")));

    bar->addAction(command(QStringLiteral("Help"), QColor("#0277BD"), QStringLiteral("?")), Qt::ToolButtonIconOnly);
    QMenu *options = bar->addMenu(QStringLiteral("Options"));
    // The menu creates this action itself, so it bypasses command() and needs its name and
    // connection set by hand. Without them a click would go unrecorded. It is only noted like the
    // others; no theme is changed here.
    QAction *blue = options->addAction(QStringLiteral("Blue theme"));
    blue->setObjectName(QStringLiteral("BlueTheme"));
    connect(blue, &QAction::triggered, this, [this, blue] { noteAction(blue); });
}

void RibbonDemoWindow::buildBackstage()
{
    RibbonBar *bar = ribbonBar();
    // Has to come before getSystemButton() at the end of this method, whose result is used
    // directly to attach the backstage.
    bar->addSystemButton(QIcon(), QStringLiteral("&File"));
    // Kept as a member because writeState() later asks it for its visibility, items and back
    // button.
    m_backstage = new RibbonBackstageView(this);
    auto *info = new QWidget;
    auto *layout = new QVBoxLayout(info);
    auto *heading = new QLabel(QStringLiteral("<h2>Info</h2><p>Demo document, 1 page.</p>"), info);
    layout->addWidget(heading);
    // The stretch takes up the spare height and keeps the heading at the top of the page.
    layout->addStretch();
    m_backstage->addPage(QStringLiteral("Info"), info);
    m_backstage->addAction(command(QStringLiteral("New"), QColor("#2E7D32"), QStringLiteral("N")));
    m_backstage->addAction(command(QStringLiteral("Open"), QColor("#EF6C00"), QStringLiteral("O")));
    m_backstage->addAction(command(QStringLiteral("Save As"), QColor("#1565C0"), QStringLiteral("A")));
    m_backstage->addSeparator();
    QAction *exit = command(QStringLiteral("Exit"), QColor("#C62828"), QStringLiteral("X"));
    // This is the action's second connection. Qt calls slots in the order they were connected, so
    // the command is recorded by noteAction() before the window closes.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    m_backstage->addAction(exit);
    bar->getSystemButton()->setBackstage(m_backstage);
}

void RibbonDemoWindow::buildHome()
{
    RibbonPage *page = ribbonBar()->addPage(QStringLiteral("&Home"));

    RibbonGroup *clipboard = page->addGroup(QStringLiteral("Clipboard"));
    clipboard->setIcon(DemoIconEngine::icon(QColor("#5D4037"), QStringLiteral("C")));
    // The window owns the menu, as it does the actions in it; the button below only gets a pointer
    // to it.
    auto *pasteMenu = new QMenu(this);
    pasteMenu->addAction(command(QStringLiteral("Paste Special"), QColor("#5D4037"), QStringLiteral("P")));
    pasteMenu->addAction(command(QStringLiteral("Paste as Text"), QColor("#5D4037"), QStringLiteral("T")));
    // In Qt's MenuButtonPopup mode the button has two parts: the main part runs Paste itself, and
    // the arrow opens the menu with the two variants.
    clipboard->addAction(command(QStringLiteral("&Paste"), QColor("#5D4037"), QStringLiteral("P")),
                         Qt::ToolButtonTextUnderIcon, pasteMenu, QToolButton::MenuButtonPopup);
    clipboard->addAction(command(QStringLiteral("Cu&t"), QColor("#455A64"), QStringLiteral("X")), Qt::ToolButtonTextBesideIcon);
    clipboard->addAction(command(QStringLiteral("&Copy"), QColor("#455A64"), QStringLiteral("C")), Qt::ToolButtonTextBesideIcon);
    clipboard->addAction(command(QStringLiteral("Format Painter"), QColor("#F9A825"), QStringLiteral("F")),
                         Qt::ToolButtonTextBesideIcon);
    clipboard->setOptionButtonVisible(true);

    RibbonGroup *font = page->addGroup(QStringLiteral("Font"));
    font->setIcon(DemoIconEngine::icon(QColor("#283593"), QStringLiteral("A")));
    font->setControlsGrouping(true);
    // Neither the font box nor the size box is connected to anything, so changing them affects
    // neither the editor text nor the recorded action. The accessible names identify them, as they
    // have no visible label of their own.
    auto *family = new QComboBox;
    family->addItems({QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")});
    family->setAccessibleName(QStringLiteral("Font family"));
    font->addWidget(family);
    auto *size = new QSpinBox;
    size->setRange(6, 72);
    size->setValue(11);
    size->setAccessibleName(QStringLiteral("Font size"));
    font->addWidget(size);
    // Only the first entry spells out std::pair; the element type of the list is deduced from it
    // and the other braces follow. Subscript and Superscript differ in their glyph only by case.
    for (const auto &[text, glyph] : {std::pair{"Bold", "B"}, {"Italic", "I"}, {"Underline", "U"}, {"Strikethrough", "S"},
                                      {"Subscript", "x"}, {"Superscript", "X"}})
        font->addAction(command(QString::fromUtf8(text), QColor("#283593"), QString::fromUtf8(glyph)), Qt::ToolButtonIconOnly);
    auto *colorMenu = new QMenu(this);
    colorMenu->addAction(command(QStringLiteral("Red"), QColor("#C62828"), QStringLiteral("R")));
    colorMenu->addAction(command(QStringLiteral("Blue"), QColor("#1565C0"), QStringLiteral("B")));
    // Works like Paste: the button runs Font Color, and the arrow offers the two colours, which
    // are recorded under their own names.
    font->addAction(command(QStringLiteral("Font Color"), QColor("#C62828"), QStringLiteral("A")), Qt::ToolButtonIconOnly,
                    colorMenu, QToolButton::MenuButtonPopup);
    font->setOptionButtonVisible(true);

    RibbonGroup *paragraph = page->addGroup(QStringLiteral("Paragraph"));
    paragraph->setIcon(DemoIconEngine::icon(QColor("#00695C"), QStringLiteral("¶")));
    paragraph->addAction(command(QStringLiteral("Bullets"), QColor("#00695C"), QStringLiteral("•")), Qt::ToolButtonTextBesideIcon);
    paragraph->addAction(command(QStringLiteral("Numbering"), QColor("#00695C"), QStringLiteral("1")), Qt::ToolButtonTextBesideIcon);
    paragraph->addAction(command(QStringLiteral("Outline"), QColor("#00695C"), QStringLiteral("O")), Qt::ToolButtonTextBesideIcon);
    // The separator is an action of the group too, which is why writeState() filters separators
    // out of the button list.
    paragraph->addSeparator();
    paragraph->addAction(command(QStringLiteral("Align Left"), QColor("#37474F"), QStringLiteral("L")), Qt::ToolButtonTextBesideIcon);
    paragraph->addAction(command(QStringLiteral("Center"), QColor("#37474F"), QStringLiteral("C")), Qt::ToolButtonTextBesideIcon);
    paragraph->addAction(command(QStringLiteral("Align Right"), QColor("#37474F"), QStringLiteral("R")), Qt::ToolButtonTextBesideIcon);

    RibbonGroup *styles = page->addGroup(QStringLiteral("Styles"));
    styles->setIcon(DemoIconEngine::icon(QColor("#AD1457"), QStringLiteral("S")));
    styles->addAction(command(QStringLiteral("Normal"), QColor("#AD1457"), QStringLiteral("N")), Qt::ToolButtonTextUnderIcon);
    styles->addAction(command(QStringLiteral("Heading 1"), QColor("#AD1457"), QStringLiteral("H1")), Qt::ToolButtonTextUnderIcon);
    styles->addAction(command(QStringLiteral("Heading 2"), QColor("#AD1457"), QStringLiteral("H2")), Qt::ToolButtonTextUnderIcon);
    auto *styleMenu = new QMenu(this);
    styleMenu->addAction(command(QStringLiteral("Create a Style"), QColor("#AD1457"), QStringLiteral("+")));
    // With Qt's InstantPopup a press opens the menu and does not trigger the button's own action.
    // ChangeStyles is therefore not recorded by a press; CreateaStyle from the menu is.
    styles->addAction(command(QStringLiteral("Change Styles"), QColor("#AD1457"), QStringLiteral("A")), Qt::ToolButtonTextUnderIcon,
                      styleMenu, QToolButton::InstantPopup);

    RibbonGroup *editing = page->addGroup(QStringLiteral("Editing"));
    editing->setIcon(DemoIconEngine::icon(QColor("#4E342E"), QStringLiteral("E")));
    editing->addAction(command(QStringLiteral("&Find"), QColor("#4E342E"), QStringLiteral("F")), Qt::ToolButtonTextUnderIcon);
    editing->addAction(command(QStringLiteral("Replace"), QColor("#4E342E"), QStringLiteral("R")), Qt::ToolButtonTextBesideIcon);
    editing->addAction(command(QStringLiteral("Select All"), QColor("#4E342E"), QStringLiteral("A")), Qt::ToolButtonTextBesideIcon);
}

void RibbonDemoWindow::buildInsert()
{
    RibbonPage *page = ribbonBar()->addPage(QStringLiteral("&Insert"));
    RibbonGroup *tables = page->addGroup(QStringLiteral("Tables"));
    tables->setIcon(DemoIconEngine::icon(QColor("#1565C0"), QStringLiteral("T")));
    auto *tableMenu = new QMenu(this);
    tableMenu->addAction(command(QStringLiteral("Insert Table"), QColor("#1565C0"), QStringLiteral("T")));
    tableMenu->addAction(command(QStringLiteral("Draw Table"), QColor("#1565C0"), QStringLiteral("D")));
    // A menu-only button again: a press opens the menu, and the recorded command is InsertTable or
    // DrawTable.
    tables->addAction(command(QStringLiteral("Table"), QColor("#1565C0"), QStringLiteral("T")), Qt::ToolButtonTextUnderIcon,
                      tableMenu, QToolButton::InstantPopup);

    RibbonGroup *pictures = page->addGroup(QStringLiteral("Illustrations"));
    pictures->setIcon(DemoIconEngine::icon(QColor("#2E7D32"), QStringLiteral("P")));
    pictures->addAction(command(QStringLiteral("Picture"), QColor("#2E7D32"), QStringLiteral("P")), Qt::ToolButtonTextUnderIcon);
    pictures->addAction(command(QStringLiteral("Shapes"), QColor("#2E7D32"), QStringLiteral("◆")), Qt::ToolButtonTextUnderIcon);
    pictures->addAction(command(QStringLiteral("Chart"), QColor("#2E7D32"), QStringLiteral("C")), Qt::ToolButtonTextUnderIcon);
    // Large buttons with text below and smaller ones with text beside the icon are mixed in one
    // group, so it holds both shapes at once.
    pictures->addAction(command(QStringLiteral("Screenshot"), QColor("#2E7D32"), QStringLiteral("S")), Qt::ToolButtonTextBesideIcon);
    pictures->addAction(command(QStringLiteral("Icons"), QColor("#2E7D32"), QStringLiteral("I")), Qt::ToolButtonTextBesideIcon);

    RibbonGroup *links = page->addGroup(QStringLiteral("Links"));
    links->setIcon(DemoIconEngine::icon(QColor("#6A1B9A"), QStringLiteral("L")));
    links->addAction(command(QStringLiteral("Hyperlink"), QColor("#6A1B9A"), QStringLiteral("H")), Qt::ToolButtonTextUnderIcon);
    links->addAction(command(QStringLiteral("Bookmark"), QColor("#6A1B9A"), QStringLiteral("B")), Qt::ToolButtonTextUnderIcon);

    RibbonGroup *text = page->addGroup(QStringLiteral("Text"));
    text->setIcon(DemoIconEngine::icon(QColor("#EF6C00"), QStringLiteral("A")));
    text->addAction(command(QStringLiteral("Text Box"), QColor("#EF6C00"), QStringLiteral("T")), Qt::ToolButtonTextUnderIcon);
    text->addAction(command(QStringLiteral("Header"), QColor("#EF6C00"), QStringLiteral("H")), Qt::ToolButtonTextBesideIcon);
    text->addAction(command(QStringLiteral("Footer"), QColor("#EF6C00"), QStringLiteral("F")), Qt::ToolButtonTextBesideIcon);
    text->addAction(command(QStringLiteral("Page Number"), QColor("#EF6C00"), QStringLiteral("#")), Qt::ToolButtonTextBesideIcon);
    text->setOptionButtonVisible(true);
}

void RibbonDemoWindow::buildView()
{
    RibbonPage *page = ribbonBar()->addPage(QStringLiteral("&View"));
    RibbonGroup *views = page->addGroup(QStringLiteral("Views"));
    views->setIcon(DemoIconEngine::icon(QColor("#37474F"), QStringLiteral("V")));
    views->addAction(command(QStringLiteral("Print Layout"), QColor("#37474F"), QStringLiteral("P")), Qt::ToolButtonTextUnderIcon);
    views->addAction(command(QStringLiteral("Web Layout"), QColor("#37474F"), QStringLiteral("W")), Qt::ToolButtonTextUnderIcon);

    // The one group that is given no icon. It holds plain check boxes instead of commands.
    RibbonGroup *show = page->addGroup(QStringLiteral("Show"));
    show->setControlsCentering(true);
    for (const char *name : {"Ruler", "Gridlines", "Navigation Pane"}) {
        // Created without a parent and handed to the group. Nothing is connected to the boxes, so
        // ticking one does not raise the action counter.
        auto *box = new QCheckBox(QString::fromUtf8(name));
        box->setAccessibleName(QString::fromUtf8(name));
        show->addWidget(box);
    }

    RibbonGroup *zoom = page->addGroup(QStringLiteral("Zoom"));
    zoom->setIcon(DemoIconEngine::icon(QColor("#00838F"), QStringLiteral("Z")));
    zoom->addAction(command(QStringLiteral("Zoom"), QColor("#00838F"), QStringLiteral("Z")), Qt::ToolButtonTextUnderIcon);
    // The name only loses ampersands and spaces, so this command appears in the JSON as "100%",
    // with the percent sign.
    zoom->addAction(command(QStringLiteral("100%"), QColor("#00838F"), QStringLiteral("1")), Qt::ToolButtonTextUnderIcon);
    zoom->addAction(command(QStringLiteral("One Page"), QColor("#00838F"), QStringLiteral("O")), Qt::ToolButtonTextBesideIcon);
    zoom->addAction(command(QStringLiteral("Page Width"), QColor("#00838F"), QStringLiteral("W")), Qt::ToolButtonTextBesideIcon);

    RibbonGroup *window = page->addGroup(QStringLiteral("Window"));
    window->setIcon(DemoIconEngine::icon(QColor("#5D4037"), QStringLiteral("W")));
    window->addAction(command(QStringLiteral("New Window"), QColor("#5D4037"), QStringLiteral("N")), Qt::ToolButtonTextUnderIcon);
    window->addAction(command(QStringLiteral("Arrange All"), QColor("#5D4037"), QStringLiteral("A")), Qt::ToolButtonTextBesideIcon);
    window->addAction(command(QStringLiteral("Split"), QColor("#5D4037"), QStringLiteral("S")), Qt::ToolButtonTextBesideIcon);
}

// Takes a snapshot of the window at the moment of the call and replaces the file at path with it.
// Positions go stale as soon as the window moves or the ribbon is laid out again, so a reader
// needs a new snapshot after each such change.
void RibbonDemoWindow::writeState(const QString &path) const
{
    RibbonBar *bar = ribbonBar();
    QJsonObject state;
    // The position is that of the outer window frame, while width and height leave the frame out.
    // With a system title bar the two therefore do not describe the same rectangle.
    state["window"] = QJsonObject{{"x", frameGeometry().x()}, {"y", frameGeometry().y()},
                                  {"w", width()}, {"h", height()}, {"maximized", isMaximized()}};
    // There may be no current page, in which case the title is an empty string and the key is
    // still present.
    state["currentPage"] = bar->currentPage() ? bar->currentPage()->title() : QString();
    state["minimized"] = bar->isMinimized();
    state["backstage"] = bar->isBackstageVisible();
    state["lastAction"] = m_lastAction;
    state["actionCount"] = m_actionCount;
    state["keyTipsShown"] = bar->isKeyTipsShown();
    state["barHeight"] = bar->height();
    state["systemButton"] = rectJson(bar->getSystemButton());
    QJsonArray tabs;
    for (int i = 0; i < bar->tabBar()->count(); ++i)
        tabs.append(QJsonObject{{"title", bar->tabBar()->tab(i)->text()}, {"rect", rectJson(bar->tabBar()->tab(i))}});
    state["tabs"] = tabs;
    QJsonArray pages;
    // Every page is listed, not just the current one. Groups and buttons of a hidden page keep
    // their titles and names but get empty rectangles.
    for (RibbonPage *page : bar->pages()) {
        QJsonArray groups;
        for (RibbonGroup *group : page->groups()) {
            QJsonArray buttons;
            // Leaves out separators and actions for which the group has no widget. Buttons that
            // exist but are hidden stay in the list with an empty rectangle, so a missing name and
            // an empty rectangle mean different things.
            for (QAction *a : group->actions())
                if (QWidget *w = group->widgetForAction(a); w && !a->isSeparator())
                    buttons.append(QJsonObject{{"name", a->objectName()}, {"rect", rectJson(w)}});
            // Carries the group's own rectangle and that of its reduced button side by side.
            // Whichever of the two is not on screen comes out as an empty object.
            groups.append(QJsonObject{{"title", group->title()},
                                      {"reduced", group->isReduced()},
                                      {"level", int(group->reductionLevel())},
                                      {"popup", group->isPopupVisible()},
                                      {"rect", rectJson(group)},
                                      {"reducedButton", rectJson(page->reducedButton(group))},
                                      {"buttons", buttons}});
        }
        // The popup flag comes from isWindow(), which is true while the page is a top-level window
        // of its own and not embedded in the ribbon.
        pages.append(QJsonObject{{"title", page->title()}, {"visible", page->isVisible()},
                                 {"popup", page->isWindow()}, {"rect", rectJson(page)}, {"groups", groups}});
    }
    state["pages"] = pages;
    QJsonArray quick;
    // No filter here, unlike the groups: an action without a widget stays in the list, and
    // rectJson() turns the null pointer into an empty rectangle.
    for (QAction *a : bar->getQuickAccessBar()->actions())
        quick.append(QJsonObject{{"name", a->objectName()},
                                 {"rect", rectJson(bar->getQuickAccessBar()->widgetForAction(a))}});
    state["quickAccess"] = quick;
    state["customizeButton"] = rectJson(bar->getQuickAccessBar()->customizeButton());
    // These controls are stored as bare rectangles without names, so a reader can tell them apart
    // only by their order.
    QJsonArray options;
    for (QWidget *w : bar->tabBar()->optionControls())
        options.append(rectJson(w));
    state["optionArea"] = options;
    // The keys backstageItems and backButton are written only while the backstage is visible.
    // Readers must treat them as optional.
    if (m_backstage && m_backstage->isVisible()) {
        QJsonArray items;
        for (QAction *a : m_backstage->actions()) {
            // Backstage items are looked up as areas inside one widget, so rectJson() does not
            // fit. The top-left corner is mapped to the screen and the size is kept: with the
            // backstage at (100, 50), an item at (0, 40) is reported at (100, 90).
            const QRect r = m_backstage->actionRect(a);
            const QPoint g = m_backstage->mapToGlobal(r.topLeft());
            // Falls back to the visible text for actions without an object name, which can occur
            // for those not made by command().
            items.append(QJsonObject{{"name", a->objectName().isEmpty() ? a->text() : a->objectName()},
                                     {"rect", QJsonObject{{"x", g.x()}, {"y", g.y()}, {"w", r.width()}, {"h", r.height()}}}});
        }
        state["backstageItems"] = items;
        state["backButton"] = rectJson(m_backstage->backButton());
    }
    // Null when no popup is open, which gives an empty string. Otherwise the class name tells a
    // menu from other kinds of popup.
    QWidget *popup = QApplication::activePopupWidget();
    state["activePopup"] = popup ? QString::fromLatin1(popup->metaObject()->className()) : QString();
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a program polling
    // the path never reads half a document. If opening fails, nothing is reported and an earlier
    // file stays as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
        file.commit();
    }
}
