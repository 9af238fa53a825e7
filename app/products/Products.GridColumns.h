#pragma once

#include <QtGlobal>

class TLinkGridToDataSource;
class TQelGrid;

namespace qel {

// The columns of the products grid: the selection box, the thumbnail, title, status, product
// type and vendor, with their captions upper-cased in the user's locale and their widths.
void AddProductsColumns(TLinkGridToDataSource *ALink);
// A resized header item of the grid resizes its link column within that column's limits.
void ResizeColumnsWithinLimits(TQelGrid *AGrid, TLinkGridToDataSource *ALink);

// Holds a grid's header back while its columns are set up, from construction to the end of
// the scope.
class TColumnChangesHeld final
{
public:
    explicit TColumnChangesHeld(TQelGrid *AGrid);
    ~TColumnChangesHeld();
    Q_DISABLE_COPY_MOVE(TColumnChangesHeld)

private:
    TQelGrid *FGrid;
};

} // namespace qel
