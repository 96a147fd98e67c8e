#pragma once

#include <OrbDialogUIBase.h>

#include <QPoint>
#include <QSize>

class OrbPushButton;
class QCheckBox;
class QLabel;
class QMovie;

// The first-run guide: a short film of a conversion, "Do not show the video again" and
// "Try now". Frameless, so a left-button drag anywhere moves it.
class QuillGuideDialog : public OrbDialogUIBase
{
    Q_OBJECT
public:
    explicit QuillGuideDialog(QWidget *parent);

    QCheckBox *checkBox() const { return m_pCheckBox; }
    OrbPushButton *tryButton() const { return m_pTryButton; }
    QMovie *movie() const { return m_pMovie; }

    // Shows the guide modally over mainForm; a "Try now" stores whether it is shown at
    // the next start (a ticked box turns it off). Closing it otherwise stores nothing.
    static void showGuide(QWidget *mainForm);

public slots:
    void slotResize(QSize parentSize);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QCheckBox *m_pCheckBox = nullptr;
    OrbPushButton *m_pTryButton = nullptr;
    QMovie *m_pMovie = nullptr;
    QPoint m_dragOffset;
    bool m_bDragging = false;
};
