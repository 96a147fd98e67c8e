#pragma once

#include "OrbUIStyleExport.h"

#include <QObject>
#include <QPoint>

class QAbstractButton;
class QFrame;
class QLabel;
class QWidget;

// The drawn title bar of a frameless form: title text, minimise/maximise/close
// buttons, dragging the form by the bar, double-click to maximise (when the
// maximise button is shown) and the optional hairline below the bar.
// The helper is owned by its form; the form places titleBar() and
// horizontalLine() at the top of its layout.
class ORBUISTYLE_EXPORT OrbFormHelper : public QObject
{
    Q_OBJECT

public:
    explicit OrbFormHelper(QWidget *form);

    QWidget *form() const { return m_form; }
    QWidget *titleBar() const { return m_titleBar; }
    QFrame *horizontalLine() const { return m_line; }

    void setTitle(const QString &title);
    QString title() const;

    // Resizable forms keep a size grip and may be maximised; a form that is not
    // resizable keeps its size (and shows no maximise button).
    void setResize(bool resizable);
    bool isResizable() const { return m_resizable; }

    void setHorizontalLineVisible(bool visible);
    // Big title: 16 px semibold; otherwise 13 px.
    void setBigTitle(bool big);
    void setTitleHeight(int height);
    int titleHeight() const;

    void setMinimumVisible(bool visible);
    void setMaximumVisible(bool visible);
    void setCloseVisible(bool visible);
    bool isMinimumVisible() const;
    bool isMaximumVisible() const;
    bool isCloseVisible() const;

    QAbstractButton *closeButton() const { return m_closeButton; }

signals:
    // The close button was clicked (the form has been asked to close already).
    void closeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onClose();
    void onMaximise();
    void updateTitleFont();

    QWidget *m_form = nullptr;
    QWidget *m_titleBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QFrame *m_line = nullptr;
    QAbstractButton *m_minButton = nullptr;
    QAbstractButton *m_maxButton = nullptr;
    QAbstractButton *m_closeButton = nullptr;
    bool m_resizable = true;
    bool m_bigTitle = false;
    bool m_maximumWanted = true;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
