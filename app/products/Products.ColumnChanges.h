#pragma once

#include <QtGlobal>

class TQelGrid;

namespace qel {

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
