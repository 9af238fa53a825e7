#pragma once

#include <QString>

class QWidget;
class TQelKeyVerticalGrid;

namespace qel {
// The look of a record editor's keyed grid. With AutoHeight the grid is as high as its rows
// and shows no horizontal scroll bar: a scroll box around it scrolls instead.
struct TRecordGridLook
{
    float NamesColumnWidth = 200;
    int NamesColumnMinWidth = 100;
    float RowMinHeight = 36;
    bool AutoHeight = false;
};

// A keyed vertical grid named AName that shows the rows' details, each row as high as its
// texts and at least ALook's minimum.
TQelKeyVerticalGrid *NewRecordGrid(QWidget *AParent, const QString &AName,
                                   const TRecordGridLook &ALook = {});
} // namespace qel
