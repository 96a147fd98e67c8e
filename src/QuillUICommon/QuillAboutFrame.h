#pragma once

#include "QuillUICommonExport.h"

#include <QWidget>

// The about panel: product name and version, region line, rights notice, web
// site, and three buttons that open the legal documents in a QuillCopyrightFrame.
// Children sit at fixed positions; the frame has a fixed size.
class QUILLUICOMMON_EXPORT QuillAboutFrame : public QWidget
{
    Q_OBJECT
public:
    explicit QuillAboutFrame(QWidget *parent = nullptr);

    // Resource paths of the three legal documents.
    static const char *const LegalNoticePath;
    static const char *const OpenSourceNoticePath;
    static const char *const UserLicensePath;

protected:
    void initFrame();
    void initPhoneNumber();

public slots:
    void onLegalNoticeSlot();
    void onOtherLicenseInfoSlot();
    void onUserLicenseAgreementSlot();

private:
    QString productVersion() const;
    QString authorizedArea() const;
    QString homePage() const;
    QString hotLine() const;

    void showDocument(const char *titleKey, const char *path);
};
