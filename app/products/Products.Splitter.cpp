/*
 * While FStarting holds, a resize gives the second side FSecondSize and the first side the rest:
 * 1000 in total with 300 wanted becomes 700 and 300. A total no larger than FSecondSize leaves the
 * sizes alone.
 */
#include "Products.Splitter.h"

namespace qel {

TStartingSplitter::TStartingSplitter(Qt::Orientation AOrientation, int ASecondSize,
                                     QWidget *AParent)
    : QSplitter(AOrientation, AParent), FSecondSize(ASecondSize)
{
    // Qt emits this for handle moves and not for setSizes, so StartSecondSide does not end the
    // starting phase itself.
    connect(this, &QSplitter::splitterMoved, this, [this] { FStarting = false; });
}

void TStartingSplitter::Settle()
{
    if (FStarting)
        StartSecondSide();
    FStarting = false;
}

void TStartingSplitter::resizeEvent(QResizeEvent *AEvent)
{
    QSplitter::resizeEvent(AEvent);
    if (FStarting)
        StartSecondSide();
}

void TStartingSplitter::StartSecondSide()
{
    const QList<int> sides = sizes();
    int total = 0;
    for (const int size : sides)
        total += size;
    if (sides.size() == 2 && total > FSecondSize)
        setSizes({total - FSecondSize, FSecondSize});
}

} // namespace qel
