#pragma once

#include "QuillFrameworkExport.h"

#include <OrbEngine.h>

#include <QString>
#include <QStringList>

// The application's one engine: the user's settings (source languages, save
// folder, save type, first-run guide) and the document's page state, which it
// relays between the preview, the page-number editor, the page commands and
// the module frame. Reach it as
//   dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()).
// Settings are read on every call and written at once; all calls are made on
// the GUI thread.
class QUILLFRAMEWORK_EXPORT QuillEngine : public OrbEngine
{
    Q_OBJECT

public:
    static constexpr const char *LanguageKey = "Option/Language";
    static constexpr const char *SavePathKey = "Option/SavePath";
    static constexpr const char *SaveTypeKey = "Option/SaveType";
    static constexpr const char *GuideKey = "GUIDE/nextShow";

    QuillEngine();
    ~QuillEngine() override;

    // Source languages: "Option/Language" split at "," keeping empty parts
    // (default "English").
    QStringList getLanguage() const;
    // The language codes recognition knows, as "Option/Language" stores them.
    static QStringList knownLanguages();
    void setLanguage(const QStringList &languages);
    // Save folder; the default is the framework's default save folder.
    QString getSavePath() const;
    void setSavePath(const QString &path);
    // 0 Excel workbook, 1 Word document (-1: neither chosen).
    int getSaveType() const;
    void setSaveType(int type);
    // Whether the first-run guide is shown at the next start. Turning it off
    // reports the usage event ("Login", "Keep me loggin", "", -1).
    bool getNeedShowGuide() const;
    void setNeedShowGuide(bool show);

    int curPageNo() const { return m_nCurPageNo; }
    int pageCount() const { return m_nPageCount; }

    // The workspace frame, created on the first call (a QuillWorkspaceFrame).
    // The engine never deletes it: the document child that shows it does.
    // A frame destroyed with its child is forgotten, and the next call makes
    // a new one.
    OrbUtilityWorkSpaceFrame *getOrCreateWorkSpaceFrame() override;

signals:
    void sigOpenFile(const QString &);
    void sigIdentForRect();
    void sigIdentForAll();
    void sigPdfZoomIn();
    void sigPdfZoomOut();
    void sigPdfRotate();
    void sigPageCountChanged(int);
    void sigCurrentPageNoChanged(int);
    void sigSetCurrentPageNo(int);

public slots:
    // Passes file on as sigOpenFile, unchecked.
    virtual void slotOpenFile(const QString &file);
    // The viewer's reports: store, then emit (also when unchanged).
    virtual void slotPDFPageCountChanged(int val);
    virtual void slotPDFCurPageNoChanged(int val);
    // A page request: clamps to 1..page count (below 1 always asks for 1),
    // and emits sigSetCurrentPageNo only when the page changes.
    virtual void slotSetCurPageNo(int val);

private:
    int m_nCurPageNo = 0;
    int m_nPageCount = 0;
};
