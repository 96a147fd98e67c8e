#pragma once

#include "ZebWidgetExport.h"

#include <QSplitter>
#include <QSplitterHandle>

// A splitter whose handle folds the first pane away on a click and brings it back on
// the next; dragging the handle works as in any splitter.
class ZEBWIDGET_EXPORT ZebNetScapeSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit ZebNetScapeSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

    bool isFirstCollapsed() const;
    void toggleFirst();

protected:
    QSplitterHandle *createHandle() override;

private:
    QList<int> restoreSizes;
};
