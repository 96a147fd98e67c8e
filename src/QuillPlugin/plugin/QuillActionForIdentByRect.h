#pragma once

#include "QuillActionForPdfBase.h"

#include <QMetaType>

// Converts the identification area drawn on the open document into a workbook: runs the
// recognition worker in a thread of its own under the modal progress dialog, and turns
// the worker's coarse steps into a smoothly rising percentage (one-second timer).
// doAction() returns once the dialog has closed and the thread has been joined.
class QuillActionForIdentByRect : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForIdentByRect() = default;
    QuillActionForIdentByRect(const QuillActionForIdentByRect &other);

    bool doAction() override;

    // The progress model, readable for tests.
    double currentProgress() const { return m_dCurProgress; }
    int totalSteps() const { return m_nTotalSteps; }
    int stepCount() const { return m_nStepCount; }
    bool isCancelled() const { return m_bCancelled; }
    // Back to the values a conversion starts with.
    void resetProgress();

signals:
    void sigProgress(int progress);

public slots:
    void slotProgressStep(int speed);
    void slotUpdateProgress();
    void slotAllStepNumChanged(int num);
    void slotCancel();

private:
    static constexpr double ProgressMaximum = 100.0;
    static constexpr int StartSteps = 5;
    static constexpr int TimerIntervalMs = 1000;
    // The dialog opens at this percentage, before the first step.
    static constexpr int OpeningPercent = 5;

    int m_nTotalSteps = StartSteps;
    int m_nStepCount = 0;
    int m_nSpeed = 1;
    double m_dCurProgress = 0.0;
    bool m_bCancelled = false;
};

Q_DECLARE_METATYPE(QuillActionForIdentByRect)
